/*
 * Checks polyval on the curve coefficient sets and classifyRi, which places a value against those
 * curves at a given ga and returns a RiskClass. Tabulated rows pin the curve values;
 * classification rows probe each band, a ga that is 0 or negative, and values of 1 or more. The
 * boundary test puts values exactly on each curve and one representable step below it. Double and
 * float instantiations are both exercised because float rounds at each Horner step and so lands
 * differently near thresholds.
 */
#include "signal/gestationalage.h"
#include "signal/ricurves.h"

#include <QtTest>

#include <cmath>

// Lets QTest columns and QFETCH carry RiskClass values.
Q_DECLARE_METATYPE(RiskClass)

class TestRiCurves : public QObject
{
    Q_OBJECT

private slots:
    void percentileCurves_data();
    void percentileCurves();
    void polyvalRounding();
    void classifyDouble_data();
    void classifyDouble();
    void classifyFloat_data();
    void classifyFloat();
    void classifyOnEachCurve();
};

void TestRiCurves::percentileCurves_data()
{
    QTest::addColumn<double>("ga");
    QTest::addColumn<double>("p75");
    QTest::addColumn<double>("p95");
    // At week 0 each polynomial reduces to its constant term, so these two values are the curves'
    // first coefficients.
    QTest::newRow("0w") << 0.0 << 1.0 << 1.153;
    QTest::newRow("20w") << 20.0 << 0.783972 << 0.850424;
    QTest::newRow("28w") << 28.0 << 0.722283 << 0.803453;
    QTest::newRow("32w") << 32.0 << 0.685537 << 0.770092;
    QTest::newRow("36w") << 36.0 << 0.641122 << 0.721563;
    QTest::newRow("40w") << 40.0 << 0.586240 << 0.651432;
}

void TestRiCurves::percentileCurves()
{
    QFETCH(double, ga);
    QFETCH(double, p75);
    QFETCH(double, p95);
    // The double values must agree to the six decimals tabulated; float is allowed 1e-6 for its
    // rounding.
    QVERIFY(std::fabs(polyval<double>(ga, kRiPercentile75) - p75) < 5e-7);
    QVERIFY(std::fabs(polyval<double>(ga, kRiPercentile95) - p95) < 5e-7);
    QVERIFY(std::fabs(polyval<float>(float(ga), kRiPercentile75) - p75) < 1e-6);
    QVERIFY(std::fabs(polyval<float>(float(ga), kRiPercentile95) - p95) < 1e-6);
    // The drawn middle line is the 75th percentile lowered by a constant.
    QVERIFY(std::fabs(polyval<double>(ga, kRiPercentile75) - polyval<double>(ga, kRiCurveMiddle)
                      - 0.05394) < 1e-12);
}

void TestRiCurves::polyvalRounding()
{
    // kRiLevel1 yields exactly 1 at -3.5 and at 123, so it behaves as a constant curve.
    QCOMPARE(polyval<double>(-3.5, kRiLevel1), 1.0);
    QCOMPARE(polyval<float>(123.0f, kRiLevel1), 1.0f);
    // The float form rounds every Horner step, which shows in the sixth decimal.
    QCOMPARE(std::round(polyval<double>(30.0, kRiPercentile75) * 1e6) / 1e6, 0.704694);
    QCOMPARE(std::round(double(polyval<float>(30.0f, kRiPercentile75)) * 1e6) / 1e6, 0.704693);
    // Coefficients are ascending: 1 + 2 * 2 + 3 * 2^2 = 17.
    QCOMPARE(polyval<double>(2.0, {1.0, 2.0, 3.0}), 17.0);
}

void TestRiCurves::classifyDouble_data()
{
    QTest::addColumn<double>("ri");
    QTest::addColumn<double>("ga");
    QTest::addColumn<RiskClass>("expected");
    // At 32 weeks the curves sit at about 0.6855 and 0.7701, so 0.68, 0.70 and 0.78 fall below,
    // between and above them.
    QTest::newRow("32w_0.68") << 0.68 << 32.0 << RiskClass::Normal;
    QTest::newRow("32w_0.70") << 0.70 << 32.0 << RiskClass::Between75thAnd95th;
    QTest::newRow("32w_0.78") << 0.78 << 32.0 << RiskClass::AtOrAbove95th;
    QTest::newRow("32w_1.0") << 1.0 << 32.0 << RiskClass::RiAtLeastOne;
    // With ga 0, 0.7 is UnknownGa but 0.69 is Normal: the unknown-age threshold lies in (0.69,
    // 0.7], and 0.7 itself already crosses it.
    QTest::newRow("noGa_0.7") << 0.7 << 0.0 << RiskClass::UnknownGa;
    QTest::newRow("noGa_0.69") << 0.69 << 0.0 << RiskClass::Normal;
    QTest::newRow("noGa_1.2") << 1.2 << 0.0 << RiskClass::RiAtLeastOne;
    // A negative ga is treated as unknown, just like 0.
    QTest::newRow("negativeGa_0.75") << 0.75 << -1.0 << RiskClass::UnknownGa;
    // 32w4d is read on the curves at 32.571 decimal weeks (75th percentile 0.6797), not
    // at 32.4 (0.6815): 0.681 lies between the two.
    QTest::newRow("32w4d_decimal") << 0.681 << toDecimalWeeks(32.4) << RiskClass::Between75thAnd95th;
    QTest::newRow("32w4d_raw") << 0.681 << 32.4 << RiskClass::Normal;
}

void TestRiCurves::classifyDouble()
{
    QFETCH(double, ri);
    QFETCH(double, ga);
    QFETCH(RiskClass, expected);
    QCOMPARE(classifyRi<double>(ri, ga), expected);
}

void TestRiCurves::classifyFloat_data()
{
    QTest::addColumn<float>("ri");
    QTest::addColumn<float>("ga");
    QTest::addColumn<RiskClass>("expected");
    QTest::newRow("32w_0.68") << 0.68f << 32.0f << RiskClass::Normal;
    QTest::newRow("32w_0.70") << 0.70f << 32.0f << RiskClass::Between75thAnd95th;
    QTest::newRow("32w_0.78") << 0.78f << 32.0f << RiskClass::AtOrAbove95th;
    QTest::newRow("32w_1.0") << 1.0f << 32.0f << RiskClass::RiAtLeastOne;
    // 0.7f is 0.699999988 and the unknown-age threshold is compared in double.
    QTest::newRow("noGa_0.7f") << 0.7f << 0.0f << RiskClass::Normal;
    QTest::newRow("noGa_0.71") << 0.71f << 0.0f << RiskClass::UnknownGa;
}

void TestRiCurves::classifyFloat()
{
    QFETCH(float, ri);
    QFETCH(float, ga);
    QFETCH(RiskClass, expected);
    QCOMPARE(classifyRi<float>(ri, ga), expected);
}

void TestRiCurves::classifyOnEachCurve()
{
    // An RI exactly on a curve belongs to the higher class; one step below it does not.
    for (double ga = 20.0; ga <= 42.0; ga += 0.5) {
        const double p75 = polyval<double>(ga, kRiPercentile75);
        const double p95 = polyval<double>(ga, kRiPercentile95);
        QCOMPARE(classifyRi<double>(p75, ga), RiskClass::Between75thAnd95th);
        // nextafter toward 0 gives the largest double just below the curve, the tightest check
        // that the boundary is inclusive.
        QCOMPARE(classifyRi<double>(std::nextafter(p75, 0.0), ga), RiskClass::Normal);
        QCOMPARE(classifyRi<double>(p95, ga), RiskClass::AtOrAbove95th);
        QCOMPARE(classifyRi<double>(std::nextafter(p95, 0.0), ga), RiskClass::Between75thAnd95th);

        const float gaF = float(ga);
        // Uses the float-evaluated curves, since these are the exact values classifyRi<float> must
        // place on the boundary.
        const float p75F = polyval<float>(gaF, kRiPercentile75);
        const float p95F = polyval<float>(gaF, kRiPercentile95);
        QCOMPARE(classifyRi<float>(p75F, gaF), RiskClass::Between75thAnd95th);
        QCOMPARE(classifyRi<float>(std::nextafter(p75F, 0.0f), gaF), RiskClass::Normal);
        QCOMPARE(classifyRi<float>(p95F, gaF), RiskClass::AtOrAbove95th);
        QCOMPARE(classifyRi<float>(std::nextafter(p95F, 0.0f), gaF), RiskClass::Between75thAnd95th);
    }
    // Just below 1.0 at 45 weeks, outside the loop's range, the result is still AtOrAbove95th, so
    // RiAtLeastOne begins only at 1.0 itself.
    QCOMPARE(classifyRi<double>(std::nextafter(1.0, 0.0), 45.0), RiskClass::AtOrAbove95th);
}

QTEST_APPLESS_MAIN(TestRiCurves)
#include "tst_ricurves.moc"
