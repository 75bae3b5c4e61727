#include "signal/beatdetection.h"
#include "signal/dopplerindices.h"

#include <QtTest>

#include <cmath>
#include <limits>
#include <random>

Q_DECLARE_METATYPE(std::vector<int>)

namespace {
std::vector<Peak> maxima(const std::vector<int>& indices)
{
    std::vector<Peak> peaks;
    for (int index : indices)
        peaks.push_back(Peak{index, 1000.0f, true});
    return peaks;
}

std::vector<int> indicesOf(const std::vector<Peak>& peaks)
{
    std::vector<int> out;
    for (const Peak& p : peaks)
        out.push_back(p.index);
    return out;
}

std::vector<float> sampleNumbers(std::size_t n)
{
    std::vector<float> x(n);
    for (std::size_t k = 0; k < n; ++k)
        x[k] = float(k);
    return x;
}

// A maximum-frequency envelope of `seconds` at 125 values a second: a sinusoidal beat
// between diastolic d and systolic s Hz at `bpm`, with seeded uniform noise.
std::vector<float> envelope(double bpm, double s, double d, double seconds, float noise, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> dist(-noise, noise);
    const std::size_t n = std::size_t(seconds * 125.0);
    std::vector<float> env(n);
    for (std::size_t k = 0; k < n; ++k) {
        const double phase = 2.0 * M_PI * bpm / 60.0 * double(k) * 0.008 + 0.7;
        env[k] = float((s + d) / 2.0 + (s - d) / 2.0 * std::cos(phase)) + (noise > 0 ? dist(rng) : 0.0f);
    }
    return env;
}

void expectThrow(const std::vector<float>& env, const char* text)
{
    try {
        detectPeaks(env, env, 0.008, 15, true);
        QFAIL("detectPeaks did not throw");
    } catch (const std::runtime_error& e) {
        QCOMPARE(QString(e.what()), QString(text));
    }
}
}

class TestBeatDetection : public QObject
{
    Q_OBJECT

private slots:
    void irregularSpacing_data();
    void irregularSpacing();
    void amplitudeOutliers();
    void peakSpacingKeepsLargerSide_data();
    void peakSpacingKeepsLargerSide();
    void alternation();
    void troughs_data();
    void troughs();
    void everyIntervalGetsTrough();
    void detectFailures();
    void threeCleanBeats();
    void syntheticEnvelopeEndToEnd_data();
    void syntheticEnvelopeEndToEnd();
    void wholeFileEnvelope();
};

void TestBeatDetection::irregularSpacing_data()
{
    QTest::addColumn<std::vector<int>>("in");
    QTest::addColumn<std::vector<int>>("out");
    QTest::newRow("close_middle_dropped") << std::vector<int>{0, 50, 100} << std::vector<int>{0, 100};
    QTest::newRow("far_third_drops_first") << std::vector<int>{0, 50, 200} << std::vector<int>{200};
    QTest::newRow("regular_kept") << std::vector<int>{0, 70, 140, 210} << std::vector<int>{0, 70, 140, 210};
    QTest::newRow("single") << std::vector<int>{5} << std::vector<int>{5};
    // Gaps between indices from outside (markers) may exceed int: compared without overflow.
    constexpr int kLowest = std::numeric_limits<int>::min();
    constexpr int kHighest = std::numeric_limits<int>::max();
    QTest::newRow("gap_beyond_int_from_below") << std::vector<int>{kLowest + 10, 0, 50} << std::vector<int>{0};
    QTest::newRow("gap_beyond_int_to_above") << std::vector<int>{-100, kHighest} << std::vector<int>{kHighest};
}

void TestBeatDetection::irregularSpacing()
{
    QFETCH(std::vector<int>, in);
    QFETCH(std::vector<int>, out);
    std::vector<Peak> peaks = maxima(in);
    removeIrregularSpacing(peaks, 125, 60);
    QVERIFY(indicesOf(peaks) == out);
}

void TestBeatDetection::amplitudeOutliers()
{
    // Twelve values 1 then 100, 100: mean 15.14, deviation 35.95. The first 100 goes and
    // the one after it is kept untested.
    std::vector<Peak> peaks;
    for (int k = 0; k < 14; ++k)
        peaks.push_back(Peak{k * 50, k < 12 ? 1.0f : 100.0f, true});
    removeAmplitudeOutliers(peaks);
    QCOMPARE(peaks.size(), std::size_t(13));
    QCOMPARE(peaks.back().index, 650);
    QCOMPARE(peaks.back().value, 100.0f);
}

void TestBeatDetection::peakSpacingKeepsLargerSide_data()
{
    QTest::addColumn<std::vector<int>>("in");
    QTest::addColumn<std::vector<int>>("out");
    // Removing a close peak opens a gap above maxGap that the walk does not see again;
    // the split then keeps the side with more peaks (the tail on a tie).
    QTest::newRow("tie_keeps_tail") << std::vector<int>{0, 100, 200, 230, 340} << std::vector<int>{230, 340};
    QTest::newRow("head_larger") << std::vector<int>{0, 100, 200, 300, 330, 440} << std::vector<int>{0, 100, 200};
    QTest::newRow("clean") << std::vector<int>{0, 100, 200} << std::vector<int>{0, 100, 200};
}

void TestBeatDetection::peakSpacingKeepsLargerSide()
{
    QFETCH(std::vector<int>, in);
    QFETCH(std::vector<int>, out);
    std::vector<Peak> peaks = maxima(in);
    filterPeakSpacing(peaks, 125, 37);
    QVERIFY2(indicesOf(peaks) == out, qPrintable(QString::number(peaks.size())));
}

void TestBeatDetection::alternation()
{
    auto list = [](const QString& kinds) {
        std::vector<Peak> peaks;
        for (int k = 0; k < kinds.size(); ++k)
            peaks.push_back(Peak{k, float(k), kinds[k] == 'M'});
        return peaks;
    };
    std::vector<Peak> peaks = list("tMMttMt");
    enforceAlternation(peaks);
    QVERIFY(indicesOf(peaks) == (std::vector<int>{1, 3, 5}));
    peaks = list("ttt");
    enforceAlternation(peaks);
    QVERIFY(peaks.empty());
    peaks = list("MMM");
    enforceAlternation(peaks);
    QVERIFY(indicesOf(peaks) == std::vector<int>{0});
}

void TestBeatDetection::troughs_data()
{
    QTest::addColumn<int>("shape");
    QTest::addColumn<int>("left");
    QTest::addColumn<int>("right");
    QTest::addColumn<int>("troughIndex");
    QTest::addColumn<float>("troughValue");
    // 0: valley 1000 + (k - 30.4)^2: the fitted vertex, between samples.
    QTest::newRow("valley_vertex") << 0 << 10 << 50 << 30 << 1000.0f;
    // 1: 2000 - 0.5 (k - 10)^2, concave: the fit opens downwards and its vertex sits on the
    // left maximum; the lowest sample stands in.
    QTest::newRow("concave_lowest_sample") << 1 << 10 << 50 << 49 << float(2000.0 - 0.5 * 39 * 39);
    // 2: the lowest sample lies within window/4 of the start: no fit window there.
    QTest::newRow("no_room_for_fit") << 2 << 1 << 20 << 2 << 500.0f;
    // 3: valley -200 + (k - 30.4)^2: flow that stops fits below 0 Hz and gets the floor.
    QTest::newRow("valley_below_zero_floored") << 3 << 10 << 50 << 30 << kNoDiastolicFlowHz;
    // 4: as 2 with the lowest sample at 0 Hz: the stand-in for the fit is floored too.
    QTest::newRow("lowest_sample_at_zero_floored") << 4 << 1 << 20 << 2 << kNoDiastolicFlowHz;
}

void TestBeatDetection::troughs()
{
    QFETCH(int, shape);
    QFETCH(int, left);
    QFETCH(int, right);
    QFETCH(int, troughIndex);
    QFETCH(float, troughValue);
    const std::size_t n = 60;
    std::vector<float> y(n);
    for (std::size_t k = 0; k < n; ++k) {
        const double t = double(k);
        y[k] = shape == 0 ? float(1000.0 + (t - 30.4) * (t - 30.4))
            : shape == 1  ? float(2000.0 - 0.5 * (t - 10.0) * (t - 10.0))
            : shape == 3  ? float(-200.0 + (t - 30.4) * (t - 30.4))
            : shape == 2  ? (k == 2 ? 500.0f : 1500.0f)
                          : (k == 2 ? 0.0f : 1500.0f);
    }
    std::vector<Peak> peaks = maxima({left, right});
    insertTroughs(peaks, sampleNumbers(n), y, 15);
    QCOMPARE(peaks.size(), std::size_t(3));
    QCOMPARE(peaks[1].isMax, false);
    QCOMPARE(peaks[1].index, troughIndex);
    QVERIFY2(std::fabs(peaks[1].value - troughValue) < 0.2f, qPrintable(QString::number(peaks[1].value)));
}

void TestBeatDetection::everyIntervalGetsTrough()
{
    // A flat stretch gives no upward fit: every interval still gets its trough, so
    // consecutive cycles can no longer merge into one beat.
    std::vector<float> y(200, 1200.0f);
    for (int k : {20, 70, 120, 170})
        y[std::size_t(k)] = 2000.0f;
    std::vector<Peak> peaks = maxima({20, 70, 120, 170});
    insertTroughs(peaks, sampleNumbers(200), y, 15);
    QCOMPARE(peaks.size(), std::size_t(7));
    for (std::size_t k = 0; k < peaks.size(); ++k) {
        QCOMPARE(peaks[k].isMax, k % 2 == 0);
        if (k > 0)
            QVERIFY(peaks[k].index > peaks[k - 1].index);
    }
}

void TestBeatDetection::detectFailures()
{
    expectThrow(std::vector<float>(500, 1500.0f), "Not enough Peaks detected");
    expectThrow(std::vector<float>(500, 0.0f), "Not enough Peaks detected");
    expectThrow(std::vector<float>(12, 1500.0f), "Not enough Peaks detected");
    expectThrow(envelope(30, 2000, 600, 2.5, 0, 1), "Not enough Peaks detected"); // two beats
    // A mean beyond int has no whole-number threshold: no envelope in Hz looks like that.
    expectThrow(envelope(140, 6.0e9, 4.0e9, 4.0, 0, 1), "Not enough Peaks detected");
    const std::vector<float> beats = envelope(140, 2000, 600, 4.0, 0, 1);
    // So many samples a second that the spacing limits would not fit an int.
    QVERIFY_EXCEPTION_THROWN(detectPeaks(beats, beats, 1e-12, 15, true), std::invalid_argument);
    // Three beats two seconds apart: the spacing filter leaves one maximum.
    std::vector<float> sparse(600, 600.0f);
    for (int centre : {100, 350, 560 - 30})
        for (int k = -20; k <= 20; ++k)
            sparse[std::size_t(centre + k)] = float(600.0 + 1400.0 * std::cos(M_PI * k / 40.0));
    expectThrow(sparse, "Not enough peaks");
}

void TestBeatDetection::threeCleanBeats()
{
    // Beats 50 samples apart, maxima at 25, 75 and 125 (exactly on samples). The maximum
    // finder reads its cubic from the sample before the turn, so it may land one sample
    // early and a few Hz low.
    std::vector<float> env(150);
    for (std::size_t k = 0; k < env.size(); ++k)
        env[k] = float(1300.0 + 700.0 * std::cos(2.0 * M_PI * (double(k) - 25.0) / 50.0));
    const std::vector<Peak> peaks = detectPeaks(std::vector<float>(), env, 0.008, 15, false);
    QCOMPARE(peaks.size(), std::size_t(5));
    const int expected[5] = {25, 50, 75, 100, 125};
    for (std::size_t k = 0; k < 5; ++k) {
        QCOMPARE(peaks[k].isMax, k % 2 == 0);
        QVERIFY(std::abs(peaks[k].index - expected[k]) <= 1);
        QVERIFY2(std::fabs(peaks[k].value - (k % 2 == 0 ? 2000.0f : 600.0f)) < 10.0f, qPrintable(QString("%1 %2").arg(peaks[k].index).arg(peaks[k].value)));
    }
}

void TestBeatDetection::syntheticEnvelopeEndToEnd_data()
{
    QTest::addColumn<double>("bpm");
    QTest::addColumn<double>("systolic");
    QTest::addColumn<double>("diastolic");
    QTest::addColumn<unsigned>("seed");
    QTest::newRow("140bpm_2000_600") << 140.0 << 2000.0 << 600.0 << 42u;
    QTest::newRow("120bpm_1800_900") << 120.0 << 1800.0 << 900.0 << 42u;
    QTest::newRow("155bpm_2400_500") << 155.0 << 2400.0 << 500.0 << 42u;
    // Maxima that differ by under 1 Hz: their deviation must not collapse to 0, or the
    // outlier filter drops every other beat and the rate reads 70.
    QTest::newRow("140bpm_steady_maxima") << 140.0 << 2000.0 << 600.0 << 61u;
}

void TestBeatDetection::syntheticEnvelopeEndToEnd()
{
    QFETCH(double, bpm);
    QFETCH(double, systolic);
    QFETCH(double, diastolic);
    QFETCH(unsigned, seed);
    // The manager's flags: beats found and measured in the forward envelope, the window's
    // steadiness read from the reverse one.
    const std::vector<float> forward = envelope(bpm, systolic, diastolic, 4.0, 8.0f, seed);
    const std::vector<float> reverse = envelope(bpm, 300, 200, 4.0, 8.0f, seed + 1);
    const std::vector<Peak> peaks = detectPeaks(forward, reverse, 0.008, 15, true);
    QVERIFY(peaks.size() >= 13);
    int first = -1, last = -1;
    findBestWindow(forward, reverse, peaks, &first, &last, 5, true);
    QCOMPARE(last - first, 8);
    const DopplerIndices indices = computeIndices(forward, reverse, peaks, 0.008, first, last, true);

    const double ri = (systolic - diastolic) / systolic;
    const double pi = (systolic - diastolic) / ((systolic + diastolic) / 2.0);
    const double sd = systolic / diastolic;
    QVERIFY2(std::fabs(indices.ri - ri) < 0.005, qPrintable(QString::number(indices.ri)));
    QVERIFY2(std::fabs(indices.pi - pi) < 0.01, qPrintable(QString::number(indices.pi)));
    QVERIFY2(std::fabs(indices.sdRatio - sd) < 0.02 * sd, qPrintable(QString::number(indices.sdRatio)));
    QVERIFY2(std::fabs(indices.heartRate - bpm) < 1.0, qPrintable(QString::number(indices.heartRate)));
    QCOMPARE(indices.outcome, -1);
}

void TestBeatDetection::wholeFileEnvelope()
{
    // A minute of envelope, as file analysis hands over: the beats far from the start
    // are measured as well as the first ones.
    const std::vector<float> env = envelope(140, 2000, 600, 60.0, 8.0f, 44);
    const std::vector<Peak> peaks = detectPeaks(env, env, 0.008, 15, true);
    QVERIFY2(peaks.size() > 100, qPrintable(QString::number(peaks.size())));
    QVERIFY(peaks.back().index > 6000);
    for (const Peak& p : peaks)
        QVERIFY2(std::fabs(p.value - (p.isMax ? 2000.0f : 600.0f)) < 20.0f,
                 qPrintable(QString("%1: %2").arg(p.index).arg(p.value)));
}

QTEST_APPLESS_MAIN(TestBeatDetection)
#include "tst_beatdetection.moc"
