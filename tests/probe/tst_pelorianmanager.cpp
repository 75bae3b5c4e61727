// The audio manager's device rules, rate and batch-size slots, and its per-batch loop, driven
// through a scripted back end whose output callback the test calls by hand.
#include "tools/allocationcounter/allocationcounter.h"
#include "tests/probe/managertestsupport.h"
#include "probe/pelorianmanager.h"
#include "probe/probecomms.h"
#include "platform/audio/silentoutput.h"
#include "tools/probesim/dopplersignal.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <functional>
#include <optional>

using Devices = std::vector<ScriptedAudioBackend::Device>;
using Floats = std::vector<float>;
using Peaks = std::vector<std::pair<float, float>>;
// The three aliases are declared as metatypes so that QTest::addColumn can carry them as
// data-table columns.
Q_DECLARE_METATYPE(Devices)
Q_DECLARE_METATYPE(Floats)
Q_DECLARE_METATYPE(Peaks)

namespace {

// Holds every message logged while a test runs. init clears it, and tests check the log text
// against it.
QStringList capturedMessages;
QtMessageHandler previousHandler = nullptr;

// Records the text and then hands the message on to the handler that was installed before, so
// normal logging goes on during the tests.
void captureMessage(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    capturedMessages << message;
    previousHandler(type, context, message);
}

// Builds a scripted device entry that defaults to two outputs and no inputs on the test's host
// API. Only a null api picks that default; any other string, empty or not, is used as given. The
// brace order is name, API, inputs, outputs.
ScriptedAudioBackend::Device device(const QString& name, int outputs = 2, int inputs = 0,
                                    QString api = QString())
{
    return {name, api.isNull() ? audioHostApiName() : api, inputs, outputs};
}

// Returns n samples of a sine that starts at sample index `start`. For example, cyclesPerSample
// 0.05 repeats every 20 samples, which is 1600 Hz at 32 kHz. The amplitude must fit int16, because
// the cast truncates.
std::vector<int16_t> tone(unsigned n, double amplitude, double cyclesPerSample, unsigned start)
{
    std::vector<int16_t> samples(n);
    for (unsigned k = 0; k < n; ++k)
        samples[k] = int16_t(amplitude * std::sin(2.0 * M_PI * cyclesPerSample * (start + k)));
    return samples;
}

} // namespace

// Each private slot runs between init and cleanup. Tests that touch the manager first call
// useBackend, which sets the three fixture pointers.
class TestPelorianManager : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void choosesTheSpeakerOutput_data();
    void choosesTheSpeakerOutput();
    void listsDevicesForTheOptions_data();
    void listsDevicesForTheOptions();
    void refusesAMissingOutputDevice();
    void retriesAnIncompatibleFormatOnce();
    void playsTheTestToneOnlyOnADevice();

    void changeBatchSize_data();
    void changeBatchSize();
    void takesTheProbeLinkRate();
    void staysIdleWithoutAProbe();

    void dropsUnequalBlocks();
    void trimsAnOverfullQueue_data();
    void trimsAnOverfullQueue();
    void muteSilencesTheOutputOnly();
    void singleChannelLeavesTheFirstAsItCame_data();
    void singleChannelLeavesTheFirstAsItCame();
    void reportsAMissingChannelOnce_data();
    void reportsAMissingChannelOnce();
    void measuresWhatWasRecorded();
    void goesToTheBestWindowOfALongRecording();
    void measuresAlikeAtEveryBatchSize_data();
    void measuresAlikeAtEveryBatchSize();
    void liveBatchesAllocateOnlyPowerMapNodes();

    void signalQuality_data();
    void signalQuality();
    void spectrumToPowerMap_data();
    void spectrumToPowerMap();
    void smoothingStartsFromTheFirstValue();
    void notchChains_data();
    void notchChains();

private:
    void useBackend(const Devices& devices);
    float* pump();
    /// Hands `batches` batches of 256 frames to the manager as the probe does and pumps the
    /// output stream once for each; the channels are read round and round.
    void record(const std::vector<std::vector<int16_t>>& channels, std::size_t batches);

    // Set by useBackend. cleanup deletes only the window and sets the other two pointers to null.
    FakeMainWindow* window = nullptr;
    PelorianManager* manager = nullptr;
    // Points at the backend after AudioSystem has taken it, so tests can script answers and pump
    // the output callback.
    ScriptedAudioBackend* backend = nullptr;
    // An interleaved stereo buffer of 256 frames; the left sample of frame k is at index 2k.
    std::vector<float> output;
};

// Registered once so that QSignalSpy can store dataProcessed's map argument and qvariant_cast can
// read it back.
void TestPelorianManager::initTestCase()
{
    qRegisterMetaType<doubleMap>("doubleMap");
}

// Installed fresh for each test; the handler it replaces is kept for forwarding and for cleanup to
// restore.
void TestPelorianManager::init()
{
    capturedMessages.clear();
    previousHandler = qInstallMessageHandler(captureMessage);
}

// Resets the process-wide backend and restores the message handler, so the next test starts from
// no backend and unhooked logging.
void TestPelorianManager::cleanup()
{
    delete window;
    window = nullptr;
    manager = nullptr;
    backend = nullptr;
    AudioSystem::setBackendForTesting(nullptr);
    qInstallMessageHandler(previousHandler);
}

// The backend must be installed before makeManager, because the manager has already chosen its
// output device when the test first asks (see choosesTheSpeakerOutput).
void TestPelorianManager::useBackend(const Devices& devices)
{
    auto scripted = std::make_unique<ScriptedAudioBackend>(devices);
    backend = scripted.get();
    AudioSystem::setBackendForTesting(std::move(scripted));
    window = new FakeMainWindow;
    manager = makeManager(*window);
}

// Pumps exactly one 256-frame stereo callback through the scripted backend.
float* TestPelorianManager::pump()
{
    // Filled with a value the callback never writes, so that every sample it leaves shows.
    output.assign(2 * 256, -2.0f);
    backend->pump(output.data(), 256);
    return output.data();
}

// `loop` is the number of whole 256-sample blocks in channel 0; for example, 64000 samples give
// 250, so batch 250 starts again at sample 0. Channel 0 needs at least 256 samples, and channel 1
// must be as long as channel 0.
void TestPelorianManager::record(const std::vector<std::vector<int16_t>>& channels,
                                 std::size_t batches)
{
    const std::size_t loop = channels[0].size() / 256;
    std::vector<int16_t> i(256), q(256);
    for (std::size_t b = 0; b < batches; ++b) {
        const auto start = std::ptrdiff_t(b % loop * 256);
        std::copy_n(channels[0].begin() + start, 256, i.begin());
        std::copy_n(channels[1].begin() + start, 256, q.begin());
        PelorianManager::inputCallback(i, q, manager);
        pump();
    }
}

// ---------------------------------------------------------------- devices

void TestPelorianManager::choosesTheSpeakerOutput_data()
{
    // `chosen` is the expected device index, or -1 for none, and `answer` is what
    // initialiseAudioOutput must return. Speaker-like names match in any case, while "USB Audio"
    // names, eight-channel devices and other host APIs are passed over. The silent output is taken
    // only when no speaker is found.
    QTest::addColumn<Devices>("devices");
    QTest::addColumn<int>("chosen");
    QTest::addColumn<bool>("answer");
    // Any host API other than audioHostApiName(); the rows expect a device on it never to be
    // chosen.
    const QString other = QStringLiteral("Windows DirectSound");
    QTest::newRow("speakers_after_the_probe_input")
        << Devices{device("Line In (Pelorian)", 0, 2), device("Speakers (Realtek Audio)")} << 1 << true;
    QTest::newRow("headphones_in_capitals")
        << Devices{device("HEADPHONES (Jack)")} << 0 << true;
    QTest::newRow("codec_speaker_never_taken")
        << Devices{device("Speakers (USB Audio CODEC)"), device("Headset Earphone")} << 1 << true;
    QTest::newRow("usb_audio_any_case_excluded")
        << Devices{device("Speaker (usb audio)"), device("Speakers 2")} << 1 << true;
    QTest::newRow("eight_channels_not_taken")
        << Devices{device("Speakers 7.1", 8)} << -1 << false;
    QTest::newRow("other_host_api_not_taken")
        << Devices{device("Speakers", 2, 0, other)} << -1 << false;
    QTest::newRow("no_speaker_word") << Devices{device("Digital Output")} << -1 << false;
    QTest::newRow("silent_output_when_no_speakers")
        << Devices{device("Digital Output"), device(SilentOutput::deviceName())} << 1 << true;
    QTest::newRow("speakers_before_the_silent_output")
        << Devices{device(SilentOutput::deviceName()), device("Speakers")} << 1 << true;
}

// The index is checked both before and after initialiseAudioOutput, so it was already chosen at
// construction and initialising keeps it. The missing-speakers warning is expected exactly when no
// real speaker was chosen, which includes falling back to the silent output.
void TestPelorianManager::choosesTheSpeakerOutput()
{
    QFETCH(Devices, devices);
    QFETCH(int, chosen);
    QFETCH(bool, answer);
    useBackend(devices);
    QCOMPARE(manager->getOutputDevice(), chosen);
    QCOMPARE(manager->initialiseAudioOutput(), answer);
    QCOMPARE(manager->getOutputDevice(), chosen);
    QCOMPARE(capturedMessages.contains("Could not find system speakers!!"),
             chosen < 0 || devices[std::size_t(chosen)].name == SilentOutput::deviceName());
}

// `type` 1 lists inputs, 2 lists outputs, and any other value lists nothing. The indices refer to
// the six devices in listsDevicesForTheOptions. Index 3 ("USB Audio") and index 4 ("CODEC Out")
// are left out of the outputs, and index 5 is listed only under its own host API.
void TestPelorianManager::listsDevicesForTheOptions_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("hostApi");
    QTest::addColumn<QList<int>>("listed");
    QTest::newRow("inputs") << 1 << audioHostApiName() << QList<int>{0};
    // The list compares case: "usb audio" in small letters stays.
    QTest::newRow("outputs") << 2 << audioHostApiName() << QList<int>{1, 2};
    QTest::newRow("other_host_api") << 2 << "Windows DirectSound" << QList<int>{5};
    QTest::newRow("unknown_type") << 3 << audioHostApiName() << QList<int>{};
}

void TestPelorianManager::listsDevicesForTheOptions()
{
    QFETCH(int, type);
    QFETCH(QString, hostApi);
    QFETCH(QList<int>, listed);
    useBackend({device("Microphone (Pelorian)", 0, 2), device("Speakers"),
                device("Speakers (usb audio)"), device("Speakers (USB Audio)"),
                device("CODEC Out"), device("Speakers DS", 2, 0, "Windows DirectSound")});
    QList<int> indices;
    for (const auto& entry : manager->getAudioDevices(type, hostApi.toStdString())) {
        indices << entry.first;
        // Each listed entry pairs a device index with a name that must not be empty.
        QVERIFY(!entry.second.empty());
    }
    QCOMPARE(indices, listed);
}

// The only device has no outputs, so none is chosen. Both the -1 and the out-of-range index refuse
// to start and log one message each, which makes two, and no stream is left open.
void TestPelorianManager::refusesAMissingOutputDevice()
{
    useBackend({device("Line In", 0, 2)});
    QCOMPARE(manager->getOutputDevice(), -1);
    QVERIFY(!manager->startOutputStream(true));
    manager->setOutputDevice(7); // stale: beyond the list
    QVERIFY(!manager->startOutputStream(false));
    QVERIFY(!backend->anyStreamActive());
    QCOMPARE(capturedMessages.filter("Audio output device not available").size(), 2);
}

// The scripted backend answers every format query with an invalid-rate error. Each query logs the
// message with the backend's error code and the 32000 Hz rate, so three queries give three lines.
void TestPelorianManager::retriesAnIncompatibleFormatOnce()
{
    useBackend({device("Speakers")});
    backend->formatAnswer = kAudioInvalidSampleRate;
    QVERIFY(!manager->startOutputStream(true));
    QCOMPARE(backend->formatQueries, 2); // one new choice, one retry
    QVERIFY(!manager->startOutputStream(true));
    QCOMPARE(backend->formatQueries, 3); // the retry is spent for the program's life
    QCOMPARE(capturedMessages.filter("Audio output device not compatible, Err: -9997 32000").size(),
             3);
    backend->formatAnswer = kAudioNoError;
    // Once the backend accepts the format, the same call starts the stream even though the retry
    // was spent.
    QVERIFY(manager->startOutputStream(true));
    QVERIFY(manager->isRecording());
}

// playTestSound is static and uses the installed backend. For a missing index it returns quickly
// and logs once. For device 0 it blocks for at least 500 ms and closes its stream, and it logs
// nothing more that contains "test sound".
void TestPelorianManager::playsTheTestToneOnlyOnADevice()
{
    useBackend({device("Speakers")});
    QElapsedTimer clock;
    clock.start();
    PelorianManager::playTestSound(5); // no such device
    QVERIFY(clock.elapsed() < 400);
    QCOMPARE(capturedMessages.filter("Could not open the stream for test sound").size(), 1);
    PelorianManager::playTestSound(0);
    QVERIFY(clock.elapsed() >= 500);
    QVERIFY(!backend->anyStreamActive());
    QCOMPARE(capturedMessages.filter("test sound").size(), 1);
}

// ---------------------------------------------------------------- rate and batch size

void TestPelorianManager::changeBatchSize_data()
{
    // At 32000 Hz, batchesPerSecond is 32000 divided by the size, truncated: 1024 gives 31.25,
    // which becomes 31. Sizes below 64 or above the rate are refused and leave the default of 256,
    // which gives 125.
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("batchesPerSecond");
    QTest::newRow("below_64") << 63 << 125;
    QTest::newRow("zero") << 0 << 125;
    QTest::newRow("negative") << -256 << 125;
    QTest::newRow("above_the_rate") << 32001 << 125;
    QTest::newRow("smallest") << 64 << 500;
    QTest::newRow("bluetooth_block") << 128 << 250;
    QTest::newRow("four_blocks") << 1024 << 31;
}

// No row accepts 256 itself, so 125 here means a refusal; only a refusal logs a line containing
// "refused". Changing the batch size never changes the rate.
void TestPelorianManager::changeBatchSize()
{
    QFETCH(int, size);
    QFETCH(int, batchesPerSecond);
    useBackend({device("Speakers")});
    manager->changeBatchSize(size);
    QCOMPARE(manager->getBatchesPerSecond(), batchesPerSecond);
    QCOMPARE(manager->getSampleRate(), 32000u);
    QCOMPARE(capturedMessages.filter("refused").isEmpty(), batchesPerSecond != 125);
}

// setSamplingFrequency takes kHz. Switching to 16 kHz is answered once to the window, stops
// playback once, and makes the batch 16000 / 125 = 128. An automatic rate of 32999 still lands on
// 32000, and the batch goes back to 256.
void TestPelorianManager::takesTheProbeLinkRate()
{
    useBackend({device("Speakers")});
    QSignalSpy stopped(manager, &PelorianManager::stoppedPlayingAndRecording);
    QVERIFY(manager->probeController()->setSamplingFrequency(16));
    QCOMPARE(window->rateAnswers, 1);
    QCOMPARE(manager->getSampleRate(), 16000u);
    QCOMPARE(manager->getBatchesPerSecond(), 125); // batch 128
    QCOMPARE(stopped.count(), 1);
    manager->changeSamplingFreqAuto(32999);
    QCOMPARE(manager->getSampleRate(), 32000u);
    QCOMPARE(manager->getBatchesPerSecond(), 125);
}

// Without a selected probe connection, startRecording fails and emits neither signal, while stop
// always emits stoppedPlayingAndRecording.
void TestPelorianManager::staysIdleWithoutAProbe()
{
    useBackend({device("Speakers")});
    QSignalSpy started(manager, &PelorianManager::startedRecording);
    QSignalSpy stopped(manager, &PelorianManager::stoppedPlayingAndRecording);
    QVERIFY(!manager->startRecording());
    QVERIFY(capturedMessages.contains("Device connection not selected!!"));
    QVERIFY(!manager->isRecording());
    QCOMPARE(started.count(), 0);
    QCOMPARE(stopped.count(), 0);
    manager->stop(); // harmless when idle, and still announced
    QCOMPARE(stopped.count(), 1);
}

// ---------------------------------------------------------------- callbacks

void TestPelorianManager::dropsUnequalBlocks()
{
    useBackend({device("Speakers")});
    QVERIFY(manager->startOutputStream(true));
    QSignalSpy batches(manager, &PelorianManager::bufferLengthChanged);
    PelorianManager::inputCallback(std::vector<int16_t>(256, 100), std::vector<int16_t>(255, 100),
                                   manager);
    QVERIFY(capturedMessages.contains("Callback: Unequal buffer sizes: 256, 255"));
    const float* out = pump();
    QCOMPARE(batches.count(), 0);
    QVERIFY(std::all_of(out, out + 512, [](float v) { return v == 0.0f; }));
}

void TestPelorianManager::trimsAnOverfullQueue_data()
{
    // `leftAfterOneBatch` is the number of samples still queued after one 256-frame pump. 16000,
    // half a second at 32 kHz, is kept; one sample more triggers a trim that logs "Buffer
    // overflow".
    QTest::addColumn<unsigned>("leftAfterOneBatch");
    QTest::addColumn<bool>("trimmed");
    QTest::newRow("half_a_second") << 16000u << false;
    QTest::newRow("one_more_sample") << 16001u << true;
}

void TestPelorianManager::trimsAnOverfullQueue()
{
    QFETCH(unsigned, leftAfterOneBatch);
    QFETCH(bool, trimmed);
    useBackend({device("Speakers")});
    QVERIFY(manager->startOutputStream(true));
    QSignalSpy batches(manager, &PelorianManager::bufferLengthChanged);
    // Adding 256 makes exactly `leftAfterOneBatch` samples remain after the first pump.
    const unsigned held = leftAfterOneBatch + 256;
    PelorianManager::inputCallback(tone(held, 3000, 0.05, 0), tone(held, 3000, 0.07, 0), manager);
    pump();
    QCOMPARE(batches.count(), 1);
    QCOMPARE(capturedMessages.filter("Buffer overflow").size(), trimmed ? 1 : 0);
    // After a trim the queue is empty, so the second pump plays silence and announces no batch;
    // without a trim it announces a second one.
    pump();
    QCOMPARE(batches.count(), trimmed ? 1 : 2); // an emptied queue plays silence
}

// 512 samples make two batches. The muted batch writes only zeros but is still processed and
// announced, so both signals count two.
void TestPelorianManager::muteSilencesTheOutputOnly()
{
    useBackend({device("Speakers")});
    QVERIFY(manager->startOutputStream(true));
    QSignalSpy batches(manager, &PelorianManager::bufferLengthChanged);
    QSignalSpy processed(manager, &PelorianManager::dataProcessed);
    PelorianManager::inputCallback(tone(512, 20000, 0.01, 0), tone(512, 20000, 0.02, 0), manager);
    manager->setMute(true);
    const float* out = pump();
    QVERIFY(std::all_of(out, out + 512, [](float v) { return v == 0.0f; }));
    manager->setMute(false);
    // A volume of 32767 with an amplitude of 20000 must give audible output that still stays
    // within ±1.0.
    manager->setVolume(32767.0f);
    out = pump();
    QVERIFY(std::any_of(out, out + 512, [](float v) { return std::fabs(v) > 0.1f; }));
    QVERIFY(std::all_of(out, out + 512, [](float v) { return std::fabs(v) <= 1.0f; }));
    QCOMPARE(batches.count(), 2);
    QCOMPARE(batches.at(1).at(0).toUInt(), 2u);
    QCOMPARE(processed.count(), 2);
    const auto maps = qvariant_cast<doubleMap>(processed.at(0).at(2));
    // The third argument of dataProcessed is a power map whose highest key carries the max-double
    // marker, as spectrumToPowerMap shows.
    QCOMPARE(maps.rbegin()->second, std::numeric_limits<double>::max());
}

void TestPelorianManager::singleChannelLeavesTheFirstAsItCame_data()
{
    QTest::addColumn<bool>("single");
    QTest::addColumn<float>("left");
    // Samples alternating +-10000 at gain 1/32767: 0.305 as they came; the 6 kHz one-pole
    // low-pass (pole exp(-2 pi 0.1875) = 0.308) passes (1 - 0.308) / (1 + 0.308) of it.
    QTest::newRow("two_channels") << false << 0.1615f;
    QTest::newRow("single_channel") << true << 0.3052f;
}

void TestPelorianManager::singleChannelLeavesTheFirstAsItCame()
{
    QFETCH(bool, single);
    QFETCH(float, left);
    useBackend({device("Speakers")});
    QVERIFY(manager->startOutputStream(true));
    // singleChannel is a public flag, set directly after the stream has started.
    manager->singleChannel = single;
    std::vector<int16_t> alternating(256);
    for (unsigned k = 0; k < 256; ++k)
        alternating[k] = k % 2 ? -10000 : 10000;
    PelorianManager::inputCallback(alternating, tone(256, 3000, 0.05, 0), manager);
    const float* out = pump();
    // Only the second half of the batch is measured, which skips the filter's start-up; out[2k] is
    // the left channel.
    float largest = 0.0f;
    for (unsigned k = 128; k < 256; ++k)
        largest = std::max(largest, std::fabs(out[2 * k]));
    QVERIFY2(std::fabs(largest - left) < 0.002f, qPrintable(QString::number(largest)));
}

// sumQ goes into q[0] while the rest of Q is zero, so the batch's Q sum equals sumQ. A sum of
// magnitude below 1000 counts as missing, and 1000 itself does not.
void TestPelorianManager::reportsAMissingChannelOnce_data()
{
    QTest::addColumn<int>("sumQ");
    QTest::addColumn<int>("reports");
    QTest::newRow("silent_q") << 0 << 1;
    QTest::newRow("sum_999") << 999 << 1;
    QTest::newRow("sum_minus_999") << -999 << 1;
    QTest::newRow("sum_1000") << 1000 << 0;
}

void TestPelorianManager::reportsAMissingChannelOnce()
{
    QFETCH(int, sumQ);
    QFETCH(int, reports);
    useBackend({device("Speakers")});
    QVERIFY(manager->startOutputStream(true));
    QSignalSpy missing(manager, &PelorianManager::missingChannel);
    std::vector<int16_t> q(256, 0);
    q[0] = int16_t(sumQ);
    // Checked after every batch: the count must stay at zero through batch index 200 and then hold
    // at `reports`, so a missing channel is reported once, never again.
    for (int batch = 0; batch < 230; ++batch) {
        PelorianManager::inputCallback(std::vector<int16_t>(256, 50), q, manager);
        pump();
        // The test looks at the 202nd batch after the stream started, once.
        QCOMPARE(missing.count(), batch < 201 ? 0 : reports);
    }
}

// 250 batches of 256 samples make two seconds at 32 kHz, or 8 ms a batch.
void TestPelorianManager::measuresWhatWasRecorded()
{
    useBackend({device("Speakers")});
    QVERIFY(manager->startOutputStream(true));
    SyntheticDoppler signal;
    signal.seconds = 2.0;
    record(signal.generate(), 250);
    manager->stop();
    // A count past the end returns what exists: 250 values from offset 0, and 150 from offset 100.
    QCOMPARE(manager->getRecordedEnvelopes(0, 10000)[0].size(), std::size_t(250));
    QCOMPARE(manager->getRecordedPowerMaps(100, 10000)[1].size(), std::size_t(150));

    // Two seconds recorded: a four-second measurement takes the 250 values there are.
    const MeasurementResult result = manager->measure(0, 4.0);
    QVERIFY(result.markers.size() >= 5);
    for (const ResultMarker& m : result.markers)
        QVERIFY(m.time >= -250 * 0.008 - 1e-9 && m.time <= -0.008 + 1e-9);
    QVERIFY2(std::fabs(result.heartRate - 140.0) < 2.0, qPrintable(QString::number(result.heartRate)));
    // Offset 251 is past the 250 batches and must throw with this exact text.
    try {
        manager->getRecordedEnvelopes(251, 1);
        QFAIL("an offset past the recording was answered");
    } catch (const std::runtime_error& e) {
        QCOMPARE(QString(e.what()), QString("Offset causes out of bounds access"));
    }
}

void TestPelorianManager::goesToTheBestWindowOfALongRecording()
{
    // 90 s recorded: a minute of steady flow, then 30 s of noise (the probe lifted off).
    // The live rings keep the newest minute, so the scroll bar's batch 0 is the recording's
    // batch 3750; the quality counts from the recording's first batch.
    useBackend({device("Speakers")});
    QVERIFY(manager->startOutputStream(true));
    SyntheticDoppler flow;
    flow.seconds = 4.0;
    flow.heartRateBpm = 150.0; // ten whole beats: the loop joins without a seam
    flow.systolicHz = 2000.0;
    flow.diastolicHz = 700.0;
    // 7500 batches are 60 s at 125 per second, followed by 3750 batches, 30 s, of noise.
    record(flow.generate(), 7500);
    record(noiseOnly(4.0, 3), 3750);
    manager->stop();

    // 500 batches are four seconds at 125 per second, which matches measure's 4.0 s.
    const int window = 500;
    const float best = manager->findBestWindow(7500 - window);
    // The window lies in the flow, which the rings hold up to their batch 3750; the quality
    // windows are 202 batches apart.
    QVERIFY2(best >= 0.0f && best + window <= 3750 + 202, qPrintable(QString::number(best)));
    QVERIFY(manager->getWindowQuality(int(best)) < 2.0);
    QVERIFY(manager->getWindowQuality(7500 - window) > 2.0);
    const MeasurementResult result = manager->measure(int(best), 4.0);
    QVERIFY2(std::fabs(result.ri - float(flow.ri())) < 0.04, qPrintable(QString::number(result.ri)));
    QVERIFY2(std::fabs(result.heartRate - 150.0f) < 3.0f, qPrintable(QString::number(result.heartRate)));
}

// Exponents 4 to 20 try sizes from 16 to 1048576. At 32000 Hz, 2^10 gives 1024 (31 per second),
// while 2^15 = 32768 exceeds the rate and falls back to 256. At 16000 Hz, 2^14 falls back to 128.
void TestPelorianManager::measuresAlikeAtEveryBatchSize_data()
{
    QTest::addColumn<unsigned>("rate");
    QTest::addColumn<int>("exponent");
    QTest::addColumn<unsigned>("batch");
    QTest::addColumn<bool>("indices");
    for (const unsigned rate : {32000u, 16000u}) {
        for (int exponent = 4; exponent <= 20; ++exponent) {
            // Batches the manager refuses leave the rate's own (rate / 125) in force.
            const unsigned chosen = 1u << exponent;
            const unsigned batch = chosen >= 64 && chosen <= rate ? chosen : rate / 125;
            // The window holds whole batches a second: a single batch a second leaves 2 s,
            // too few beats to stand behind, and no indices are measured.
            const bool indices = rate / batch > 1;
            QTest::newRow(qPrintable(QString("%1Hz_2^%2").arg(rate).arg(exponent)))
                << rate << exponent << batch << indices;
        }
    }
}

void TestPelorianManager::measuresAlikeAtEveryBatchSize()
{
    QFETCH(unsigned, rate);
    QFETCH(int, exponent);
    QFETCH(unsigned, batch);
    QFETCH(bool, indices);
    useBackend({device("Speakers")});
    // The rate is set before the batch size, because a rate change makes the batch rate / 125 and
    // would undo a size chosen earlier.
    if (rate != 32000u)
        QVERIFY(manager->probeController()->setSamplingFrequency(int(rate / 1000)));
    manager->changeBatchSize(1 << exponent);
    QCOMPARE(manager->getSampleRate(), rate);
    const int perSecond = manager->getBatchesPerSecond();
    QCOMPARE(perSecond, int(rate / batch));

    // Five seconds of the simulated probe's flow (RI 0.60, 140 a minute), batch by batch.
    DopplerSignal::Settings settings;
    settings.sampleRateHz = rate;
    DopplerSignal probe(settings);
    QVERIFY(manager->startOutputStream(true));
    std::vector<int16_t> i(batch), q(batch);
    std::vector<float> out(2 * batch);
    // Five seconds of batches: 625 at 32 kHz with batch 256.
    for (unsigned n = 0; n < 5 * rate / batch; ++n) {
        for (unsigned k = 0; k < batch; ++k)
            probe.next(i[k], q[k]);
        PelorianManager::inputCallback(i, q, manager);
        // The output is pumped with the same frame count as the batch, so one output callback
        // follows each input batch.
        backend->pump(out.data(), batch);
    }
    manager->stop();

    // The newest window the display shows, measured live and then from the file saved of it.
    const auto recorded = unsigned(manager->getRecordedEnvelopes(0, 100000)[0].size());
    // Four seconds of batches: 124 at 31 batches per second.
    const unsigned window = unsigned(perSecond * 4);
    QVERIFY(recorded >= window);
    // Turns a measurement that throws into an empty optional, so rows without indices compare as
    // false rather than failing.
    auto measured = [](const std::function<MeasurementResult()>& measure) {
        try {
            return std::optional<MeasurementResult>(measure());
        } catch (const std::runtime_error&) {
            return std::optional<MeasurementResult>();
        }
    };
    const std::optional<MeasurementResult> shown =
        measured([&] { return manager->measure(int(recorded - window), 4.0); });
    QTemporaryDir dir;
    const std::string path = dir.filePath("window.wav").toStdString();
    // Saves only the displayed window as a WAV file, which measureFile then reads back.
    QVERIFY(manager->saveRecording(path, recorded - window, window, PatientDetails()));
    const std::optional<MeasurementResult> stored =
        measured([&] { return manager->measureFile(path); });

    // measuresAtBatchSize tells in advance whether the current batch size allows indices.
    QCOMPARE(manager->measuresAtBatchSize(), indices);
    QCOMPARE(bool(shown), indices);
    QCOMPARE(bool(stored), indices);
    if (!indices)
        return;
    QVERIFY2(std::fabs(shown->ri - probe.expectedRI()) < 0.05, qPrintable(QString::number(shown->ri)));
    QVERIFY2(std::fabs(shown->heartRate - 140.0f) < 4.0f,
             qPrintable(QString::number(shown->heartRate)));
    // The same samples, processed alike: what is stored is what was shown.
    QCOMPARE(stored->ri, shown->ri);
    QCOMPARE(stored->pi, shown->pi);
    QCOMPARE(stored->heartRate, shown->heartRate);
    QCOMPARE(stored->markers.size(), shown->markers.size());
}

void TestPelorianManager::liveBatchesAllocateOnlyPowerMapNodes()
{
    // While the live rings fill, the audio thread allocates nothing from the first batch on
    // but the nodes of the batch's two power maps (an ordered map makes one per entry).
    // Once full, those nodes come from the maps the rings drop: after one more round (the
    // first maps dropped, those of the start, are the smallest), none at all. Rings of 2 s
    // of a 2-s loop; the rounds take in the first quality values and the missing-channel
    // check. Nothing listens to the per-batch signals.
    useBackend({device("Speakers")});
    // Replaced so that makeManager can build a manager whose rings hold 250 batches.
    delete window;
    window = new FakeMainWindow;
    const unsigned ring = 250;
    manager = makeManager(*window, 500, ring);
    QVERIFY(manager->startOutputStream(true));
    SyntheticDoppler signal;
    signal.seconds = 2.0;
    const auto channels = signal.generate();
    std::vector<int16_t> i(256), q(256);
    // The buffer is sized once here, and the counter brackets only backend->pump. The copies and
    // inputCallback are left out of the count.
    output.assign(2 * 256, 0.0f);
    auto allocationsOfBatch = [&](std::size_t b) {
        // The 2 s signal is 250 blocks, so b % ring replays it.
        const auto start = std::ptrdiff_t(b % ring * 256);
        std::copy_n(channels[0].begin() + start, 256, i.begin());
        std::copy_n(channels[1].begin() + start, 256, q.begin());
        PelorianManager::inputCallback(i, q, manager);
        const long before = heapAllocationCount();
        backend->pump(output.data(), 256);
        return heapAllocationCount() - before;
    };
    for (std::size_t b = 0; b < ring; ++b) {
        const long allocations = allocationsOfBatch(b);
        const auto maps = manager->getRecordedPowerMaps(unsigned(b), 1);
        // The batch's allocations must equal the entries of its two power maps, read back at the
        // same batch index b.
        QCOMPARE(allocations, long(maps[0][0].size() + maps[1][0].size()));
    }
    // The second round lets the rings drop the start-up maps, and its allocations are not checked;
    // the third round's sum must be zero.
    for (std::size_t b = ring; b < 2 * ring; ++b)
        allocationsOfBatch(b);
    long full = 0;
    for (std::size_t b = 2 * ring; b < 3 * ring; ++b)
        full += allocationsOfBatch(b);
    // Shows that the quality check did run within these 750 batches.
    QVERIFY(manager->getLatestQuality() > 0.0);
    QCOMPARE(full, 0L);
}

// ---------------------------------------------------------------- per-batch helpers

void TestPelorianManager::signalQuality_data()
{
    // Empty, too-short and all-zero envelopes all give 50, while a constant non-zero one gives 0.
    // The four-value row is scaled against its mean of 2.75.
    QTest::addColumn<Floats>("envelope");
    QTest::addColumn<double>("quality");
    QTest::newRow("empty") << Floats{} << 50.0;
    QTest::newRow("two_values") << Floats{1, 2} << 50.0;
    QTest::newRow("three_values") << Floats{1, 2, 3} << 50.0;
    QTest::newRow("four_values") << Floats{1, 2, 4, 4} << 0.5 / 2.75 * 50.0;
    QTest::newRow("constant") << Floats(200, 1500.0f) << 0.0;
    QTest::newRow("all_zero") << Floats(200, 0.0f) << 50.0;
}

void TestPelorianManager::signalQuality()
{
    QFETCH(Floats, envelope);
    QFETCH(double, quality);
    // The audio thread computes it once per 202 batches: it must not allocate.
    const long before = heapAllocationCount();
    const double got = PelorianManager::signalQuality(envelope);
    QCOMPARE(heapAllocationCount() - before, 0L);
    QVERIFY(std::fabs(got - quality) < 1e-5);
}

void TestPelorianManager::spectrumToPowerMap_data()
{
    QTest::addColumn<float>("maxFreq");
    QTest::addColumn<Peaks>("peaks");
    QTest::addColumn<QList<QPointF>>("expected");
    const double marker = std::numeric_limits<double>::max();
    QTest::newRow("peak_above_the_maximum_left_out")
        << 2999.5f << Peaks{{3000.0f, 255.0f}, {1000.0f, 51.0f}}
        << QList<QPointF>{{1000.0, 0.2}, {2999.5, marker}};
    QTest::newRow("no_peaks") << 0.0f << Peaks{} << QList<QPointF>{{0.0, marker}};
    QTest::newRow("peak_at_the_maximum_replaced")
        << 2000.0f << Peaks{{2000.0f, 10.0f}} << QList<QPointF>{{2000.0, marker}};
    QTest::newRow("equal_frequencies_keep_the_later")
        << 4000.0f << Peaks{{500.0f, 255.0f}, {500.0f, 25.5f}}
        << QList<QPointF>{{500.0, 0.1}, {4000.0, marker}};
}

void TestPelorianManager::spectrumToPowerMap()
{
    QFETCH(float, maxFreq);
    QFETCH(Peaks, peaks);
    QFETCH(QList<QPointF>, expected);
    // The frequencies are compared exactly and the values fuzzily; qFuzzyCompare is relative, so
    // it also works for the max-double marker.
    const doubleMap map = PelorianManager::spectrumToPowerMap(maxFreq, peaks);
    QList<QPointF> entries;
    for (const auto& entry : map)
        entries << QPointF(entry.first, entry.second);
    QCOMPARE(entries.size(), expected.size());
    for (int k = 0; k < entries.size(); ++k) {
        QCOMPARE(entries[k].x(), expected[k].x());
        QVERIFY(qFuzzyCompare(entries[k].y(), expected[k].y()));
    }
}

// With an empty ring, the first value passes through unchanged. After four equal values, smoothing
// an equal value returns that value.
void TestPelorianManager::smoothingStartsFromTheFirstValue()
{
    useBackend({device("Speakers")});
    CircularBuffer<float> ring(10);
    float value = 1234.5f;
    manager->smoothEnvelopePoint(value, ring);
    QCOMPARE(value, 1234.5f);
    for (float v : {100.0f, 100.0f, 100.0f, 100.0f})
        ring.push(v);
    value = 100.0f;
    manager->smoothEnvelopePoint(value, ring);
    QVERIFY(std::fabs(value - 100.0f) < 1e-3f); // steady input, steady output
}

void TestPelorianManager::notchChains_data()
{
    // Each step: a frequency in Hz to add, or a negative number to remove the newest notch.
    QTest::addColumn<QList<double>>("steps");
    QTest::addColumn<int>("notches");
    QTest::newRow("two_added_one_removed") << QList<double>{50.0, 6000.0, -1.0} << 1;
    // Removing from an empty chain is harmless, and the count stays at zero rather than going
    // negative.
    QTest::newRow("removed_from_empty") << QList<double>{-1.0, 50.0, -1.0, -1.0} << 0;
}

void TestPelorianManager::notchChains()
{
    QFETCH(QList<double>, steps);
    QFETCH(int, notches);
    useBackend({device("Speakers")});
    for (double step : steps) {
        if (step < 0.0)
            manager->removeLastNotchFilter();
        else
            manager->addNotchFilter(step);
    }
    QCOMPARE(int(manager->notchFilterCount()), notches);
}

// The class is declared in this source file, so the moc output must be included here for Q_OBJECT
// to link.
QTEST_MAIN(TestPelorianManager)
#include "tst_pelorianmanager.moc"
