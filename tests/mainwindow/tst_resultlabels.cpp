/*
 * Checks the pure helpers behind the result display. They format RI, PI, SD, HR and the RI
 * z-score, with N/A for missing values. They also decide whether a result has any values, map a
 * quality score to the quality bar, format cursor frequencies, and build plot markers and the
 * nomogram point. Every helper takes plain values, so no widgets are created.
 */
#include "mainwindow/resultlabels.h"

#include "plots/nomogramplot.h"
#include "plots/plotpalette.h"

#include <QtTest>

#include <limits>

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Sets only the four values the labels read; every other field keeps its default.
MeasurementResult result(float ri, float pi, float sd, float hr)
{
    MeasurementResult r;
    r.ri = ri;
    r.pi = pi;
    r.sdRatio = sd;
    r.heartRate = hr;
    return r;
}

} // namespace

// Registers the struct with the meta-type system so it can be a QTest data column and be fetched
// with QFETCH.
Q_DECLARE_METATYPE(MeasurementResult)

class TestResultLabels : public QObject
{
    Q_OBJECT

private slots:
    void labels_data()
    {
        QTest::addColumn<MeasurementResult>("r");
        QTest::addColumn<double>("z");
        QTest::addColumn<QStringList>("expected");
        // RI, PI and SD show two decimals. The heart rate is rounded to a whole number, 139.6
        // giving 140. The z-score shows two decimals, 0.534 giving 0.53.
        QTest::newRow("measured") << result(0.6123f, 1.2f, 3.1f, 139.6f) << 0.534
                                  << QStringList{"<b>RI</b> = 0.61", "<b>PI</b> = 1.20", "<b>SD</b> = 3.10",
                                                 "<b>HR</b> = 140", "RIz = 0.53"};
        // A value of -1 shows as N/A for PI and HR, and a z of 1000 is also N/A.
        QTest::newRow("min_max_cursors") << result(0.8f, -1.0f, 5.0f, -1.0f) << 1000.0
                                         << QStringList{"<b>RI</b> = 0.80", "<b>PI</b> = N/A", "<b>SD</b> = 5.00",
                                                        "<b>HR</b> = N/A", "RIz = N/A"};
        QTest::newRow("absent_diastolic_flow") << result(1.0f, 2.5f, -1.0f, 150.0f) << 3.2
                                               << QStringList{"<b>RI</b> = 1.00", "<b>PI</b> = 2.50",
                                                              "<b>SD</b> = N/A", "<b>HR</b> = 150", "RIz = 3.20"};
        // NaN shows as N/A, while zero is a real value: 0.00 for PI and 0 for HR.
        QTest::newRow("nan_and_zero") << result(kNaN, 0.0f, kNaN, 0.0f) << double(kNaN)
                                      << QStringList{"<b>RI</b> = N/A", "<b>PI</b> = 0.00", "<b>SD</b> = N/A",
                                                     "<b>HR</b> = 0", "RIz = N/A"};
        QTest::newRow("z_just_inside") << result(0.5f, 1.0f, 2.0f, 120.0f) << -9.99
                                       << QStringList{"<b>RI</b> = 0.50", "<b>PI</b> = 1.00", "<b>SD</b> = 2.00",
                                                      "<b>HR</b> = 120", "RIz = -9.99"};
        // A z of -9.99 is still shown but exactly 10 is not, so the bound at 10 is exclusive.
        QTest::newRow("z_at_ten") << result(0.5f, 1.0f, 2.0f, 120.0f) << 10.0
                                  << QStringList{"<b>RI</b> = 0.50", "<b>PI</b> = 1.00", "<b>SD</b> = 2.00",
                                                 "<b>HR</b> = 120", "RIz = N/A"};
    }

    void labels()
    {
        QFETCH(MeasurementResult, r);
        QFETCH(double, z);
        QFETCH(QStringList, expected);
        const ResultLabelTexts texts = resultLabelTexts(r, z);
        QCOMPARE((QStringList{texts.ri, texts.pi, texts.sd, texts.hr, texts.riz}), expected);
    }

    void values_data()
    {
        QTest::addColumn<MeasurementResult>("r");
        QTest::addColumn<bool>("expected");
        // Only a result whose four values are all exactly zero counts as empty. A -1 or a NaN
        // counts as a value.
        QTest::newRow("all_zero") << result(0, 0, 0, 0) << false;
        QTest::newRow("heart_rate_only") << result(0, 0, 0, 140) << true;
        QTest::newRow("cursor_minus_one") << result(0, -1, 0, 0) << true;
        QTest::newRow("nan_counts") << result(0, 0, kNaN, 0) << true;
    }

    void values()
    {
        QFETCH(MeasurementResult, r);
        QFETCH(bool, expected);
        QCOMPARE(hasValues(r), expected);
    }

    void qualityBar_data()
    {
        QTest::addColumn<double>("quality");
        QTest::addColumn<int>("expected"); // -1: the bar keeps its value
        // The rows fit 100 − 10 × quality, truncated toward zero and kept only if it falls within
        // 0 to 100. For example, 1.99 gives 80.1, shown as 80.
        QTest::newRow("perfect") << 0.0 << 100;
        QTest::newRow("threshold") << 2.0 << 80;
        QTest::newRow("just_good") << 1.99 << 80;
        QTest::newRow("ten") << 10.0 << 0;
        // 10.05 gives -0.5, which truncates to 0 and is still in range. 10.2 gives -2 and yields
        // no value.
        QTest::newRow("truncates_to_zero") << 10.05 << 0;
        QTest::newRow("above_ten") << 10.2 << -1;
        // -0.05 gives 100.5, which truncates to 100. -0.2 gives 102, which is out of range.
        QTest::newRow("slightly_negative") << -0.05 << 100;
        QTest::newRow("negative") << -0.2 << -1;
        QTest::newRow("nan") << std::numeric_limits<double>::quiet_NaN() << -1;
        QTest::newRow("huge") << 1e300 << -1;
    }

    void qualityBar()
    {
        QFETCH(double, quality);
        QFETCH(int, expected);
        QCOMPARE(qualityBarValue(quality).value_or(-1), expected);
    }

    void cursor_data()
    {
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<float>("hz");
        QTest::addColumn<QString>("expected");
        // The frequency keeps six significant digits: 1234.5678 gives 1234.57, and 1234567
        // switches to exponent form as 1.23457e+06.
        QTest::newRow("whole") << "Max: " << 1000.0f << "Max: 1000";
        QTest::newRow("six_digits") << "Min: " << 1234.5678f << "Min: 1234.57";
        QTest::newRow("large") << "Max: " << 1234567.0f << "Max: 1.23457e+06";
    }

    void cursor()
    {
        QFETCH(QString, prefix);
        QFETCH(float, hz);
        QFETCH(QString, expected);
        QCOMPARE(cursorLabel(prefix, hz), expected);
    }

    void marker_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("flag");
        QTest::addColumn<int>("symbol");
        // A kind of 1 draws a downward triangle, -1 an upward one and 0 a diamond. The flag alone
        // decides whether a line is drawn.
        QTest::newRow("maximum") << 1 << false << int(PlotMarker::TriangleDown);
        QTest::newRow("bounding_minimum") << -1 << true << int(PlotMarker::TriangleUp);
        QTest::newRow("placed") << 0 << false << int(PlotMarker::Diamond);
    }

    void marker()
    {
        QFETCH(int, kind);
        QFETCH(bool, flag);
        QFETCH(int, symbol);
        const PlotPalette palette;
        const PlotMarker mark = plotMarker(ResultMarker{-1.25, 1800.0, kind, flag}, palette);
        QCOMPARE(mark.position, QPointF(-1.25, 1800.0));
        QCOMPARE(mark.symbol, symbol);
        QCOMPARE(mark.withLine, flag);
        // With a default palette, result markers are green with gray lines.
        QCOMPARE(mark.colour, QColor(Qt::green));
        QCOMPARE(mark.lineColour, QColor(Qt::gray));
    }

    void customPoint()
    {
        const PlotMarker mark = customPointMarker(QPointF(-0.5, 900.0), PlotPalette());
        QCOMPARE(mark.symbol, int(PlotMarker::Diamond));
        QVERIFY(!mark.withLine);
        QCOMPARE(mark.colour, QColor(Qt::green));
        // The custom point keeps the green fill, but its line colour is black rather than the gray
        // of result markers.
        QCOMPARE(mark.lineColour, QColor(Qt::black));
    }

    void nomogram_data()
    {
        QTest::addColumn<double>("ga");
        QTest::addColumn<double>("x");
        QTest::addColumn<int>("mode");
        // The age is given as weeks.days, so 32.4 means 32 weeks and 4 days, giving x = 32 + 4/7.
        QTest::newRow("weeks_days") << 32.4 << 32.0 + 4.0 / 7.0 << int(NomogramPlot::GestationalAgeMode);
        QTest::newRow("whole_weeks") << 20.0 << 20.0 << int(NomogramPlot::GestationalAgeMode);
        // An age of zero or less selects the fixed-threshold mode and places the point at x = 0.
        QTest::newRow("unknown") << 0.0 << 0.0 << int(NomogramPlot::FixedThresholdMode);
        QTest::newRow("negative") << -1.0 << 0.0 << int(NomogramPlot::FixedThresholdMode);
    }

    void nomogram()
    {
        QFETCH(double, ga);
        QFETCH(double, x);
        QFETCH(int, mode);
        const NomogramPoint p = nomogramPoint(ga, 0.65f);
        QCOMPARE(p.mode, mode);
        // A tolerance is used because 4/7 has no exact binary value.
        QVERIFY(qAbs(p.point.x() - x) < 1e-4);
        // The RI is passed as a float, so y is compared as a float.
        QCOMPARE(float(p.point.y()), 0.65f);
    }
};

QTEST_APPLESS_MAIN(TestResultLabels)
#include "tst_resultlabels.moc"
