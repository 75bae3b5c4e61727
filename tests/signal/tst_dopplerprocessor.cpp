/*
 * Tests DopplerProcessor against reference computations made here: its forward and inverse FFT and
 * Hilbert transform against a direct DFT, the folded power spectrum, the digits-to-confidence
 * mapping, and the processSamples modes AnalyseOnly, LearnNoise and Denoise on synthetic
 * quadrature channels. Processors are cached by batch size in the fixture, so state kept inside a
 * processor carries from one test function to the next. The shared defaultNoiseProfile is saved
 * before the first test and restored after tests that learn noise. resetOverlapState clears the
 * overlap state before and after the tests whose expectations depend on it.
 */
#include "tools/allocationcounter/allocationcounter.h"
#include "signal/dopplerprocessor.h"
#include "signal/filters.h"
#include "signal/internal/inplace.h"

#include <QtTest>

#include <cmath>
#include <complex>
#include <cstdlib>
#include <cstring>
#include <random>

namespace {
using Complex = std::complex<double>;

// Reference DFT by the O(n^2) sum of x_j·e^(sign·2πi·kj/n), with no 1/n scaling; sign -1 gives the
// forward transform, +1 the backward one. Reducing k·j modulo n keeps the angle below 2π so large
// products lose no phase accuracy: for n = 64 and k = j = 63, 3969 % 64 = 1.
std::vector<Complex> directDft(const std::vector<float>& re, const std::vector<float>& im, int sign)
{
    const std::size_t n = re.size();
    std::vector<Complex> out(n);
    for (std::size_t k = 0; k < n; ++k) {
        Complex sum = 0.0;
        for (std::size_t j = 0; j < n; ++j)
            sum += Complex(re[j], im[j])
                * std::polar(1.0, sign * 2.0 * M_PI * double((k * j) % n) / double(n));
        out[k] = sum;
    }
    return out;
}

// Seeded uniform samples in [-amplitude, amplitude]; the same seed always yields the same vector,
// so every expected value below can be reproduced.
std::vector<float> noise(std::size_t n, unsigned seed, float amplitude)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> dist(-amplitude, amplitude);
    std::vector<float> v(n);
    for (float& x : v)
        x = dist(rng);
    return v;
}

// A pair of quadrature channels turning one way at `bin` (per batch of n samples).
void rotation(std::size_t n, double bin, double amplitude, int direction, std::vector<float>& i,
              std::vector<float>& q)
{
    i.assign(n, 0.0f);
    q.assign(n, 0.0f);
    for (std::size_t k = 0; k < n; ++k) {
        const double phase = 2.0 * M_PI * bin * double(k) / double(n);
        i[k] = float(amplitude * std::cos(phase));
        q[k] = float(direction * amplitude * std::sin(phase));
    }
}

// Sums the power member of every entry, so comparisons do not depend on the order or count of the
// peaks.
double totalPower(const PowerPeaks& peaks)
{
    double sum = 0.0;
    for (const auto& p : peaks)
        sum += p.second;
    return sum;
}

struct BatchResult {
    std::vector<float> i, q;
    float maxFreqI = -1.0f, maxFreqQ = -1.0f;
    PowerPeaks peaksI, peaksQ;
};

// The channels are taken by value so the caller's vectors stay untouched while processSamples
// writes into these copies. Both results come back in BatchResult. The fixed trailing arguments
// match those analyseOnlyHandsSamplesBack rebuilds by hand: 125 Hz per bin, 3 digits of
// confidence, and 2, 2 for maxFrequency.
BatchResult run(DopplerProcessor& p, std::vector<float> i, std::vector<float> q, int mode,
                bool wallThump = false)
{
    BatchResult r;
    p.processSamples(i, q, &r.maxFreqI, &r.maxFreqQ, r.peaksI, r.peaksQ, 125.0f, wallThump, mode,
                     2.0f, 3, 2);
    r.i = std::move(i);
    r.q = std::move(q);
    return r;
}
}

class TestDopplerProcessor : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void refusesSmallBatch_data();
    void refusesSmallBatch();
    void fftMatchesDirectDft_data();
    void fftMatchesDirectDft();
    void fftChecksLengths();
    void hilbertMatchesDirect_data();
    void hilbertMatchesDirect();
    void powerSpectrumAddsMirrorBins();
    void confidenceFromDigitsValues_data();
    void confidenceFromDigitsValues();
    void analyseOnlyHandsSamplesBack_data();
    void analyseOnlyHandsSamplesBack();
    void directionSeparation_data();
    void directionSeparation();
    void wallThumpRemovesDc();
    void syntheticDopplerBand();
    void noisyFlowEnvelopeStaysInTheBand_data();
    void noisyFlowEnvelopeStaysInTheBand();
    void learnNoiseOverlapsHalfBatchLate();
    void silentBatchKeepsNoiseProfileFinite();
    void denoiseKeepsToneAndClosesNoise();
    void analyseOnlyDoesNotAllocate_data();
    void analyseOnlyDoesNotAllocate();
    void refusesWrongBatchLength();

private:
    DopplerProcessor* processor(int n);
    void resetOverlapState(DopplerProcessor& p);

    // One processor per batch size, owned here for the whole run, so that construction cost is
    // paid only once.
    std::vector<std::unique_ptr<DopplerProcessor>> processors;
    // Copy of the 256-entry defaultNoiseProfile taken before any test can change it.
    std::array<double, 256> savedProfile{};
};

// Linear search by size; a new processor is created only on the first request for n. The returned
// pointer stays valid when the vector grows because the unique_ptr owns the object.
DopplerProcessor* TestDopplerProcessor::processor(int n)
{
    for (auto& p : processors)
        if (p->size() == n)
            return p.get();
    processors.push_back(std::make_unique<DopplerProcessor>(n));
    return processors.back().get();
}

void TestDopplerProcessor::initTestCase()
{
    savedProfile = defaultNoiseProfile;
}

void TestDopplerProcessor::cleanupTestCase()
{
    defaultNoiseProfile = savedProfile;
}

void TestDopplerProcessor::resetOverlapState(DopplerProcessor& p)
{
    // Two silent LearnNoise batches leave zero frames in the shared
    // overlap buffers; the noise profile they touch is restored afterwards.
    const std::vector<float> zeros(std::size_t(p.size()), 0.0f);
    // The expectations in learnNoiseOverlapsHalfBatchLate assume these zero frames as the overlap
    // input of their first batch.
    run(p, zeros, zeros, LearnNoise);
    run(p, zeros, zeros, LearnNoise);
    defaultNoiseProfile = savedProfile;
}

void TestDopplerProcessor::refusesSmallBatch_data()
{
    // Every size here is below 64; only part of the message is checked, with contains.
    QTest::addColumn<int>("size");
    QTest::newRow("63") << 63;
    QTest::newRow("2kHz_file_16") << 16;
    QTest::newRow("zero") << 0;
    QTest::newRow("negative") << -128;
}

void TestDopplerProcessor::refusesSmallBatch()
{
    QFETCH(int, size);
    try {
        DopplerProcessor p(size);
        QFAIL("a batch size below 64 was accepted");
    } catch (const std::invalid_argument& e) {
        QVERIFY(QString(e.what()).contains("minimum of 64"));
    }
}

void TestDopplerProcessor::fftMatchesDirectDft_data()
{
    QTest::addColumn<int>("n");
    QTest::addColumn<bool>("radix2");
    // Each size is run through both paths; radix2 true selects the transform implemented here,
    // false the FFTW one, as the row names say.
    for (int n : {64, 128, 256}) {
        QTest::addRow("fftw_%d", n) << n << false;
        QTest::addRow("radix2_%d", n) << n << true;
    }
}

void TestDopplerProcessor::fftMatchesDirectDft()
{
    QFETCH(int, n);
    QFETCH(bool, radix2);
    DopplerProcessor& p = *processor(n);
    const std::vector<float> re0 = noise(std::size_t(n), 1, 1000.0f);
    const std::vector<float> im0 = noise(std::size_t(n), 2, 1000.0f);

    std::vector<float> re = re0, im = im0;
    // The tolerance grows with the largest bin and with the number of butterfly stages: for n =
    // 256 it is 2e-6·8 = 1.6e-5 of the peak magnitude.
    p.forwardFft(re, im, radix2);
    const std::vector<Complex> expected = directDft(re0, im0, -1);
    double peak = 0.0;
    for (const Complex& c : expected)
        peak = std::max(peak, std::abs(c));
    for (int k = 0; k < n; ++k)
        QVERIFY2(std::abs(Complex(re[k], im[k]) - expected[std::size_t(k)]) < 2e-6 * peak * std::log2(n),
                 qPrintable(QString("bin %1").arg(k)));

    const std::vector<Complex> backward = directDft(re, im, +1);
    // The inverse carries the 1/n scale, so it must match the unscaled backward DFT divided by n
    // and bring the inputs of up to 1000 back within 1e-2.
    p.inverseFft(re, im, radix2);
    for (int k = 0; k < n; ++k) {
        QVERIFY(std::abs(Complex(re[k], im[k]) - backward[std::size_t(k)] / double(n)) < 1e-6 * peak);
        QVERIFY(std::fabs(re[k] - re0[std::size_t(k)]) < 1e-2f);
        QVERIFY(std::fabs(im[k] - im0[std::size_t(k)]) < 1e-2f);
    }
}

void TestDopplerProcessor::fftChecksLengths()
{
    DopplerProcessor& p = *processor(64);
    std::vector<float> shortRe(63), im(64);
    // A buffer shorter than the batch throws out_of_range from either transform.
    QVERIFY_EXCEPTION_THROWN(p.forwardFft(shortRe, im, false), std::out_of_range);
    QVERIFY_EXCEPTION_THROWN(p.inverseFft(im, shortRe, false), std::out_of_range);
    // Values beyond the first N are left alone.
    std::vector<float> longRe(70, 1.0f), longIm(70, 0.0f);
    // Only the first 64 values are transformed: their sum, 64 ones, lands in bin 0, and element 69
    // keeps its input value.
    p.forwardFft(longRe, longIm, false);
    QCOMPARE(longRe[0], 64.0f);
    QCOMPARE(longRe[69], 1.0f);
    // The own transform needs a power of two.
    std::vector<float> odd(48), oddIm(48);
    // The radix-2 transform accepts only power-of-two lengths, so 48 throws invalid_argument.
    QVERIFY_EXCEPTION_THROWN(fftRadix2Forward(odd, oddIm), std::invalid_argument);
}

void TestDopplerProcessor::hilbertMatchesDirect_data()
{
    QTest::addColumn<int>("n");
    QTest::newRow("64") << 64;
    QTest::newRow("256") << 256;
}

void TestDopplerProcessor::hilbertMatchesDirect()
{
    QFETCH(int, n);
    DopplerProcessor& p = *processor(n);
    const std::vector<float> x = noise(std::size_t(n), 3, 500.0f);
    std::vector<Complex> spectrum = directDft(x, std::vector<float>(std::size_t(n), 0.0f), -1);
    // The reference Hilbert transform: DC and Nyquist bins set to zero, positive-frequency bins
    // multiplied by -i and negative ones by +i, then transformed back and divided by n.
    for (int k = 0; k < n; ++k) {
        if (k == 0 || 2 * k == n)
            spectrum[std::size_t(k)] = 0.0;
        else
            spectrum[std::size_t(k)] *= Complex(0.0, 2 * k < n ? -1.0 : 1.0);
    }
    std::vector<float> re(static_cast<std::size_t>(n)), im(static_cast<std::size_t>(n));
    for (int k = 0; k < n; ++k) {
        re[std::size_t(k)] = float(spectrum[std::size_t(k)].real());
        im[std::size_t(k)] = float(spectrum[std::size_t(k)].imag());
    }
    const std::vector<Complex> expected = directDft(re, im, +1);

    std::vector<float> out(std::size_t(n), 0.0f);
    // hilbert writes the transform of x into out; the result is compared with the real part of the
    // reference.
    p.hilbert(x, out);
    for (int k = 0; k < n; ++k)
        QVERIFY(std::fabs(out[std::size_t(k)] - expected[std::size_t(k)].real() / n) < 1e-2);

    // The Hilbert transform of a cosine at a bin frequency is the sine.
    std::vector<float> c(static_cast<std::size_t>(n));
    for (int k = 0; k < n; ++k)
        c[std::size_t(k)] = float(std::cos(2.0 * M_PI * 5 * k / n));
    std::fill(out.begin(), out.end(), 0.0f);
    p.hilbert(c, out);
    for (int k = 0; k < n; ++k)
        QVERIFY(std::fabs(out[std::size_t(k)] - std::sin(2.0 * M_PI * 5 * k / n)) < 1e-5);
}

void TestDopplerProcessor::powerSpectrumAddsMirrorBins()
{
    const std::vector<float> re = noise(256, 4, 100.0f);
    const std::vector<float> im = noise(256, 5, 100.0f);
    const std::vector<float> p = powerSpectrum(re, im);
    // 256 samples give n/2 + 1 = 129 bins, and a 128-sample batch gives 65.
    QCOMPARE(p.size(), std::size_t(129));
    auto power = [&](std::size_t k) { return double(re[k]) * re[k] + double(im[k]) * im[k]; };
    const double n2 = 256.0 * 256.0;
    // DC and Nyquist have no mirror and stand alone; every other bin k adds the power of bin 256 -
    // k, all divided by n^2.
    QVERIFY(std::fabs(p[0] - power(0) / n2) < 1e-6 * p[0]);
    QVERIFY(std::fabs(p[128] - power(128) / n2) < 1e-6 * p[128]);
    for (std::size_t k = 1; k < 128; ++k)
        QVERIFY(std::fabs(p[k] - (power(k) + power(256 - k)) / n2) < 1e-5 * p[k]);
    QCOMPARE(powerSpectrum(std::vector<float>(128), std::vector<float>(128)).size(), std::size_t(65));
}

void TestDopplerProcessor::confidenceFromDigitsValues_data()
{
    QTest::addColumn<int>("digits");
    QTest::addColumn<double>("expected");
    // Tested mapping: d digits give 1 - 10^-d for d >= 1 (3 gives 0.999, 5 gives 0.99999), 0 reads
    // like 1, and -1 gives 0.8.
    QTest::newRow("3") << 3 << 0.999;
    QTest::newRow("1") << 1 << 0.9;
    QTest::newRow("0") << 0 << 0.9;
    QTest::newRow("-1") << -1 << 0.8;
    QTest::newRow("5") << 5 << 0.99999;
}

void TestDopplerProcessor::confidenceFromDigitsValues()
{
    QFETCH(int, digits);
    QFETCH(double, expected);
    QVERIFY(std::fabs(confidenceFromDigits(digits) - expected) < 1e-7);
}

void TestDopplerProcessor::analyseOnlyHandsSamplesBack_data()
{
    QTest::addColumn<int>("n");
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("wallThump");
    // Modes 1, 3 and -1 are tried, with and without the wall-thump filter, to show that each of
    // them analyses alike.
    QTest::newRow("256_mode1") << 256 << 1 << false;
    QTest::newRow("256_mode1_wallThump") << 256 << 1 << true;
    QTest::newRow("128_mode3") << 128 << 3 << false;
    QTest::newRow("128_mode_minus1") << 128 << -1 << true;
}

void TestDopplerProcessor::analyseOnlyHandsSamplesBack()
{
    QFETCH(int, n);
    QFETCH(int, mode);
    QFETCH(bool, wallThump);
    DopplerProcessor& p = *processor(n);
    const std::vector<float> i = noise(std::size_t(n), 6, 32767.0f);
    const std::vector<float> q = noise(std::size_t(n), 7, 32767.0f);
    // Bit-for-bit equality through memcmp: in this mode the batch is handed back unchanged, not
    // merely close to the input.
    const BatchResult r = run(p, i, q, mode, wallThump);
    QVERIFY(std::memcmp(r.i.data(), i.data(), i.size() * sizeof(float)) == 0);
    QVERIFY(std::memcmp(r.q.data(), q.data(), q.size() * sizeof(float)) == 0);

    // Every mode other than 0 and 2 analyses as mode 1.
    const BatchResult reference = run(p, i, q, AnalyseOnly, wallThump);
    QCOMPARE(r.maxFreqI, reference.maxFreqI);
    QCOMPARE(r.maxFreqQ, reference.maxFreqQ);
    QVERIFY(r.peaksI == reference.peaksI);
    QVERIFY(r.peaksQ == reference.peaksQ);
    // 32 entries, the count passed to powerPeaks in the rebuild below.
    QCOMPARE(r.peaksI.size(), std::size_t(32));

    // The outputs are the readings of the separated spectra.
    std::vector<float> si = i, sq = q, imI(std::size_t(n), 0.0f), imQ(std::size_t(n), 0.0f);
    // The rebuild follows the analysis path: separate directions, forward FFT of each output with
    // zero imaginary input, fold into a power spectrum, then read the maximum frequency and the
    // power peaks.
    p.separateDirections(si, sq, wallThump);
    p.forwardFft(si, imI, false);
    p.forwardFft(sq, imQ, false);
    const std::vector<float> spectrumQ = powerSpectrum(sq, imQ);
    QCOMPARE(r.maxFreqI, maxFrequency(powerSpectrum(si, imI), 2, 2, confidenceFromDigits(3), false, 125.0f));
    QCOMPARE(r.maxFreqQ, maxFrequency(spectrumQ, 2, 2, confidenceFromDigits(3), false, 125.0f));
    // Total power is compared rather than the lists, so only the sum of the 32 strongest entries
    // must agree.
    QCOMPARE(totalPower(r.peaksQ), totalPower(powerPeaks(spectrumQ, 32, 125.0f)));
}

void TestDopplerProcessor::directionSeparation_data()
{
    QTest::addColumn<int>("direction"); // +1: I = cos, Q = sin; -1: Q = -sin; 0: impulse on I
    QTest::addColumn<double>("firstOverSecond");
    QTest::newRow("toward_second") << 1 << 0.0;
    QTest::newRow("toward_first") << -1 << -1.0;
    QTest::newRow("impulse_on_I") << 0 << 1.0;
}

void TestDopplerProcessor::directionSeparation()
{
    QFETCH(int, direction);
    QFETCH(double, firstOverSecond);
    DopplerProcessor& p = *processor(256);
    std::vector<float> i, q;
    if (direction == 0) {
        i.assign(256, 0.0f);
        q.assign(256, 0.0f);
        i[128] = 10000.0f; // mid-batch, where the window is 1
    } else {
        // A tone at bin 20 is 2500 Hz; the 62.5 Hz tolerance below is half a bin.
        rotation(256, 20.0, 8000.0, direction, i, q);
    }
    const BatchResult r = run(p, i, q, AnalyseOnly);
    const double first = totalPower(r.peaksI);
    const double second = totalPower(r.peaksQ);
    // The window's leakage carries the maximum frequency a few bins above the tone.
    if (firstOverSecond < 0) {
        // Turning the first way leaves under a thousandth of the power in the second output, and
        // turning the other way does the reverse; the impulse below is split equally.
        QVERIFY2(second < 1e-3 * first, qPrintable(QString("%1 %2").arg(first).arg(second)));
        QVERIFY(std::fabs(r.peaksI[0].first - 2500.0f) < 62.5f); // centroid with bin 21
        QVERIFY(r.maxFreqI > 2500.0f && r.maxFreqI < 3000.0f);
    } else if (firstOverSecond == 0) {
        QVERIFY2(first < 1e-3 * second, qPrintable(QString("%1 %2").arg(first).arg(second)));
        QVERIFY(std::fabs(r.peaksQ[0].first - 2500.0f) < 62.5f);
        QVERIFY(r.maxFreqQ > 2500.0f && r.maxFreqQ < 3000.0f);
    } else {
        QVERIFY(std::fabs(first - second) < 1e-4 * second);
    }
}

void TestDopplerProcessor::wallThumpRemovesDc()
{
    DopplerProcessor& p = *processor(256);
    const std::vector<float> i(256, 1000.0f), q(256, 0.0f);
    auto dcPower = [&](bool wallThump) {
        std::vector<float> si = i, sq = q, im(256, 0.0f);
        p.separateDirections(si, sq, wallThump);
        p.forwardFft(si, im, false);
        return powerSpectrum(si, im)[0];
    };
    // The filter must cut the DC power to below a tenth of the unfiltered value.
    QVERIFY(dcPower(true) < 0.1f * dcPower(false));

    // Without the filter, processBlock hands back the separated frame windowed once.
    std::vector<float> bi = i, bq = q, si = i, sq = q;
    float fi = 0, fq = 0;
    PowerPeaks pi, pq;
    // The final argument false is the one difference from the call processSamples makes in run.
    p.processBlock(bi, bq, &fi, &fq, pi, pq, 125.0f, false, AnalyseOnly, 2.0f, 3, 2, false);
    p.separateDirections(si, sq, false);
    QVERIFY(bi == si);
    QVERIFY(bq == sq);
}

void TestDopplerProcessor::syntheticDopplerBand()
{
    // Flow toward the probe from 250 Hz up to 2000 Hz at 32 kHz, with a noise floor.
    DopplerProcessor& p = *processor(256);
    std::vector<float> i = noise(256, 8, 20.0f), q = noise(256, 9, 20.0f);
    std::mt19937 rng(10);
    std::uniform_real_distribution<double> phase(0.0, 2.0 * M_PI);
    // Bins 2 to 16 span 250 to 2000 Hz at 125 Hz per bin; Q = +sin sends the flow to the second
    // output, and random phases keep the tones from adding up to one sharp pulse.
    for (int bin = 2; bin <= 16; ++bin) {
        const double ph = phase(rng);
        for (std::size_t k = 0; k < 256; ++k) {
            const double a = 2.0 * M_PI * bin * double(k) / 256.0 + ph;
            i[k] += float(2000.0 * std::cos(a));
            q[k] += float(2000.0 * std::sin(a));
        }
    }
    const BatchResult r = run(p, i, q, AnalyseOnly);
    // The edge must be read within one bin of 2000 Hz.
    QVERIFY2(std::fabs(r.maxFreqQ - 2000.0f) <= 125.0f, qPrintable(QString::number(r.maxFreqQ)));
    QVERIFY(totalPower(r.peaksI) < 1e-2 * totalPower(r.peaksQ));
    // The strongest power peaks of the flow direction lie inside the band.
    QVERIFY(r.peaksQ[0].first >= 250.0f - 125.0f && r.peaksQ[0].first <= 2000.0f + 125.0f);
}

void TestDopplerProcessor::noisyFlowEnvelopeStaysInTheBand_data()
{
    QTest::addColumn<double>("flowAmplitude");
    QTest::addColumn<unsigned>("seed");
    // Flow power over the batch (about 10.5 bins of the amplitude) against the noise power.
    QTest::newRow("flow_4dB_below_noise") << 200.0 << 1u;
    QTest::newRow("flow_as_strong_as_noise") << 300.0 << 1u;
    QTest::newRow("flow_as_strong_as_noise_seed_2") << 300.0 << 2u;
    QTest::newRow("flow_2dB_above_noise") << 400.0 << 2u;
}

void TestDopplerProcessor::noisyFlowEnvelopeStaysInTheBand()
{
    // Two seconds of pulsatile flow whose edge swings between 625 and 2000 Hz (bins 5 to
    // 16) over white noise about as strong: the low bins' mean often sits near twice the
    // noise floor's, where 20 log10(ratio) is about 0 and the threshold would drop into it.
    QFETCH(double, flowAmplitude);
    QFETCH(unsigned, seed);
    DopplerProcessor& p = *processor(256);
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> phase(0.0, 2.0 * M_PI);
    // White noise with a standard deviation of 1000 on each channel, drawn afresh for every batch.
    std::normal_distribution<double> white(0.0, 1000.0);
    int strays = 0;
    float highest = 0.0f;
    for (int batch = 0; batch < 250; ++batch) {
        // The edge moves from bin 5 at batch 0 up to 16 at batch 25 and back, one cycle every 50
        // batches, five cycles in the 250 batches.
        const int edge = 5 + int(std::lround(5.5 * (1.0 - std::cos(2.0 * M_PI * batch / 50.0))));
        std::vector<float> i(256), q(256);
        for (std::size_t k = 0; k < 256; ++k) {
            i[k] = float(white(rng));
            q[k] = float(white(rng));
        }
        for (int bin = 1; bin <= edge; ++bin) {
            const double ph = phase(rng);
            for (std::size_t k = 0; k < 256; ++k) {
                const double a = 2.0 * M_PI * bin * double(k) / 256.0 + ph;
                i[k] += float(flowAmplitude * std::cos(a));
                q[k] += float(flowAmplitude * std::sin(a));
            }
        }
        // The wall-thump filter is on here, unlike the other AnalyseOnly runs.
        const BatchResult r = run(p, i, q, AnalyseOnly, true);
        highest = std::max(highest, r.maxFreqQ);
        // The edge is at most 2000 Hz; a reading far above it is noise read as flow.
        if (r.maxFreqQ > 4000.0f)
            ++strays;
    }
    QVERIFY2(strays == 0, qPrintable(QString("%1 of 250 batches above 4 kHz, highest %2 Hz")
                                         .arg(strays)
                                         .arg(highest)));
}

void TestDopplerProcessor::learnNoiseOverlapsHalfBatchLate()
{
    DopplerProcessor& p = *processor(256);
    resetOverlapState(p);
    const std::size_t n = 256, h = 128;
    const std::vector<float> i1 = noise(n, 11, 3000.0f), q1 = noise(n, 12, 3000.0f);
    const std::vector<float> i2 = noise(n, 13, 3000.0f), q2 = noise(n, 14, 3000.0f);

    // What LearnNoise makes of one frame: separated and windowed twice over.
    auto processed = [&](std::vector<float> i, std::vector<float> q) {
        p.separateDirections(i, q, false);
        applyHannWindow(i);
        applyHannWindow(q);
        return std::make_pair(i, q);
    };
    // Builds a half-shifted frame: h samples of a starting at fromA, then the first h samples of
    // b.
    auto join = [&](const std::vector<float>& a, std::size_t fromA, const std::vector<float>& b) {
        std::vector<float> v(a.begin() + std::ptrdiff_t(fromA), a.begin() + std::ptrdiff_t(fromA + h));
        v.insert(v.end(), b.begin(), b.begin() + std::ptrdiff_t(h));
        return v;
    };
    const std::vector<float> zeros(n, 0.0f);
    // a frames straddle two batches, b frames are whole batches: a1 joins the zero start-up with
    // the first half of batch 1, a2 joins the second half of batch 1 with the first half of batch
    // 2.
    const auto a1 = processed(join(zeros, 0, i1), join(zeros, 0, q1));
    const auto b1 = processed(i1, q1);
    const auto a2 = processed(join(i1, h, i2), join(q1, h, q2));
    const auto b2 = processed(i2, q2);

    // Output first half is the current a frame plus the previous b frame's second half; output
    // second half is the current a frame plus the current b frame's first half. Overlap-add at
    // half a batch, one half-batch late.
    const BatchResult r1 = run(p, i1, q1, LearnNoise);
    const BatchResult r2 = run(p, i2, q2, LearnNoise);
    for (std::size_t k = 0; k < h; ++k) {
        // The first batch after start-up is combined with zeros.
        QVERIFY(std::fabs(r1.i[k] - a1.first[k]) < 1e-3f);
        QVERIFY(std::fabs(r1.q[h + k] - (a1.second[h + k] + b1.second[k])) < 1e-3f);
        // Then each batch hands back the previous batch's second half and its own first.
        QVERIFY(std::fabs(r2.i[k] - (a2.first[k] + b1.first[h + k])) < 1e-3f);
        QVERIFY(std::fabs(r2.q[h + k] - (a2.second[h + k] + b2.second[k])) < 1e-3f);
    }
    // The readings are the current batch's, as in AnalyseOnly.
    const BatchResult analysed = run(p, i2, q2, AnalyseOnly);
    QCOMPARE(r2.maxFreqI, analysed.maxFreqI);
    QCOMPARE(r2.maxFreqQ, analysed.maxFreqQ);
    // LearnNoise updated defaultNoiseProfile, so it goes back to the saved copy before the next
    // test.
    defaultNoiseProfile = savedProfile;
}

void TestDopplerProcessor::silentBatchKeepsNoiseProfileFinite()
{
    DopplerProcessor& p = *processor(128);
    const std::vector<float> zeros(128, 0.0f);
    // A batch of zeros must not make any entry of the learned profile infinite or NaN.
    run(p, zeros, zeros, LearnNoise);
    for (double entry : defaultNoiseProfile)
        QVERIFY(std::isfinite(entry));
    // Learning from real signal afterwards moves the profile again.
    const std::array<double, 256> afterSilence = defaultNoiseProfile;
    run(p, noise(128, 15, 3000.0f), noise(128, 16, 3000.0f), LearnNoise);
    // Noise up to 3000 raises entry 0 above its value after the silent batch.
    QVERIFY(defaultNoiseProfile[0] > afterSilence[0]);
    defaultNoiseProfile = savedProfile;
    // The noise batch left real samples in the overlap state of the 128 processor, which later
    // tests would otherwise see.
    resetOverlapState(p);
}

void TestDopplerProcessor::denoiseKeepsToneAndClosesNoise()
{
    DopplerProcessor& p = *processor(256);
    resetOverlapState(p);
    std::vector<float> i, q;
    // A bin-16 tone is 2000 Hz, turning toward the second output.
    rotation(256, 16.0, 8000.0, 1, i, q);
    BatchResult r;
    // Three batches let the overlap fill with the tone, so the last batch has no start-up half.
    for (int batch = 0; batch < 3; ++batch)
        r = run(p, i, q, Denoise);
    QVERIFY(std::fabs(r.peaksQ[0].first - 2000.0f) < 62.5f);
    QVERIFY2(r.maxFreqQ > 2000.0f && r.maxFreqQ < 3000.0f, qPrintable(QString::number(r.maxFreqQ)));
    float loudest = 0.0f;
    for (float v : r.q)
        loudest = std::max(loudest, std::fabs(v));
    // The tone passes the mask with a sample above 1000 out of its 8000 amplitude.
    QVERIFY(loudest > 1000.0f);

    // Quiet noise stays below the profile: the mask closes, halving each batch.
    for (int batch = 0; batch < 14; ++batch)
        r = run(p, noise(256, 20 + unsigned(batch), 0.5f), noise(256, 40 + unsigned(batch), 0.5f), Denoise);
    for (std::size_t k = 0; k < 256; ++k) {
        QVERIFY(std::fabs(r.i[k]) < 1e-3f);
        QVERIFY(std::fabs(r.q[k]) < 1e-3f);
    }
    // Once the mask is closed no power peak carries any power.
    QCOMPARE(totalPower(r.peaksI), 0.0);
    resetOverlapState(p);
}

void TestDopplerProcessor::analyseOnlyDoesNotAllocate_data()
{
    QTest::addColumn<int>("n");
    QTest::addColumn<bool>("wallThump");
    QTest::newRow("256") << 256 << false;
    QTest::newRow("128_wallThump") << 128 << true;
}

void TestDopplerProcessor::analyseOnlyDoesNotAllocate()
{
    QFETCH(int, n);
    QFETCH(bool, wallThump);
    DopplerProcessor& p = *processor(n);
    std::vector<float> i = noise(std::size_t(n), 50, 3000.0f), q = noise(std::size_t(n), 51, 3000.0f);
    float fi = 0, fq = 0;
    PowerPeaks pi, pq;
    // The first call runs outside the count so that anything set up on first use is excluded.
    p.processSamples(i, q, &fi, &fq, pi, pq, 125.0f, wallThump, AnalyseOnly, 2.0f, 3, 2);
    const long before = heapAllocationCount();
    for (int batch = 0; batch < 20; ++batch)
        p.processSamples(i, q, &fi, &fq, pi, pq, 125.0f, wallThump, AnalyseOnly, 2.0f, 3, 2);
    // Twenty further batches on the same vectors and peak lists must make no heap allocation at
    // all.
    QCOMPARE(heapAllocationCount() - before, 0L);
}

void TestDopplerProcessor::refusesWrongBatchLength()
{
    DopplerProcessor& p = *processor(128);
    std::vector<float> i(127), q(128);
    float fi = 0, fq = 0;
    PowerPeaks pi, pq;
    QVERIFY_EXCEPTION_THROWN(
        p.processSamples(i, q, &fi, &fq, pi, pq, 125.0f, false, AnalyseOnly, 2.0f, 3, 2),
        std::out_of_range);
    std::vector<float> longer(2048), longerQ(2048);
    // A longer buffer is refused too, in LearnNoise as well: processSamples needs the exact batch
    // length, unlike forwardFft, which ignores extra values.
    QVERIFY_EXCEPTION_THROWN(
        p.processSamples(longer, longerQ, &fi, &fq, pi, pq, 125.0f, false, LearnNoise, 2.0f, 3, 2),
        std::out_of_range);
}

// Runs the test object without creating a QApplication.
QTEST_APPLESS_MAIN(TestDopplerProcessor)
#include "tst_dopplerprocessor.moc"
