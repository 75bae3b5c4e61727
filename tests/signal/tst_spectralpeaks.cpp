#include "signal/spectralpeaks.h"

#include <QtTest>

#include <algorithm>
#include <cmath>

namespace {
// 129 bins (a batch of 256) of `base`, with `level` in bins first..last.
std::vector<float> spectrum(float base, int first = 0, int last = -1, float level = 0.0f)
{
    std::vector<float> p(129, base);
    for (int k = first; k <= last; ++k)
        p[std::size_t(k)] = level;
    return p;
}

// Flow in bins 0..13 over a speckled noise floor of mean 1 (three bins of 4 in every 16),
// the flow's level chosen so that ratio (the low mean over the noise, less 1) is `ratio`.
// The expected answer is the centroid at the flow's edge: bins 12, 13 and 14.
std::pair<std::vector<float>, double> flowAtRatio(double ratio)
{
    constexpr int kFlowBins = 14;
    constexpr float kHigh = 4.0f;
    constexpr float kLow = (16.0f - 3.0f * kHigh) / 13.0f;
    std::vector<float> p(129);
    for (std::size_t k = 0; k < p.size(); ++k)
        p[k] = k % 16 >= 8 && k % 16 <= 10 ? kHigh : kLow;
    double noise = 0.0;
    for (std::size_t k = 33; k <= 128; ++k)
        noise += p[k];
    noise /= 96.0;
    double rest = 0.0;
    for (std::size_t k = kFlowBins; k < 128; ++k)
        rest += p[k];
    const float level = float((128.0 * noise * (ratio + 1.0) - rest) / kFlowBins);
    std::fill_n(p.begin(), kFlowBins, level);
    const double edge = (12.0 * level + 13.0 * level + 14.0 * p[14]) * 125.0 / (2.0 * level + p[14]);
    return {p, edge};
}
}

class TestSpectralPeaks : public QObject
{
    Q_OBJECT

private slots:
    void maxFrequencyExamples_data();
    void maxFrequencyExamples();
    void maxFrequencyRefineEnds();
    void factorialValues();
    void powerPeaksOfSilence();
    void powerPeaksStraddlingStrongBin();
    void powerPeaksNeverReadPastSpectrum_data();
    void powerPeaksNeverReadPastSpectrum();
};

void TestSpectralPeaks::maxFrequencyExamples_data()
{
    QTest::addColumn<std::vector<float>>("power");
    QTest::addColumn<int>("minRun");
    QTest::addColumn<double>("expected");

    QTest::newRow("band_10_to_20") << spectrum(1, 10, 20, 1000) << 2 << 2437.59;
    // Ratio below 0 gives factor 1; the top bin is lowered so that bin top + 1 exists.
    QTest::newRow("band_at_top") << spectrum(1, 126, 128, 1000) << 2 << 15875.0;
    QTest::newRow("flat") << spectrum(5) << 2 << 0.0;
    QTest::newRow("silent") << spectrum(0) << 2 << 0.0;
    // Low mean 1.5x the noise: ratio 0.52 would give a negative factor and a threshold
    // every bin passes (pure noise reading ~15.9 kHz); the factor is taken as 1.
    QTest::newRow("ratio_between_0_and_1") << spectrum(1, 0, 32, 3) << 2 << 0.0;

    // Just above ratio 1 the factor 20 log10(ratio) is 0 or a fraction: the threshold would
    // sink into the speckle of the noise floor and the answer jump to its top cluster.
    for (const double ratio : {1.0, 1.005, 1.05}) {
        const auto [power, edge] = flowAtRatio(ratio);
        QTest::addRow("flow_edge_at_ratio_%.3f", ratio) << power << 2 << edge;
    }

    std::vector<float> isolated = spectrum(1, 10, 20, 1000);
    isolated[30] = 1000;
    QTest::newRow("isolated_bin_needs_run") << isolated << 2 << 2437.59;
    QTest::newRow("isolated_bin_minRun_0") << isolated << 0 << (29.0 + 30000.0 + 31.0) * 125.0 / 1002.0;
    QTest::newRow("two_bins") << std::vector<float>{1000, 1} << 2 << 0.0;
    QTest::newRow("empty") << std::vector<float>{} << 2 << 0.0;
}

void TestSpectralPeaks::maxFrequencyExamples()
{
    QFETCH(std::vector<float>, power);
    QFETCH(int, minRun);
    QFETCH(double, expected);
    const float f = maxFrequency(power, 2, minRun, 0.999f, false, 125.0f);
    QVERIFY2(std::fabs(f - expected) < 0.01, qPrintable(QString::number(f, 'f', 4)));
}

void TestSpectralPeaks::maxFrequencyRefineEnds()
{
    const std::vector<float> p = spectrum(1, 10, 20, 1000);
    const float plain = maxFrequency(p, 2, 2, 0.999f, false, 125.0f);
    // Lowering the confidence only lowers the threshold.
    QVERIFY(maxFrequency(p, 2, 2, 0.999f, true, 125.0f) >= plain);
    // No confidence can make 3 of 2 trials pass: the adaptation must still end.
    QCOMPARE(maxFrequency(p, 2, 3, 0.999f, true, 125.0f), maxFrequency(p, 2, 3, 0.999f, false, 125.0f));
    QVERIFY(maxFrequency(p, 20, 2, 0.999f, true, 125.0f) > 0.0f);
}

void TestSpectralPeaks::factorialValues()
{
    QCOMPARE(factorial(0), 1u);
    QCOMPARE(factorial(1), 1u);
    QCOMPARE(factorial(5), 120u);
    QCOMPARE(factorial(12), 479001600u);
}

void TestSpectralPeaks::powerPeaksOfSilence()
{
    const PowerPeaks peaks = powerPeaks(spectrum(0), 32, 125.0f);
    QCOMPARE(peaks.size(), std::size_t(32));
    std::vector<float> frequencies;
    for (const auto& peak : peaks) {
        QCOMPARE(peak.second, 0.0f);
        frequencies.push_back(peak.first);
    }
    std::sort(frequencies.begin(), frequencies.end());
    QCOMPARE(frequencies[0], 62.5f);
    QCOMPARE(frequencies[1], 187.5f);
    QCOMPARE(frequencies[2], 250.0f);
    QCOMPARE(frequencies[31], 31 * 125.0f);
}

void TestSpectralPeaks::powerPeaksStraddlingStrongBin()
{
    std::vector<float> p = spectrum(0);
    p[9] = 1;
    p[10] = 1000;
    p[11] = 1;
    p[40] = 5000; // beyond the 32 peaks read
    const PowerPeaks peaks = powerPeaks(p, 32, 125.0f);
    QCOMPARE(peaks.size(), std::size_t(32));
    QCOMPARE(peaks[0].second, 1000.0f);
    QVERIFY(std::fabs(peaks[0].first - 1250.12f) < 0.01f);
    QCOMPARE(peaks[1].second, 1.0f);
    QCOMPARE(peaks[2].second, 1.0f);
    const float lower = std::min(peaks[1].first, peaks[2].first);
    const float upper = std::max(peaks[1].first, peaks[2].first);
    QVERIFY(std::fabs(lower - 1249.88f) < 0.01f);
    QCOMPARE(upper, 1375.0f); // bin 11's neighbour is silent: its own frequency
    for (std::size_t k = 3; k < peaks.size(); ++k)
        QCOMPARE(peaks[k].second, 0.0f);
}

void TestSpectralPeaks::powerPeaksNeverReadPastSpectrum_data()
{
    QTest::addColumn<int>("bins");
    QTest::addColumn<int>("expectedCount");
    QTest::newRow("33_bins_exact") << 33 << 32;
    QTest::newRow("32_bins") << 32 << 32;
    QTest::newRow("17_bins") << 17 << 17;
    QTest::newRow("none") << 0 << 0;
}

void TestSpectralPeaks::powerPeaksNeverReadPastSpectrum()
{
    QFETCH(int, bins);
    QFETCH(int, expectedCount);
    // Exactly sized heap storage, so a read past it shows under the address sanitizer.
    std::vector<float> p(std::size_t(bins), 2.0f);
    if (bins > 0)
        p.back() = 7.0f;
    const PowerPeaks peaks = powerPeaks(p, 32, 125.0f);
    QCOMPARE(int(peaks.size()), expectedCount);
    if (bins > 0 && bins <= 32) {
        QCOMPARE(peaks[0].second, 7.0f);
        QCOMPARE(peaks[0].first, float(bins - 1) * 125.0f);
    }
}

QTEST_APPLESS_MAIN(TestSpectralPeaks)
#include "tst_spectralpeaks.moc"
