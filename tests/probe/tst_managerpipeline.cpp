// The audio manager end to end on the stand-in back end (silent output, no sound hardware):
// synthetic Doppler recordings analysed, measured, saved, re-read and played; recordings from
// the simulated probe in both of its modes.
#include "probe/audiofile.h"
#include "probe/bluetoothdevices.h"
#include "tests/probe/managertestsupport.h"
#include "probe/pelorianmanager.h"
#include "probe/probe.h"
#include "probe/probecomms.h"
#include "tools/probesim/probesimulator.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <sndfile.h>

#include <atomic>
#include <cmath>
#include <thread>

Q_DECLARE_METATYPE(SyntheticDoppler)

namespace {

QString infoString(const std::string& path, int type)
{
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    const char* text = file ? sf_get_string(file, type) : nullptr;
    const QString value = text ? QString::fromUtf8(text) : QString();
    if (file)
        sf_close(file);
    return value;
}

// Every frame of a stereo file, read by libsndfile itself.
std::vector<std::vector<int16_t>> readAll(const std::string& path, int* rate = nullptr)
{
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file || info.channels != 2)
        return {};
    if (rate)
        *rate = info.samplerate;
    std::vector<int16_t> interleaved(std::size_t(info.frames) * 2);
    const sf_count_t got = sf_readf_short(file, interleaved.data(), info.frames);
    sf_close(file);
    std::vector<std::vector<int16_t>> all(2, std::vector<int16_t>(std::size_t(got)));
    for (sf_count_t f = 0; f < got; ++f) {
        all[0][std::size_t(f)] = interleaved[std::size_t(2 * f)];
        all[1][std::size_t(f)] = interleaved[std::size_t(2 * f + 1)];
    }
    return all;
}

void append(std::vector<std::vector<int16_t>>& to, const std::vector<std::vector<int16_t>>& from)
{
    for (std::size_t c = 0; c < 2; ++c)
        to[c].insert(to[c].end(), from[c].begin(), from[c].end());
}

PatientDetails patient()
{
    PatientDetails p;
    p.folder = QStringLiteral("P0007");
    p.name = QStringLiteral("Nomvula");
    p.surname = QStringLiteral("Dlamini-Sørensen");
    p.dateOfBirth = QDate(1996, 2, 29);
    return p;
}

// The per-batch signals as the main window receives them: queued into the GUI thread. (A
// QSignalSpy connects directly, so it would record in the audio thread that emits them.)
struct BatchSignals : QObject
{
    explicit BatchSignals(PelorianManager* manager)
    {
        connect(manager, &PelorianManager::dataProcessed, this,
                [this](float, float, const doubleMap&, const doubleMap&) { ++batches; },
                Qt::QueuedConnection);
        connect(manager, &PelorianManager::fileProgress, this,
                [this](float p) { progress = p; }, Qt::QueuedConnection);
        connect(manager, &PelorianManager::endOfFileReached, this, [this] { ++ended; },
                Qt::QueuedConnection);
        connect(manager, &PelorianManager::bufferLengthChanged, this,
                [this](unsigned length) { lastLength = length; }, Qt::QueuedConnection);
    }
    int batches = 0;
    float progress = 0.0f;
    int ended = 0;
    unsigned lastLength = 0;
};

} // namespace

class TestManagerPipeline : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void measuresAFile_data();
    void measuresAFile();
    void silenceHasNotEnoughPeaks();
    void measuresNoisyRecordings_data();
    void measuresNoisyRecordings();
    void measuresWithHandPlacedMarkers();
    void markersAtOrBelowZeroGiveAnEmptyResult();
    void qualityOfTheAnalysedFile();
    void qualityWindowsOverTheRing_data();
    void qualityWindowsOverTheRing();
    void qualityReadsAlikeInBothChannelOrders_data();
    void qualityReadsAlikeInBothChannelOrders();
    void qualityDescribesTheAnalysedStretch_data();
    void qualityDescribesTheAnalysedStretch();
    void refusesMarkersOutsideTheRecording_data();
    void refusesMarkersOutsideTheRecording();

    void savesTheSectionBitExact_data();
    void savesTheSectionBitExact();
    void refusesEmptyOrOutOfRangeSections_data();
    void refusesEmptyOrOutOfRangeSections();
    void failedOpenLeavesNothingToSave();
    void savesAtTheRateOfItsSamples();
    void refusesUnsupportedRates_data();
    void refusesUnsupportedRates();
    void keepsTheChosenBatchDurationAtAFileRate_data();
    void keepsTheChosenBatchDurationAtAFileRate();
    void handsBackTheRecordingKeptBeforeAnAnalysis();

    void playsAtTheFileRateAndRestoresIt_data();
    void playsAtTheFileRateAndRestoresIt();
    void stoppingAPlaybackRestoresTheRate();
    void failedPlaybackStartsNothing();
    void liveRecordingMeasuresTheGeneratorsValues();
    void recordsFromTheSimulatedProbeAt16Then32kHz();

private:
    std::string file(const QString& name) const { return dir.filePath(name).toStdString(); }
    double watchRecording(double seconds);
    void checkSavedSection(unsigned recorded, unsigned rate);

    QTemporaryDir dir;
    FakeMainWindow* window = nullptr;
    PelorianManager* manager = nullptr;
};

void TestManagerPipeline::initTestCase()
{
    qRegisterMetaType<doubleMap>("doubleMap");
    QVERIFY(dir.isValid());
    // The simulated probe registers its devices in the stand-in platform under this folder.
    qputenv("PELORIAN_PLATFORM_DIR", QFile::encodeName(dir.path()));
    qunsetenv("PELORIAN_REGISTRY_INI");
    qunsetenv("PELORIAN_AUDIO_BACKEND");
}

void TestManagerPipeline::init()
{
    window = new FakeMainWindow;
    manager = makeManager(*window);
    QVERIFY(manager->getOutputDevice() >= 0); // the silent output stands in for speakers
}

void TestManagerPipeline::cleanup()
{
    delete window;
    window = nullptr;
    manager = nullptr;
}

// ---------------------------------------------------------------- analysis

void TestManagerPipeline::measuresAFile_data()
{
    QTest::addColumn<SyntheticDoppler>("signal");
    SyntheticDoppler usb;
    QTest::newRow("usb_32kHz_140bpm") << usb;
    SyntheticDoppler bluetooth;
    bluetooth.sampleRate = 16000;
    bluetooth.heartRateBpm = 120.0;
    bluetooth.systolicHz = 1600.0;
    bluetooth.diastolicHz = 400.0;
    QTest::newRow("bluetooth_16kHz_120bpm") << bluetooth;
    SyntheticDoppler reversed;
    reversed.heartRateBpm = 150.0;
    reversed.systolicHz = 1800.0;
    reversed.diastolicHz = 900.0;
    reversed.reversed = true;
    QTest::newRow("channels_reversed_150bpm_high_diastole") << reversed;
}

void TestManagerPipeline::measuresAFile()
{
    QFETCH(SyntheticDoppler, signal);
    const std::string path = file(QString("doppler_%1.wav").arg(QTest::currentDataTag()));
    QVERIFY(signal.writeWav(path));
    QSignalSpy processed(manager, &PelorianManager::fileProcessed);
    QSignalSpy batches(manager, &PelorianManager::dataProcessed);

    const MeasurementResult result = manager->measureFile(path);
    QCOMPARE(processed.count(), 1);
    QCOMPARE(batches.count(), int(signal.seconds * 125));
    QCOMPARE(manager->isSwapped(), signal.reversed);
    QCOMPARE(window->swapRequests, signal.reversed ? 1 : 0);
    // The rate went to the file's and came back.
    QCOMPARE(manager->getSampleRate(), 32000u);
    QCOMPARE(manager->getBatchesPerSecond(), 125);

    const QString got = QString("RI %1 PI %2 S/D %3 HR %4")
                            .arg(result.ri)
                            .arg(result.pi)
                            .arg(result.sdRatio)
                            .arg(result.heartRate);
    const QString want = QString("RI %1 PI %2 S/D %3 HR %4")
                             .arg(signal.ri())
                             .arg(signal.pi())
                             .arg(signal.sdRatio())
                             .arg(signal.heartRateBpm);
    const QByteArray both = (got + " vs " + want).toLatin1();

    // The maximum-frequency edge reads about a quarter bin (30 Hz) high; the smoothing keeps
    // the rounded systolic peak. Hence RI within 0.03.
    QVERIFY2(std::fabs(result.heartRate - signal.heartRateBpm) < 1.5, both);
    QVERIFY2(std::fabs(result.ri - signal.ri()) < 0.03, both);
    QVERIFY2(std::fabs(result.sdRatio - signal.sdRatio()) / signal.sdRatio() < 0.08, both);
    QVERIFY2(std::fabs(result.pi - signal.pi()) / signal.pi() < 0.1, both);
    QCOMPARE(result.outcome, -1);

    // Markers alternate, lie in the analysed 4 s and two of them bound the chosen cycles.
    QVERIFY(result.markers.size() >= 13);
    int bounds = 0;
    for (std::size_t k = 0; k < result.markers.size(); ++k) {
        const ResultMarker& m = result.markers[k];
        QCOMPARE(m.kind, k % 2 == 0 ? 1 : -1);
        QVERIFY(m.time < 0.0 && m.time >= -4.0);
        bounds += m.flag ? 1 : 0;
    }
    QCOMPARE(bounds, 2);
}

void TestManagerPipeline::silenceHasNotEnoughPeaks()
{
    const std::string path = file("silence.wav");
    QVERIFY(writeConstantWav(path, 32000, 4.0, 0));
    try {
        manager->measureFile(path);
        QFAIL("silence was measured");
    } catch (const std::runtime_error& e) {
        QCOMPARE(QString(e.what()), QString("Not enough Peaks detected"));
    }
}

void TestManagerPipeline::measuresNoisyRecordings_data()
{
    QTest::addColumn<double>("snr");
    QTest::addColumn<bool>("reversed");
    QTest::addColumn<unsigned>("seed");
    for (const double snr : {9.0, 12.0})
        for (const bool reversed : {false, true})
            for (const unsigned seed : {1u, 2u})
                QTest::addRow("%gdB_%s_seed_%u", snr, reversed ? "reversed" : "forward", seed)
                    << snr << reversed << seed;
}

void TestManagerPipeline::measuresNoisyRecordings()
{
    // Noise read as the top of the spectrum pins RI near 1, and in the channel without flow
    // it can outweigh the flow in the automatic channel check.
    QFETCH(double, snr);
    QFETCH(bool, reversed);
    QFETCH(unsigned, seed);
    SyntheticDoppler signal;
    signal.noise = SyntheticDoppler::noiseForSnr(snr);
    signal.reversed = reversed;
    signal.seed = seed;
    const std::string path = file("noisy.wav");
    QVERIFY(signal.writeWav(path));
    const MeasurementResult result = manager->measureFile(path);
    const QByteArray got = QString("RI %1 HR %2").arg(result.ri).arg(result.heartRate).toLatin1();
    QCOMPARE(manager->isSwapped(), reversed);
    QVERIFY2(std::fabs(result.heartRate - signal.heartRateBpm) < 5.0, got);
    QVERIFY2(std::fabs(result.ri - signal.ri()) < 0.1, got);
    QVERIFY2(manager->getWindowQuality(0) < 2.0, got);
}

void TestManagerPipeline::measuresWithHandPlacedMarkers()
{
    SyntheticDoppler signal;
    const std::string path = file("markers.wav");
    QVERIFY(signal.writeWav(path));
    const MeasurementResult automatic = manager->measureFile(path);

    // The examiner's points: the detected extremes, one stray point between two of them that
    // the pattern check drops, and one below the zero line.
    std::vector<QPointF> markers;
    for (const ResultMarker& m : automatic.markers)
        markers.emplace_back(m.time, m.frequency);
    // The stray point sits just after a trough and a little above it, so it reads as a
    // second trough in a row, and the first of the two stays.
    const QPointF stray(automatic.markers[5].time + 0.05, automatic.markers[5].frequency + 40.0);
    markers.push_back(stray);
    markers.emplace_back(-1.0, -300.0);
    std::reverse(markers.begin(), markers.end());

    const MeasurementResult placed = manager->measureFileWithMarkers(path, markers);
    QCOMPARE(markers.size(), automatic.markers.size() + 1); // the point below zero is gone
    QVERIFY(std::is_sorted(markers.begin(), markers.end(),
                           [](const QPointF& a, const QPointF& b) { return a.x() < b.x(); }));
    QVERIFY2(std::fabs(placed.ri - automatic.ri) < 0.02,
             qPrintable(QString("%1 vs %2").arg(placed.ri).arg(automatic.ri)));
    QVERIFY(std::fabs(placed.heartRate - automatic.heartRate) < 3.0);
    const auto rejected = std::count_if(placed.markers.begin(), placed.markers.end(),
                                        [](const ResultMarker& m) { return m.kind == 0; });
    QCOMPARE(rejected, 1L);
    const ResultMarker& last = placed.markers.back();
    QCOMPARE(last.kind, 0);
    QVERIFY(std::fabs(last.time - stray.x()) <= 0.008);
}

void TestManagerPipeline::markersAtOrBelowZeroGiveAnEmptyResult()
{
    SyntheticDoppler signal;
    const std::string path = file("markers_below.wav");
    QVERIFY(signal.writeWav(path));
    std::vector<QPointF> markers{{-3.0, 0.0}, {-2.5, -100.0}, {-2.0, -5.0}};
    const MeasurementResult result = manager->measureFileWithMarkers(path, markers);
    QVERIFY(markers.empty());
    QCOMPARE(result.ri, 0.0f);
    QCOMPARE(result.heartRate, 0.0f);
    QCOMPARE(result.outcome, -1);
    QVERIFY(result.markers.empty());
    QCOMPARE(manager->computeResultFromMarkers(0.8f, 0.2f).ri, 0.75f);
    QCOMPARE(manager->computeResultFromMarkers(0.8f, 0.2f).sdRatio, 4.0f);
}

void TestManagerPipeline::qualityOfTheAnalysedFile()
{
    QCOMPARE(manager->getLatestQuality(), 0.0);
    QCOMPARE(manager->findBestWindow(0), -1.0f);
    QCOMPARE(manager->findBestWindow(10), 0.0f); // no quality yet: every mean is 0
    SyntheticDoppler signal;
    signal.seconds = 6.0;
    const std::string path = file("quality.wav");
    QVERIFY(signal.writeWav(path));
    QVERIFY(manager->processFile(path));
    // One value per 202 batches once the envelope is long enough: at least three in 750.
    const double latest = manager->getLatestQuality();
    QVERIFY2(latest > 0.0 && latest < 50.0, qPrintable(QString::number(latest)));
    const float best = manager->findBestWindow(100);
    QVERIFY(best >= 0.0f && best < 100.0f);
    QVERIFY(manager->getWindowQuality(int(best)) <= manager->getWindowQuality(0));
}

void TestManagerPipeline::qualityWindowsOverTheRing_data()
{
    // One quality value per 202 batches, the first at batch 204 of a fresh manager.
    QTest::addColumn<double>("seconds");
    QTest::addColumn<int>("values");
    QTest::newRow("one_value") << 2.0 << 1;
    QTest::newRow("two_values") << 3.5 << 2;
    QTest::newRow("three_values") << 5.2 << 3;
}

void TestManagerPipeline::qualityWindowsOverTheRing()
{
    QFETCH(double, seconds);
    QFETCH(int, values);
    SyntheticDoppler signal;
    signal.seconds = seconds;
    const std::string path = file(QString("quality_%1.wav").arg(values));
    QVERIFY(signal.writeWav(path));
    QVERIFY(manager->processFile(path));
    const double latest = manager->getLatestQuality();
    const double first = manager->getWindowQuality(0);
    if (values == 1) {
        QCOMPARE(latest, 0.0); // a single value is not reported yet
        QVERIFY(first > 0.0);  // but the window averages it
        return;
    }
    QVERIFY(latest > 0.0 && first > 0.0);
    if (values == 3) {
        // The file rings keep the newest 500 of 650 batches: window 0 starts 150 batches into
        // the file, and a window of four seconds (2.5 values) from there reaches past the
        // newest value, so it averages all three. A window 150 batches before the rings
        // starts at the file's first batch and takes the first two values.
        const double start = manager->getWindowQuality(-150);
        QVERIFY(std::fabs(3.0 * first - (2.0 * start + latest)) < 1e-6 * first);
        QCOMPARE(manager->getWindowQuality(-50), start);
        // Past the newest value's start only the newest is left.
        QCOMPARE(manager->getWindowQuality(400), latest);
        try {
            manager->getWindowQuality(-400);
            QFAIL("a window before the ring was answered");
        } catch (const std::runtime_error& e) {
            QCOMPARE(QString(e.what()), QString("Offset causes out of bounds access"));
        }
    }
}

void TestManagerPipeline::qualityReadsAlikeInBothChannelOrders_data()
{
    QTest::addColumn<bool>("reversed");
    QTest::addColumn<bool>("flagSet");
    // The automatic check swaps after the last batch; the quality is taken batch by batch.
    QTest::newRow("channels_reversed") << true << false;
    // A saved recording (forward channel first) reopened while the swap flag is still set.
    QTest::newRow("saved_file_reopened_swapped") << false << true;
}

void TestManagerPipeline::qualityReadsAlikeInBothChannelOrders()
{
    QFETCH(bool, reversed);
    QFETCH(bool, flagSet);
    SyntheticDoppler signal;
    signal.seconds = 4.0;
    const std::string forwardPath = file("order_forward.wav");
    QVERIFY(signal.writeWav(forwardPath));
    manager->measureFile(forwardPath);
    const double forward = manager->getWindowQuality(0);
    const double forwardLatest = manager->getLatestQuality();

    signal.reversed = reversed;
    const std::string path = file("order_other.wav");
    QVERIFY(signal.writeWav(path));
    if (flagSet)
        manager->swapChannels();
    const MeasurementResult result = manager->measureFile(path);
    QCOMPARE(manager->isSwapped(), reversed);
    const double quality = manager->getWindowQuality(0);
    const QByteArray both = QString("%1 vs %2 forward").arg(quality).arg(forward).toLatin1();
    QVERIFY2(forward < 2.0 && quality < 2.0, both);
    QVERIFY2(std::fabs(quality - forward) < 0.25 * forward, both);
    QVERIFY(std::fabs(manager->getLatestQuality() - forwardLatest) < 0.25 * forwardLatest);
    QVERIFY(std::fabs(result.ri - signal.ri()) < 0.03);
}

void TestManagerPipeline::qualityDescribesTheAnalysedStretch_data()
{
    // Eight seconds, of which the file rings (and the measurement) keep the last four.
    QTest::addColumn<bool>("noisyStart");
    QTest::addColumn<bool>("noisyEnd");
    QTest::addColumn<bool>("good");
    QTest::newRow("flow_throughout") << false << false << true;
    QTest::newRow("noise_then_flow") << true << false << true;
    QTest::newRow("flow_then_noise") << false << true << false;
}

void TestManagerPipeline::qualityDescribesTheAnalysedStretch()
{
    QFETCH(bool, noisyStart);
    QFETCH(bool, noisyEnd);
    QFETCH(bool, good);
    SyntheticDoppler flow;
    flow.seconds = 4.0;
    auto half = [&](bool noisy, unsigned seed) {
        flow.seed = seed;
        return noisy ? noiseOnly(4.0, seed) : flow.generate();
    };
    std::vector<std::vector<int16_t>> channels = half(noisyStart, 1);
    append(channels, half(noisyEnd, 2));
    const std::string path = file("halves.wav");
    QVERIFY(AudioFile::writeWav(path, channels, 32000, "", "", ""));
    QVERIFY(manager->processFile(path));
    const double quality = manager->getWindowQuality(0);
    QVERIFY2((quality < 2.0) == good, qPrintable(QString::number(quality)));
    if (good) {
        const MeasurementResult result = manager->measureFile(path);
        QVERIFY(std::fabs(result.ri - flow.ri()) < 0.03);
        QCOMPARE(manager->getWindowQuality(0), quality);
    }
}

void TestManagerPipeline::refusesMarkersOutsideTheRecording_data()
{
    QTest::addColumn<QPointF>("stray");
    QTest::newRow("time_not_a_number") << QPointF(std::nan(""), 1000.0);
    QTest::newRow("time_beyond_int_batches") << QPointF(-1e8, 1000.0);
    QTest::newRow("frequency_beyond_float") << QPointF(-1.0, 1e300);
}

void TestManagerPipeline::refusesMarkersOutsideTheRecording()
{
    QFETCH(QPointF, stray);
    SyntheticDoppler signal;
    const std::string path = file("stray_marker.wav");
    QVERIFY(signal.writeWav(path));
    std::vector<QPointF> markers{{-3.0, 2000.0}, {-2.8, 600.0}, {-2.6, 2000.0}, stray};
    try {
        manager->measureFileWithMarkers(path, markers);
        QFAIL("a marker outside the recording was converted");
    } catch (const std::runtime_error& e) {
        QCOMPARE(QString(e.what()), QString("Marker outside the recording"));
    }
}

// ---------------------------------------------------------------- saving

void TestManagerPipeline::savesTheSectionBitExact_data()
{
    QTest::addColumn<unsigned>("offset");
    QTest::addColumn<unsigned>("count");
    QTest::addColumn<bool>("swap");
    QTest::addColumn<unsigned>("written");
    // The raw-sample rings keep every batch of the 625 in the file (up to 60 s).
    QTest::newRow("newest_4s") << 125u << 500u << false << 500u;
    QTest::newRow("swapped_channels") << 125u << 500u << true << 500u;
    QTest::newRow("count_beyond_the_end") << 100u << 1000u << false << 525u;
    QTest::newRow("first_batch") << 0u << 1u << false << 1u;
    QTest::newRow("last_batch") << 624u << 1u << false << 1u;
}

void TestManagerPipeline::savesTheSectionBitExact()
{
    QFETCH(unsigned, offset);
    QFETCH(unsigned, count);
    QFETCH(bool, swap);
    QFETCH(unsigned, written);
    SyntheticDoppler signal;
    const std::string source = file("source.wav");
    QVERIFY(signal.writeWav(source));
    const auto original = signal.generate();
    QVERIFY(manager->processFile(source));
    if (swap)
        manager->swapChannels();

    const std::string saved = file("saved.wav");
    QVERIFY(manager->saveRecording(saved, offset, count, patient()));
    int rate = 0;
    const auto back = readAll(saved, &rate);
    QCOMPARE(rate, 32000);
    QCOMPARE(back[0].size(), std::size_t(written) * 256);
    const std::size_t start = std::size_t(offset) * 256;
    const auto& forward = original[swap ? 1 : 0];
    const auto& other = original[swap ? 0 : 1];
    QVERIFY(std::equal(back[0].begin(), back[0].end(), forward.begin() + std::ptrdiff_t(start)));
    QVERIFY(std::equal(back[1].begin(), back[1].end(), other.begin() + std::ptrdiff_t(start)));

    QCOMPARE(infoString(saved, SF_STR_TITLE), QString("Doppler Probe signal"));
    QCOMPARE(infoString(saved, SF_STR_ARTIST), QString("Nomvula Dlamini-Sørensen"));
    QCOMPARE(infoString(saved, SF_STR_DATE), QString("29/02/1996"));
    QCOMPARE(infoString(saved, SF_STR_ALBUM), QString("P0007"));
    QCOMPARE(infoString(saved, SF_STR_TRACKNUMBER), QString::fromStdString(saved));

    // The saved section re-opens and measures like the recording it came from.
    if (written == 500 && !swap) {
        const MeasurementResult fromSource = manager->measureFile(source);
        const MeasurementResult fromSaved = manager->measureFile(saved);
        QVERIFY(std::fabs(fromSaved.ri - fromSource.ri) < 0.03);
        QVERIFY(std::fabs(fromSaved.heartRate - fromSource.heartRate) < 2.0);
    }
}

void TestManagerPipeline::refusesEmptyOrOutOfRangeSections_data()
{
    QTest::addColumn<bool>("analyseFirst");
    QTest::addColumn<unsigned>("offset");
    QTest::addColumn<unsigned>("count");
    QTest::newRow("nothing_recorded") << false << 0u << 500u;
    QTest::newRow("zero_batches") << true << 0u << 0u;
    QTest::newRow("offset_at_the_end") << true << 625u << 10u;
    QTest::newRow("offset_far_beyond") << true << 4000000000u << 10u;
}

void TestManagerPipeline::refusesEmptyOrOutOfRangeSections()
{
    QFETCH(bool, analyseFirst);
    QFETCH(unsigned, offset);
    QFETCH(unsigned, count);
    if (analyseFirst) {
        SyntheticDoppler signal;
        const std::string source = file("section_source.wav");
        QVERIFY(signal.writeWav(source));
        QVERIFY(manager->processFile(source));
    }
    const std::string saved = file(QString("refused_%1.wav").arg(QTest::currentDataTag()));
    QVERIFY(!manager->saveRecording(saved, offset, count, patient()));
    QVERIFY(!QFile::exists(QString::fromStdString(saved)));
}

void TestManagerPipeline::failedOpenLeavesNothingToSave()
{
    SyntheticDoppler signal;
    const std::string source = file("first_patient.wav");
    QVERIFY(signal.writeWav(source));
    QVERIFY(manager->processFile(source));
    QVERIFY(!manager->processFile(file("missing.wav")));
    QVERIFY(manager->getFileEnvelopes()[0].empty());
    QVERIFY(!manager->saveRecording(file("second_patient.wav"), 0, 500, patient()));
    QCOMPARE(manager->measureFile(file("missing.wav")).ri, 0.0f);
}

void TestManagerPipeline::savesAtTheRateOfItsSamples()
{
    // A 32 kHz file measured while the manager runs at 16 kHz (the Bluetooth probe), then
    // saved, as the import of first-version recordings does: the section keeps its rate.
    manager->probeController()->setSamplingFrequency(16);
    QCOMPARE(manager->getSampleRate(), 16000u);
    SyntheticDoppler signal;
    signal.seconds = 4.0;
    const std::string source = file("usb_rate.wav");
    QVERIFY(signal.writeWav(source));
    const MeasurementResult measured = manager->measureFile(source);
    QCOMPARE(manager->getSampleRate(), 16000u);

    const std::string saved = file("usb_rate_saved.wav");
    QVERIFY(manager->saveRecording(saved, 0, 500, patient()));
    int rate = 0;
    const auto frames = readAll(saved, &rate);
    QCOMPARE(rate, 32000);
    QCOMPARE(frames[0].size(), std::size_t(500 * 256));
    const MeasurementResult again = manager->measureFile(saved);
    QVERIFY2(std::fabs(again.heartRate - measured.heartRate) < 1.5,
             qPrintable(QString("%1 vs %2").arg(again.heartRate).arg(measured.heartRate)));
}

void TestManagerPipeline::keepsTheChosenBatchDurationAtAFileRate_data()
{
    QTest::addColumn<int>("batch");
    QTest::addColumn<int>("fileRate");
    QTest::addColumn<int>("fileBatch");
    QTest::newRow("1024_usb_file") << 1024 << 32000 << 1024;
    QTest::newRow("1024_bluetooth_file") << 1024 << 16000 << 512;
    QTest::newRow("128_usb_file") << 128 << 32000 << 128;
    // Half of 64 is below what the processing takes: the smallest batch instead.
    QTest::newRow("64_bluetooth_file") << 64 << 16000 << 64;
}

void TestManagerPipeline::keepsTheChosenBatchDurationAtAFileRate()
{
    QFETCH(int, batch);
    QFETCH(int, fileRate);
    QFETCH(int, fileBatch);
    manager->changeBatchSize(batch);
    SyntheticDoppler signal;
    signal.sampleRate = fileRate;
    signal.seconds = 6.0;
    const std::string path = file(QString("six_seconds_%1.wav").arg(QTest::currentDataTag()));
    QVERIFY(signal.writeWav(path));
    QVERIFY(manager->processFile(path));

    // The file was analysed in batches of the same duration, and its rings hold the newest
    // 4 s of it; the rate and batch the examiner chose are back afterwards.
    const auto kept = unsigned(std::ceil(4.0 * fileRate / fileBatch));
    QCOMPARE(unsigned(manager->getFileEnvelopes()[0].size()), kept);
    QCOMPARE(unsigned(manager->getFilePowerMaps()[1].size()), kept);
    QCOMPARE(manager->getSampleRate(), 32000u);
    QCOMPARE(manager->getBatchesPerSecond(), 32000 / batch);
    // A rate change of the probe link keeps it too.
    QVERIFY(manager->probeController()->setSamplingFrequency(16));
    QCOMPARE(manager->getBatchesPerSecond(), 16000 / std::max(64, batch / 2));
    QVERIFY(manager->probeController()->setSamplingFrequency(32));
    QCOMPARE(manager->getBatchesPerSecond(), 32000 / batch);
}

void TestManagerPipeline::handsBackTheRecordingKeptBeforeAnAnalysis()
{
    SyntheticDoppler first;
    const std::string recording = file("kept_recording.wav");
    QVERIFY(first.writeWav(recording));
    QVERIFY(manager->processFile(recording));
    const double quality = manager->getWindowQuality(0);
    QVERIFY(!manager->restoreRecording());

    QVERIFY(!manager->isSwapped());
    manager->keepRecording();
    SyntheticDoppler other;
    other.seconds = 3.0;
    other.heartRateBpm = 100.0;
    other.noise = SyntheticDoppler::noiseForSnr(0.0);
    const std::string section = file("other_section.wav");
    QVERIFY(other.writeWav(section));
    QVERIFY(manager->processFile(section));
    // The channel order is the owner's to put back (the window swaps its plots with it).
    if (manager->isSwapped())
        manager->swapChannels();
    QVERIFY(manager->restoreRecording());

    // What a save takes and what the window reads of the quality are the recording's again.
    QCOMPARE(manager->getWindowQuality(0), quality);
    const std::string saved = file("kept_saved.wav");
    QVERIFY(manager->saveRecording(saved, 0, 625, patient()));
    const auto back = readAll(saved);
    const auto original = first.generate();
    QCOMPARE(back[0].size(), original[0].size());
    QVERIFY(back[0] == original[0] && back[1] == original[1]);
    QVERIFY(!manager->restoreRecording());
}

void TestManagerPipeline::refusesUnsupportedRates_data()
{
    QTest::addColumn<int>("rate");
    QTest::newRow("500Hz") << 500;
    QTest::newRow("11025Hz") << 11025;
    QTest::newRow("44100Hz") << 44100;
    QTest::newRow("odd_kHz_17000") << 17000;
    QTest::newRow("above_96kHz") << 98000;
}

void TestManagerPipeline::refusesUnsupportedRates()
{
    QFETCH(int, rate);
    const std::string path = file(QString("rate_%1.wav").arg(rate));
    QVERIFY(writeConstantWav(path, rate, 0.5, 100));
    QSignalSpy stopped(manager, &PelorianManager::stoppedPlayingAndRecording);
    QSignalSpy started(manager, &PelorianManager::startedPlaying);
    QSignalSpy batches(manager, &PelorianManager::dataProcessed);
    const int linkRate = manager->probeController()->getSamplingFrequency();

    QVERIFY(!manager->processFile(path));
    manager->play(path);
    QCOMPARE(manager->measureFile(path).heartRate, 0.0f);
    QVERIFY(!manager->isPlaying());
    QCOMPARE(stopped.count(), 0);
    QCOMPARE(started.count(), 0);
    QCOMPARE(batches.count(), 0);
    QCOMPARE(window->rateAnswers, 0);
    QCOMPARE(manager->getSampleRate(), 32000u);
    QCOMPARE(manager->probeController()->getSamplingFrequency(), linkRate);
}

// ---------------------------------------------------------------- playback

void TestManagerPipeline::playsAtTheFileRateAndRestoresIt_data()
{
    QTest::addColumn<int>("rate");
    QTest::newRow("bluetooth_file_16kHz") << 16000;
    QTest::newRow("usb_file_at_the_same_rate") << 32000;
}

void TestManagerPipeline::playsAtTheFileRateAndRestoresIt()
{
    QFETCH(int, rate);
    SyntheticDoppler signal;
    signal.sampleRate = rate;
    signal.seconds = 0.5;
    const std::string path = file(QString("play%1.wav").arg(rate));
    QVERIFY(signal.writeWav(path));
    QSignalSpy started(manager, &PelorianManager::startedPlaying);
    QSignalSpy stopped(manager, &PelorianManager::stoppedPlayingAndRecording);
    BatchSignals played(manager);

    manager->play(path);
    QCOMPARE(started.count(), 1);
    QVERIFY(manager->isPlaying());
    QCOMPARE(manager->getSampleRate(), unsigned(rate));
    QCOMPARE(manager->getBatchesPerSecond(), 125);
    const int stopsBeforeTheEnd = stopped.count();
    QTRY_COMPARE_WITH_TIMEOUT(played.ended, 1, 3000);
    // The manager stops, and the rate comes back, through the GUI thread once the file ended.
    QTRY_VERIFY(!manager->isPlaying());
    QVERIFY(stopped.count() > stopsBeforeTheEnd);
    QCOMPARE(manager->getSampleRate(), 32000u);
    QCOMPARE(manager->getBatchesPerSecond(), 125);
    QCOMPARE(manager->probeController()->getSamplingFrequency(), 32);
    QCOMPARE(played.batches, 63); // 62.5 batches, the last padded with zeros
    QCOMPARE(played.progress, 1.0f);
    QCOMPARE(manager->getFileEnvelopes()[0].size(), std::size_t(63));
}

void TestManagerPipeline::stoppingAPlaybackRestoresTheRate()
{
    SyntheticDoppler signal;
    signal.sampleRate = 16000;
    signal.seconds = 3.0;
    const std::string path = file("play_long16k.wav");
    QVERIFY(signal.writeWav(path));
    BatchSignals played(manager);
    manager->play(path);
    QVERIFY(manager->isPlaying());
    QTRY_VERIFY(played.batches >= 5);
    manager->stop();
    QVERIFY(!manager->isPlaying());
    QCOMPARE(manager->getSampleRate(), 32000u);
    QCOMPARE(manager->probeController()->getSamplingFrequency(), 32);
    // A second playback replaces the first file and also ends at the manager's own rate.
    manager->play(path);
    QCOMPARE(manager->getSampleRate(), 16000u);
    manager->play(file("play16k_missing.wav"));
    QVERIFY(manager->isPlaying()); // a file that does not open changes nothing
    manager->stop();
    QCOMPARE(manager->getSampleRate(), 32000u);
}

void TestManagerPipeline::failedPlaybackStartsNothing()
{
    SyntheticDoppler signal;
    signal.sampleRate = 16000;
    signal.seconds = 0.5;
    const std::string path = file("play_nowhere.wav");
    QVERIFY(signal.writeWav(path));
    manager->setOutputDevice(-1);
    QSignalSpy started(manager, &PelorianManager::startedPlaying);
    manager->play(path);
    QCOMPARE(started.count(), 0);
    QVERIFY(!manager->isPlaying());
    QCOMPARE(manager->getSampleRate(), 32000u);
}

// ---------------------------------------------------------------- live recording

// Reads what the main window reads during a recording, in the GUI thread, while the audio
// threads run; answers the highest signal quality seen.
double TestManagerPipeline::watchRecording(double seconds)
{
    QElapsedTimer clock;
    clock.start();
    double quality = 0.0;
    while (clock.elapsed() < seconds * 1000) {
        quality = std::max(quality, manager->getLatestQuality());
        if (manager->getWindowQuality(0) < 0.0 || !manager->isRecording())
            return -1.0;
        QTest::qWait(5);
    }
    return quality;
}

// Saves the newest 500 batches, re-opens the file, and checks that its analysis sees the
// same envelope the live recording gave (after the smoothing's few batches of warm-up).
void TestManagerPipeline::checkSavedSection(unsigned recorded, unsigned rate)
{
    constexpr unsigned section = 360;
    const auto live = manager->getRecordedEnvelopes(recorded - section, section);
    const bool swapped = manager->isSwapped();
    const std::string saved = file(QString("live_%1.wav").arg(rate));
    QVERIFY(manager->saveRecording(saved, recorded - section, section, patient()));
    int savedRate = 0;
    QCOMPARE(readAll(saved, &savedRate)[0].size(), std::size_t(section) * (rate / 125));
    QCOMPARE(savedRate, int(rate));
    QVERIFY(manager->processFile(saved));
    // Channel 1 of the file is the forward channel at the time of saving, so the file's
    // first direction is the live forward one: the same batches, unless the channels were
    // swapped (the directions are then formed the other way round, equal in spectrum only).
    const std::vector<float>& forward = live[swapped ? 1 : 0];
    const std::vector<float> again = manager->getFileEnvelopes()[0];
    QCOMPARE(again.size(), forward.size());
    double apart = 0.0;
    double level = 0.0;
    for (std::size_t k = 20; k < forward.size(); ++k) {
        apart += std::fabs(again[k] - forward[k]);
        level += forward[k];
    }
    QVERIFY2(apart / level < (swapped ? 0.02 : 1e-4),
             qPrintable(QString("%1 Hz apart on average").arg(apart / (section - 20))));
}

void TestManagerPipeline::liveRecordingMeasuresTheGeneratorsValues()
{
    // A probe stand-in thread hands blocks in at the probe's pace, as the probe's stream
    // callback does, while the silent output takes one batch every 8 ms.
    SyntheticDoppler signal;
    signal.seconds = 4.4;
    const auto channels = signal.generate();
    BatchSignals live(manager);
    QVERIFY(manager->startOutputStream(true));
    std::atomic<bool> done{false};
    std::thread probe([&] {
        auto next = std::chrono::steady_clock::now();
        std::vector<int16_t> i(256), q(256);
        for (std::size_t start = 0; start + 256 <= channels[0].size(); start += 256) {
            std::copy_n(channels[0].begin() + std::ptrdiff_t(start), 256, i.begin());
            std::copy_n(channels[1].begin() + std::ptrdiff_t(start), 256, q.begin());
            PelorianManager::inputCallback(i, q, manager);
            next += std::chrono::milliseconds(8);
            std::this_thread::sleep_until(next);
        }
        done = true;
    });
    const double quality = watchRecording(signal.seconds - 0.2);
    probe.join();
    QTest::qWait(50);
    manager->stop();
    QTest::qWait(20);
    QVERIFY(quality > 0.0);
    const unsigned recorded = unsigned(manager->getRecordedEnvelopes(0, 100000)[0].size());
    QVERIFY2(recorded >= 505 && recorded <= 550, qPrintable(QString::number(recorded)));
    QCOMPARE(live.lastLength, recorded);

    const MeasurementResult measured = manager->measure(int(recorded) - 500, 4.0);
    QVERIFY2(std::fabs(measured.ri - signal.ri()) < 0.03, qPrintable(QString::number(measured.ri)));
    QVERIFY2(std::fabs(measured.heartRate - signal.heartRateBpm) < 1.5,
             qPrintable(QString::number(measured.heartRate)));
    const std::string saved = file("live_generator.wav");
    QVERIFY(manager->saveRecording(saved, recorded - 500, 500, patient()));
    const MeasurementResult again = manager->measureFile(saved);
    QVERIFY2(std::fabs(again.ri - measured.ri) < 0.01,
             qPrintable(QString("file RI %1, live RI %2").arg(again.ri).arg(measured.ri)));
    QVERIFY(std::fabs(again.heartRate - measured.heartRate) < 1.0);
}

void TestManagerPipeline::recordsFromTheSimulatedProbeAt16Then32kHz()
{
    // Bluetooth first: 16 kHz, blocks of 128 read from the serial link in the GUI thread.
    ProbeSimulator::Options options;
    options.mode = ProbeSimulator::Mode::BT;
    options.signal.sampleRateHz = 16000.0;
    auto bluetooth = std::make_unique<ProbeSimulator>(options);
    QVERIFY(bluetooth->plug());
    Probe* probe = manager->probe();
    probe->changeMode(OperationMode::BT);
    QCOMPARE(manager->getSampleRate(), 16000u);
    const QList<BluetoothDeviceInfo> paired = listPairedBluetoothDevices(QString());
    QVERIFY(!paired.isEmpty());
    SettingsDialog::Settings port;
    port.name = QStringLiteral("COM%1").arg(paired.first().comPort);
    port.baudRate = 460800;
    port.audioDeviceIndex = -1;
    QVERIFY(QMetaObject::invokeMethod(probe, "connectToBTport",
                                      Q_ARG(SettingsDialog::Settings, port)));
    QVERIFY(probe->isConnected());

    QSignalSpy started(manager, &PelorianManager::startedRecording);
    QVERIFY(manager->startRecording());
    QCOMPARE(started.count(), 1);
    QVERIFY(watchRecording(3.5) > 0.0);
    manager->stop();
    unsigned recorded = unsigned(manager->getRecordedEnvelopes(0, 100000)[0].size());
    // The output keeps pace with the probe: close to 125 batches a second.
    QVERIFY2(recorded >= 380 && recorded <= 450, qPrintable(QString::number(recorded)));
    checkSavedSection(recorded, 16000);
    probe->closeConnection();
    bluetooth->unplug();
    bluetooth.reset();

    // Then the USB probe: the rate follows the mode, 32 kHz and blocks of 256.
    options.mode = ProbeSimulator::Mode::USB;
    options.signal.sampleRateHz = 32000.0;
    auto usb = std::make_unique<ProbeSimulator>(options);
    QVERIFY(usb->plug());
    probe->changeMode(OperationMode::USB);
    QCOMPARE(probe->initialiseProbeAuto(), 1);
    QVERIFY(manager->startRecording());
    QCOMPARE(manager->getSampleRate(), 32000u);
    watchRecording(0.5);
    // A second start empties the live rings and restarts both streams.
    QVERIFY(manager->startRecording());
    QCOMPARE(started.count(), 3);
    QVERIFY(watchRecording(3.5) > 0.0);
    manager->stop();
    recorded = unsigned(manager->getRecordedEnvelopes(0, 100000)[0].size());
    QVERIFY2(recorded >= 380 && recorded <= 450, qPrintable(QString::number(recorded)));
    checkSavedSection(recorded, 32000);
    probe->closeConnection();
}

QTEST_MAIN(TestManagerPipeline)
#include "tst_managerpipeline.moc"
