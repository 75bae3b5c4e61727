/*
 * Checks each filter against a closed-form result. The Hann window is checked against its cosine
 * formula and its symmetry, and the one-pole filter against its settled value per mode and one
 * step worked by hand. The paired in-place filter is checked against two single calls, and the
 * notch design against its biquad coefficients. The four-pole step is checked against a cascade of
 * four one-pole stages run alongside it.
 */
#include "signal/filters.h"
#include "signal/internal/inplace.h"

#include <QtTest>

#include <cmath>

class TestFilters : public QObject
{
    Q_OBJECT

private slots:
    void hannWindow_data();
    void hannWindow();
    void onePole_data();
    void onePole();
    void onePolePairMatchesSingle();
    void notchDesign();
    void fourPoleStepMatchesCascade();
};

void TestFilters::hannWindow_data()
{
    QTest::addColumn<int>("n");
    QTest::newRow("one") << 1;
    QTest::newRow("two") << 2;
    QTest::newRow("255") << 255;
    QTest::newRow("256") << 256;
}

// A constant input of 3 makes each output 3 times its window weight, so the loop checks the weight
// 0.5(1 - cos(2πk/(n-1))) and that weight k equals weight n-1-k.
void TestFilters::hannWindow()
{
    QFETCH(int, n);
    std::vector<float> x(std::size_t(n), 3.0f);
    applyHannWindow(x);
    // With n = 1 the formula would divide by n - 1 = 0; the window leaves the single sample as it
    // was.
    if (n == 1) {
        QCOMPARE(x[0], 3.0f);
        return;
    }
    QCOMPARE(x.front(), 0.0f);
    // The last weight is 1 - cos(2π), which only rounds to zero, so it gets a tolerance instead of
    // an exact compare.
    QVERIFY(std::fabs(x.back()) < 1e-5f);
    for (int k = 0; k < n; ++k) {
        const double expected = 3.0 * 0.5 * (1.0 - std::cos(2.0 * M_PI * k / (n - 1)));
        QVERIFY(std::fabs(x[std::size_t(k)] - expected) < 1e-5);
        QVERIFY(std::fabs(x[std::size_t(k)] - x[std::size_t(n - 1 - k)]) < 1e-5f);
    }
}

void TestFilters::onePole_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<double>("settlesTo");
    QTest::newRow("lowpass_passes_dc") << 1 << 10.0;
    QTest::newRow("highpass_blocks_dc") << 0 << 0.0;
    QTest::newRow("other_decays") << 7 << 0.0;
}

// Mode 1 settles to the input of 10, mode 0 to 0, and any other mode, here 7, also decays to 0.
// With a = exp(-2π·0.01) ≈ 0.939, a^4000 is negligible, so the last sample has settled. In every
// mode the first output equals the first input.
void TestFilters::onePole()
{
    QFETCH(int, mode);
    QFETCH(double, settlesTo);
    QVERIFY(onePoleFilter({}, 0.01f, mode).empty());
    const std::vector<float> y = onePoleFilter(std::vector<float>(4000, 10.0f), 0.01f, mode);
    QCOMPARE(y.size(), std::size_t(4000));
    QCOMPARE(y[0], 10.0f);
    QVERIFY2(std::fabs(y.back() - settlesTo) < 1e-3, qPrintable(QString::number(y.back())));
    // One step by hand: a = exp(-2 pi 0.01), high-pass b = (1 + a) / 2, c = -b.
    if (mode == 0) {
        const float a = float(std::exp(-2.0 * M_PI * 0.01));
        const float b = (1.0f + a) * 0.5f;
        // With x0 = x1 = y0 = 10 the -b and +b terms cancel, leaving y1 = 10a ≈ 9.39.
        QCOMPARE(y[1], -b * 10.0f + b * 10.0f + a * 10.0f);
    }
}

// Two unlike signals of odd length 257 are filtered together. The results must equal the
// single-signal filter exactly (vector ==), not just within a tolerance.
void TestFilters::onePolePairMatchesSingle()
{
    std::vector<float> a(257), b(257);
    for (std::size_t k = 0; k < a.size(); ++k) {
        a[k] = float(std::sin(0.37 * double(k)) * 3000.0);
        b[k] = float(std::cos(1.13 * double(k)) * 1000.0 + 40.0);
    }
    std::vector<float> pairA = a, pairB = b;
    onePoleFilterPairInPlace(pairA, pairB, 0.0025f, 0);
    QVERIFY(pairA == onePoleFilter(a, 0.0025f, 0));
    QVERIFY(pairB == onePoleFilter(b, 0.0025f, 0));
}

void TestFilters::notchDesign()
{
    // A frequency of 0.6 is clamped to 0.499 and a Q of 0 to 1e-5, as the expected alpha = sin w /
    // (2Q) shows.
    const NotchFilter clamped = designNotch(0.6, 0);
    const double w = 2.0 * M_PI * 0.499;
    QCOMPARE(clamped.cosW, std::cos(w));
    QCOMPARE(clamped.alpha, std::sin(w) / (2.0 * 1e-5));

    // Frequency 0.125 gives w = π/4. Every coefficient is scaled by g = 1/(1 + alpha), and the
    // state starts at zero.
    const NotchFilter n = designNotch(0.125, 2.0);
    const double g = 1.0 / (1.0 + n.alpha);
    QCOMPARE(n.b0, g);
    QCOMPARE(n.b2, g);
    QCOMPARE(n.b1, -2.0 * std::cos(M_PI / 4) * g);
    QCOMPARE(n.a1, n.b1);
    QCOMPARE(n.a2, (1.0 - n.alpha) * g);
    QCOMPARE(n.x1 + n.x2 + n.y1 + n.y2, 0.0);
    // A notch has zero gain at its own frequency: |b0 + b1 e^-jw + b2 e^-2jw| = 0.
    const double re = n.b0 + n.b1 * std::cos(M_PI / 4) + n.b2 * std::cos(M_PI / 2);
    const double im = n.b1 * std::sin(M_PI / 4) + n.b2 * std::sin(M_PI / 2);
    QVERIFY(std::hypot(re, im) < 1e-12);
}

void TestFilters::fourPoleStepMatchesCascade()
{
    // An empty vector gives 0 and a four-value vector returns its first value. The full step takes
    // five values: four past outputs, oldest first, then the new input.
    QCOMPARE(fourPoleLowPassStep({}, 0.4), 0.0);
    QCOMPARE(fourPoleLowPassStep({7, 1, 2, 3}, 0.4), 7.0);

    const double a = 0.4;
    double stage[4] = {0, 0, 0, 0};
    std::vector<float> outputs(4, 0.0f); // oldest first
    // Reference cascade: each stage computes s = (1-a)x + a·s and feeds the next. The step, given
    // the last four cascade outputs and the new input, must match the fourth stage within 1e-3.
    for (int k = 0; k < 40; ++k) {
        const float input = float(100.0 * std::sin(k * 0.3) + 50.0);
        double x = input;
        for (double& s : stage) {
            s = (1.0 - a) * x + a * s;
            x = s;
        }
        const std::vector<float> v{outputs[0], outputs[1], outputs[2], outputs[3], input};
        const double step = fourPoleLowPassStep(v, a);
        QVERIFY(std::fabs(step - x) < 1e-3);
        // Slides the window of past outputs by one so that it stays four long.
        outputs.erase(outputs.begin());
        outputs.push_back(float(x));
    }
}

QTEST_APPLESS_MAIN(TestFilters)
#include "tst_filters.moc"
