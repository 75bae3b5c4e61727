#include "signal/dopplerindices.h"

#include "signal/beatdetection.h"
#include "signal/ricurves.h"

#include <QtTest>

#include <cmath>
#include <limits>

Q_DECLARE_METATYPE(std::vector<float>)
Q_DECLARE_METATYPE(std::vector<int>)

namespace {
// Alternating maxima (value s) and troughs (value d), starting with a maximum, with the
// given maximum indices; each trough halfway between its maxima.
std::vector<Peak> beatList(const std::vector<int>& maxIndices, float s, float d)
{
    std::vector<Peak> peaks;
    for (std::size_t k = 0; k < maxIndices.size(); ++k) {
        peaks.push_back(Peak{maxIndices[k], s, true});
        if (k + 1 < maxIndices.size())
            peaks.push_back(Peak{(maxIndices[k] + maxIndices[k + 1]) / 2, d, false});
    }
    return peaks;
}

// An envelope through the peaks, straight between neighbours.
std::vector<float> envelopeThrough(const std::vector<Peak>& peaks, std::size_t n)
{
    std::vector<float> env(n, peaks.front().value);
    for (std::size_t k = 0; k + 1 < peaks.size(); ++k) {
        const Peak& a = peaks[k];
        const Peak& b = peaks[k + 1];
        for (int i = a.index; i <= b.index; ++i)
            env[std::size_t(i)] = a.value + (b.value - a.value) * float(i - a.index) / float(b.index - a.index);
    }
    return env;
}

// Four seconds of envelope (125 values a second) at 140 bpm whose flow stops for
// `stopped` of every cycle: a rounded pulse up to 2000 Hz, then 0 Hz until the next beat.
std::vector<float> stoppedFlowEnvelope(double stopped)
{
    const double period = 125.0 * 60.0 / 140.0;
    std::vector<float> env(500);
    for (std::size_t k = 0; k < env.size(); ++k) {
        const double phase = std::fmod(double(k) / period, 1.0) / (1.0 - stopped);
        env[k] = phase < 1.0 ? float(2000.0 * std::pow(std::sin(M_PI * phase), 2.0)) : 0.0f;
    }
    return env;
}

std::vector<int> regularMaxima(int count, int first, int spacing)
{
    std::vector<int> out;
    for (int k = 0; k < count; ++k)
        out.push_back(first + k * spacing);
    return out;
}
}

class TestDopplerIndices : public QObject
{
    Q_OBJECT

private slots:
    void statistics_data();
    void statistics();
    void integerStatistics();
    void fromSystoleDiastole_data();
    void fromSystoleDiastole();
    void indices_data();
    void indices();
    void absentDiastolicFlow_data();
    void absentDiastolicFlow();
    void indicesRefuseBadPositions_data();
    void indicesRefuseBadPositions();
    void bestWindow_data();
    void bestWindow();
    void bestWindowPrefersSteadyBeats();
    void bestWindowAvoidsMissingBeat();
    void bestWindowOfFarApartMarkers();
    void alternatingPattern();
};

void TestDopplerIndices::statistics_data()
{
    QTest::addColumn<std::vector<float>>("values");
    QTest::addColumn<float>("mean");
    QTest::addColumn<float>("deviation");
    QTest::newRow("sample_not_population") << std::vector<float>{2, 4, 4, 4, 5, 5, 7, 9} << 5.0f << 2.13809f;
    // Maxima near 2000 Hz, 0.7 Hz apart: a deviation formed as the sum of squares minus
    // count * mean^2 cancels to 0 here.
    QTest::newRow("near_2000_small_spread") << std::vector<float>{1999.1f, 2000.1f, 1999.9f, 1999.5f, 2001.0f}
                                            << 1999.92f << 0.715547f;
    QTest::newRow("single") << std::vector<float>{3.5f} << 3.5f << 0.0f;
    QTest::newRow("none") << std::vector<float>{} << 0.0f << 0.0f;
}

void TestDopplerIndices::statistics()
{
    QFETCH(std::vector<float>, values);
    QFETCH(float, mean);
    QFETCH(float, deviation);
    float sd = -1.0f;
    QCOMPARE(meanStdDev(values, &sd), mean);
    QVERIFY(std::fabs(sd - deviation) < 1e-4f);
    QCOMPARE(::mean(values), mean);
}

void TestDopplerIndices::integerStatistics()
{
    float sd = -1.0f;
    QCOMPARE(meanStdDev(std::vector<int>{2, 4, 4, 4, 5, 5, 7, 9}, &sd), 5.0f);
    QVERIFY(std::fabs(sd - 2.13809f) < 1e-4f);
    QCOMPARE(meanStdDev(std::vector<int>{53}, &sd), 53.0f);
    QCOMPARE(sd, 0.0f);
}

void TestDopplerIndices::fromSystoleDiastole_data()
{
    QTest::addColumn<float>("s");
    QTest::addColumn<float>("d");
    QTest::addColumn<float>("ri");
    QTest::addColumn<float>("sd");
    QTest::newRow("0.8_0.2") << 0.8f << 0.2f << 0.75f << 4.0f;
    QTest::newRow("equal") << 0.5f << 0.5f << 0.0f << 1.0f;
    QTest::newRow("reversed") << 0.2f << 0.8f << -1.0f << -1.0f;
    QTest::newRow("zero_diastole") << 0.8f << 0.0f << -1.0f << -1.0f;
}

void TestDopplerIndices::fromSystoleDiastole()
{
    QFETCH(float, s);
    QFETCH(float, d);
    QFETCH(float, ri);
    QFETCH(float, sd);
    const DopplerIndices r = indicesFromSystoleDiastole(s, d);
    QVERIFY(std::fabs(r.ri - ri) < 1e-6f);
    QVERIFY(std::fabs(r.sdRatio - sd) < 1e-6f);
    QCOMPARE(r.pi, -1.0f);
    QCOMPARE(r.heartRate, -1.0f);
    QCOMPARE(r.outcome, -1);
}

void TestDopplerIndices::indices_data()
{
    QTest::addColumn<std::vector<int>>("maxIndices");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("last");
    QTest::addColumn<float>("heartRate");
    // Every maximum 4000, every trough 1000, straight lines between: RI 0.75, S/D 4, and
    // the mean from trough to trough 2500, PI 1.2, in both paths.
    QTest::newRow("five_beats_every_50") << regularMaxima(7, 20, 50) << 2 << 10 << 150.0f;
    QTest::newRow("single_position_path") << regularMaxima(3, 20, 50) << 2 << 2 << 150.0f;
    QTest::newRow("three_beats") << regularMaxima(5, 20, 50) << 2 << 6 << 150.0f;
    // The span 189 over 4 beats is 47.25 samples: 158.73 bpm, not 60 / (47 * 0.008).
    QTest::newRow("fractional_interval") << std::vector<int>{13, 60, 107, 154, 201, 249, 296}
                                         << 2 << 10 << float(60.0 / (47.25 * 0.008));
}

void TestDopplerIndices::indices()
{
    QFETCH(std::vector<int>, maxIndices);
    QFETCH(int, first);
    QFETCH(int, last);
    QFETCH(float, heartRate);
    const std::vector<Peak> peaks = beatList(maxIndices, 4000.0f, 1000.0f);
    const std::vector<float> env = envelopeThrough(peaks, 400);
    const DopplerIndices r = computeIndices(env, std::vector<float>(), peaks, 0.008, first, last, true);
    QVERIFY(std::fabs(r.ri - 0.75f) < 1e-6f);
    QVERIFY(std::fabs(r.sdRatio - 4.0f) < 1e-5f);
    QVERIFY2(std::fabs(r.pi - 1.2f) < 1e-3f, qPrintable(QString::number(r.pi)));
    QVERIFY2(std::fabs(r.heartRate - heartRate) < 1e-3f, qPrintable(QString::number(r.heartRate)));
    QCOMPARE(r.outcome, -1);
    // The envelope flag picks B when clear.
    const DopplerIndices fromB = computeIndices(std::vector<float>(), env, peaks, 0.008, first, last, false);
    QCOMPARE(fromB.pi, r.pi);
}

void TestDopplerIndices::absentDiastolicFlow_data()
{
    QTest::addColumn<double>("stopped");
    QTest::newRow("stopped_30_percent") << 0.30;
    QTest::newRow("stopped_38_percent") << 0.38;
    QTest::newRow("stopped_45_percent") << 0.45;
}

void TestDopplerIndices::absentDiastolicFlow()
{
    // Flow that stops in diastole is the one finding that must reach "RI >= 1": a floor of
    // 1 Hz read as a trough would give RI 0.9995 and S/D about 2000.
    QFETCH(double, stopped);
    const std::vector<float> env = stoppedFlowEnvelope(stopped);
    const std::vector<Peak> peaks = detectPeaks(env, env, 0.008, 15, true);
    int first = 0, last = 0;
    findBestWindow(env, env, peaks, &first, &last, 5, true);
    QVERIFY(last > first);
    for (int k = first + 1; k <= last + 1; k += 2)
        QCOMPARE(peaks[std::size_t(k)].value, kNoDiastolicFlowHz);
    const DopplerIndices r = computeIndices(env, env, peaks, 0.008, first, last, true);
    QCOMPARE(r.ri, 1.0f);
    QCOMPARE(r.sdRatio, -1.0f); // no finite value
    QVERIFY2(std::isfinite(r.pi) && r.pi > 1.0f, qPrintable(QString::number(r.pi)));
    QVERIFY2(std::fabs(r.heartRate - 140.0f) < 3.0f, qPrintable(QString::number(r.heartRate)));
    QCOMPARE(classifyRi(r.ri, 32.0f), RiskClass::RiAtLeastOne);

    // The single-position path reads the troughs of the whole list alike.
    const std::vector<Peak> five(peaks.begin(), peaks.begin() + 5);
    const DopplerIndices single = computeIndices(env, env, five, 0.008, 2, 2, true);
    QCOMPARE(single.ri, 1.0f);
    QCOMPARE(single.sdRatio, -1.0f);
}

void TestDopplerIndices::indicesRefuseBadPositions_data()
{
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("last");
    QTest::addColumn<int>("markerIndex"); // replaces the index of position 4 when not -1
    QTest::addColumn<QString>("text");
    QTest::newRow("reversed") << 6 << 4 << -1 << "Right peak index should be higher than the left peak index";
    QTest::newRow("no_trough_before") << 0 << 8 << -1 << "";
    QTest::newRow("no_trough_after") << 4 << 12 << -1 << "";
    QTest::newRow("marker_past_envelope") << 2 << 10 << 400 << "";
    QTest::newRow("marker_before_envelope") << 2 << 10 << -3 << "";
}

void TestDopplerIndices::indicesRefuseBadPositions()
{
    QFETCH(int, first);
    QFETCH(int, last);
    QFETCH(int, markerIndex);
    QFETCH(QString, text);
    std::vector<Peak> peaks = beatList(regularMaxima(7, 20, 50), 4000.0f, 1000.0f);
    const std::vector<float> env = envelopeThrough(peaks, 400);
    if (markerIndex != -1)
        peaks[4].index = markerIndex;
    try {
        computeIndices(env, env, peaks, 0.008, first, last, true);
        QFAIL("no exception");
    } catch (const std::runtime_error& e) {
        if (!text.isEmpty())
            QCOMPARE(QString(e.what()), text);
    }
}

void TestDopplerIndices::bestWindow_data()
{
    QTest::addColumn<int>("maxima");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("last");
    QTest::newRow("five_peaks") << 3 << 2 << 2;
    QTest::newRow("nine_peaks") << 5 << 2 << 6;
    QTest::newRow("thirteen_peaks_one_window") << 7 << 2 << 10;
    // Equal scores: the later window wins the tie.
    QTest::newRow("seventeen_peaks_tie") << 9 << 6 << 14;
}

void TestDopplerIndices::bestWindow()
{
    QFETCH(int, maxima);
    QFETCH(int, first);
    QFETCH(int, last);
    const std::vector<Peak> peaks = beatList(regularMaxima(maxima, 10, 50), 4000.0f, 1000.0f);
    const std::vector<float> env = envelopeThrough(peaks, 500);
    int f = -1, l = -1;
    findBestWindow(std::vector<float>(), env, peaks, &f, &l, 5, true);
    QCOMPARE(f, first);
    QCOMPARE(l, last);
}

void TestDopplerIndices::bestWindowPrefersSteadyBeats()
{
    std::vector<Peak> peaks = beatList(regularMaxima(10, 10, 50), 4000.0f, 1000.0f);
    peaks[12].value = 5500.0f; // an irregular seventh maximum spoils the windows holding it
    const std::vector<float> env = envelopeThrough(peaks, 500);
    int f = -1, l = -1;
    findBestWindow(env, std::vector<float>(), peaks, &f, &l, 5, false);
    QCOMPARE(f, 2);
    QCOMPARE(l, 10);

    peaks[4].index = 900; // a marker beyond the envelope
    QVERIFY_EXCEPTION_THROWN(findBestWindow(env, env, peaks, &f, &l, 5, false), std::runtime_error);
}

void TestDopplerIndices::bestWindowAvoidsMissingBeat()
{
    // Twelve beats 50 samples apart with the sixth one lost: the interval across the gap is
    // 100 samples. Every window holding it reads 120 bpm instead of 150 at 8 ms a sample.
    std::vector<int> maxima = regularMaxima(12, 10, 50);
    maxima.erase(maxima.begin() + 5);
    std::vector<Peak> peaks = beatList(maxima, 4000.0f, 1000.0f);
    peaks[0].value = 4800.0f; // any score difference would do; the gap must decide
    const std::vector<float> env = envelopeThrough(peaks, 700);
    int f = -1, l = -1;
    findBestWindow(env, env, peaks, &f, &l, 5, true);
    QCOMPARE(f, 10);
    QCOMPARE(l, 18);
    QCOMPARE(computeIndices(env, env, peaks, 0.008, f, l, true).heartRate, 150.0f);

    // With no window free of the gap, the steadiest window still wins.
    maxima = regularMaxima(9, 10, 50);
    maxima.erase(maxima.begin() + 4);
    peaks = beatList(maxima, 4000.0f, 1000.0f);
    peaks[2].value = 5500.0f; // spoils the first of the two windows
    findBestWindow(env, env, peaks, &f, &l, 5, true);
    QCOMPARE(f, 4);
}

void TestDopplerIndices::bestWindowOfFarApartMarkers()
{
    // Hand-placed markers can carry any int index; the beat intervals between them are
    // taken without overflow. Nine peaks score no window: first 2, last 6.
    const std::vector<int> maxima{std::numeric_limits<int>::min(), -1000000000, 0, 1000000000,
                                  std::numeric_limits<int>::max()};
    std::vector<Peak> peaks;
    for (std::size_t k = 0; k < maxima.size(); ++k) {
        peaks.push_back(Peak{maxima[k], 2000.0f, true});
        if (k + 1 < maxima.size())
            peaks.push_back(Peak{int((static_cast<long long>(maxima[k]) + maxima[k + 1]) / 2), 600.0f, false});
    }
    int first = 0, last = 0;
    findBestWindow({}, {}, peaks, &first, &last, 5, false);
    QCOMPARE(first, 2);
    QCOMPARE(last, 6);
}

void TestDopplerIndices::alternatingPattern()
{
    std::vector<Peak> six = beatList(regularMaxima(3, 10, 50), 4000.0f, 1000.0f);
    six.push_back(Peak{200, 1000.0f, false});
    const std::vector<Peak> sixCopy = six;
    QVERIFY(!hasAlternatingPattern(six));
    QCOMPARE(six.size(), sixCopy.size());
    QCOMPARE(six.back().index, sixCopy.back().index);

    std::vector<Peak> seven = beatList(regularMaxima(4, 10, 50), 4000.0f, 1000.0f);
    for (Peak& p : seven)
        p.isMax = !p.isMax; // the classes are redone from the values
    QVERIFY(hasAlternatingPattern(seven));
    QCOMPARE(seven.size(), std::size_t(7));
    QVERIFY(seven.front().isMax);

    // Values that do not alternate around their mean do not make a beat train.
    std::vector<Peak> flat;
    for (int k = 0; k < 9; ++k)
        flat.push_back(Peak{k * 20, k < 5 ? 100.0f : 10.0f, false});
    QVERIFY(!hasAlternatingPattern(flat));
}

QTEST_APPLESS_MAIN(TestDopplerIndices)
#include "tst_dopplerindices.moc"
