// Probe: device matching, the duplex stream's tone, the block hand-off in stream and Bluetooth
// mode, and stream handles across a device refresh.

#include "probe/probe.h"
#include "probe/probecomms.h"
#include "tests/probe/pseudoterminal.h"
#include "tests/probe/scripteddevice.h"
#include "platform/registry/standindevices.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Collects every block the stream hands over; entry i of ch1 and of ch2 come from the same call,
// so a test checks both channels of one block by the same index.
struct Blocks {
    std::vector<std::vector<std::int16_t>> ch1;
    std::vector<std::vector<std::int16_t>> ch2;
};

// Matches the callback startStreaming takes; user is the Blocks pointer passed as its third
// argument, and both channels are copied so the blocks outlive the call.
void keepBlock(const std::vector<std::int16_t>& a, const std::vector<std::int16_t>& b, void* user)
{
    auto* blocks = static_cast<Blocks*>(user);
    blocks->ch1.push_back(a);
    blocks->ch2.push_back(b);
}

}  // namespace

class TestProbe : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();
    void findAudioDevice_data();
    void findAudioDevice();
    void originalProbeToneAndBlocks();
    void staleHandleAfterRefreshIsNotUsed();
    void streamingNeedsAConnectionAndABlockOf64();
    void bluetoothHandOffTakesWholeSamplePairs();
    void manualConnectionReportsTheMissingStream();
    void initialisationsAreCounted();
    void usbDetectionOrder_data();
    void usbDetectionOrder();

private:
    // Lives as long as the test object, so the directory set in initTestCase stays valid for every
    // test.
    QTemporaryDir m_dir;
    // Registered once for all tests; their order fixes the indices the findAudioDevice rows
    // expect.
    std::vector<std::shared_ptr<ScriptedDevice>> m_devices;
    std::shared_ptr<ScriptedDevice> m_codec;
};

void TestProbe::initTestCase()
{
    qputenv("PELORIAN_PLATFORM_DIR", QFile::encodeName(m_dir.path()));
    // After the name come input and output channel counts (Speakers is found as an output, Mic USB
    // as an input); index 3 is the only device given a host API of its own.
    m_devices = {
        std::make_shared<ScriptedDevice>(QStringLiteral("Speakers (usb AUDIO device)"), 0, 2),
        std::make_shared<ScriptedDevice>(QStringLiteral("Mic USB"), 2, 0),
        std::make_shared<ScriptedDevice>(QStringLiteral("Audio USB Mono"), 1, 0),
        std::make_shared<ScriptedDevice>(QStringLiteral("JACK USB Audio"), 2, 2, QStringLiteral("JACK")),
        std::make_shared<ScriptedDevice>(QStringLiteral("Audio Input USB codec"), 2, 2),
    };
    // The only device with two inputs and two outputs on the shared host API; ORIG mode opens it,
    // so tests drive it and watch running().
    m_codec = m_devices.back();
    for (const auto& d : m_devices)
        AudioSystem::addVirtualDevice(d);
}

void TestProbe::cleanupTestCase()
{
    // Unregisters what initTestCase added, so no virtual device outlasts the run.
    for (const auto& d : m_devices)
        AudioSystem::removeVirtualDevice(d);
}

void TestProbe::init()
{
    // Each test starts from one saved USB vendor/product pair and no serial ports;
    // usbDetectionOrder saves its own list afterwards.
    StandInDevices devices;
    devices.usbDevices.append({0x08BB, 0x29C2});
    QVERIFY(devices.save());
}

void TestProbe::findAudioDevice_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("input");
    QTest::addColumn<int>("index");
    // "USB Audio" matches index 4, "Audio Input USB codec", although its words come in the other
    // order.
    QTest::newRow("both_words_any_order_input") << "USB Audio" << true << 4;
    // As an output the same name matches index 0, whose words are in a different case.
    QTest::newRow("both_words_other_case_output") << "USB Audio" << false << 0;
    QTest::newRow("one_word") << "Mic" << true << 1;
    // Index 2 has only one input channel, so it is skipped.
    QTest::newRow("too_few_channels") << "Mono" << true << -1;
    // Index 3 has enough channels but another host API.
    QTest::newRow("other_host_api") << "JACK" << true << -1;
    QTest::newRow("absent") << "Kestr" << true << -1;
}

void TestProbe::findAudioDevice()
{
    QFETCH(QString, name);
    QFETCH(bool, input);
    QFETCH(int, index);
    Probe probe(0);
    // Succeeds here because no stream is open; refreshDevices is refused while one runs.
    QVERIFY(Probe::refreshDevices());
    QCOMPARE(probe.findAudioDevice(name, input), index);
}

void TestProbe::originalProbeToneAndBlocks()
{
    Probe probe(int(OperationMode::ORIG));
    // 1 means a device was taken; usbDetectionOrder expects 0 when none is.
    QCOMPARE(probe.initialiseProbeAuto(), 1);
    Blocks blocks;
    QVERIFY(probe.startStreaming(&keepBlock, 256, &blocks));
    QVERIFY(m_codec->running());
    // Frames are numbered from the second argument, so frames 1 to 300 go in; out holds the
    // interleaved stereo written to the codec, with the same tone value on both channels of each
    // of the first four frames.
    const std::vector<std::int16_t> out = m_codec->drive(300, 1);
    const std::int16_t tone[] = {0, 27244, 30272, 6392};
    for (int f = 0; f < 4; ++f) {
        QCOMPARE(out[2 * f], tone[f]);
        QCOMPARE(out[2 * f + 1], tone[f]);
    }
    // 300 frames make one block of 256 (frames 1 to 256); the other 44 are held for the next
    // block.
    QCOMPARE(blocks.ch1.size(), size_t(1));
    QCOMPARE(blocks.ch1[0].size(), size_t(256));
    QCOMPARE(blocks.ch1[0].front(), std::int16_t(1));
    // Channel 2 of frame 256, the last in the block, reads -256.
    QCOMPARE(blocks.ch2[0].back(), std::int16_t(-256));
    m_codec->drive(211, 301);
    QCOMPARE(blocks.ch1.size(), size_t(1));  // 44 + 211 < 256
    // One more frame completes the block: 44 + 211 + 1 = 256.
    m_codec->drive(1, 512);
    QCOMPARE(blocks.ch1.size(), size_t(2));
    // The second block starts with frame 257, the first held back, so leftover frames keep their
    // order across hand-offs.
    QCOMPARE(blocks.ch1[1].front(), std::int16_t(257));
    QCOMPARE(blocks.ch1[1].back(), std::int16_t(512));
    QVERIFY(!Probe::refreshDevices());  // refused while the stream runs
    QVERIFY(probe.stopStreaming());
    QVERIFY(!m_codec->running());
    QCOMPARE(probe.controller()->getFrequency(), 4.0);
}

void TestProbe::staleHandleAfterRefreshIsNotUsed()
{
    Probe probe(int(OperationMode::ORIG));
    QCOMPARE(probe.initialiseProbeAuto(), 1);
    QVERIFY(Probe::refreshDevices());  // closes the probe's open stream inside the back end
    QSignalSpy log(&probe, &Probe::logMsg);
    Blocks blocks;
    // The probe still holds the handle from before the refresh; starting with it fails and logs
    // the back end's error code, and the codec is not started.
    QVERIFY(!probe.startStreaming(&keepBlock, 256, &blocks));
    QVERIFY(log.last().first().toString().endsWith(QStringLiteral("err: -9988")));
    QVERIFY(!m_codec->running());
    // Closing and initialising again takes a handle from the refreshed device list, and streaming
    // works once more.
    probe.closeConnection();
    QCOMPARE(probe.initialiseProbeAuto(), 1);
    QVERIFY(probe.startStreaming(&keepBlock, 256, &blocks));
    QVERIFY(m_codec->running());
}

void TestProbe::streamingNeedsAConnectionAndABlockOf64()
{
    Probe probe(int(OperationMode::ORIG));
    QSignalSpy log(&probe, &Probe::logMsg);
    Blocks blocks;
    // Nothing is open before initialiseProbeAuto, so start fails before any device is touched.
    QVERIFY(!probe.startStreaming(&keepBlock, 256, &blocks));
    QCOMPARE(log.last().first().toString(), QStringLiteral("Probe not initialised."));
    QCOMPARE(probe.initialiseProbeAuto(), 1);
    // 64 is the smallest block size taken; 63 is refused and leaves the codec stopped.
    QVERIFY(!probe.startStreaming(&keepBlock, 63, &blocks));
    QVERIFY(!m_codec->running());
    QVERIFY(probe.startStreaming(&keepBlock, 64, &blocks));
}

void TestProbe::bluetoothHandOffTakesWholeSamplePairs()
{
    // The pseudo-terminal stands in for the Bluetooth serial port.
    PseudoTerminal pty;
    QVERIFY(pty.isValid());
    Probe probe(0);
    probe.changeMode(OperationMode::BT);
    SettingsDialog::Settings s;
    s.name = pty.devicePath();
    s.baudRate = 460800;
    // invokeMethod is false only if no invokable connectToBTport taking Settings is found; whether
    // it connected is checked by isConnected next.
    QVERIFY(QMetaObject::invokeMethod(&probe, "connectToBTport", Q_ARG(SettingsDialog::Settings, s)));
    QVERIFY(probe.isConnected());
    Blocks blocks;
    QVERIFY(probe.startStreaming(&keepBlock, 64, &blocks));
    ProbeComms* comms = probe.controller();
    // A reference to ProbeComms' own sample buffer, so pushes here are what the samplesReady
    // handler reads and removes.
    auto& samples = comms->bluetoothSamples();
    for (int i = 0; i < 7; ++i)
        samples.push_back(std::int16_t(i));
    emit comms->samplesReady();
    QCOMPARE(samples.size(), size_t(7));  // an odd count waits for its pair
    // The eighth sample makes four whole pairs, and all eight leave the buffer although no block
    // of 64 is full yet.
    samples.push_back(7);
    emit comms->samplesReady();
    QVERIFY(samples.empty());
    // Samples 8 to 127 bring the total to 128, that is 64 pairs: one block of 64.
    for (int i = 8; i < 128; ++i)
        samples.push_back(std::int16_t(i));
    emit comms->samplesReady();
    QCOMPARE(blocks.ch1.size(), size_t(1));
    // Samples alternate between channels: even positions go to channel 1 (0, 2, ...), odd ones to
    // channel 2, so 127 ends channel 2.
    QCOMPARE(blocks.ch1[0][0], std::int16_t(0));
    QCOMPARE(blocks.ch1[0][1], std::int16_t(2));
    QCOMPARE(blocks.ch2[0][63], std::int16_t(127));
    probe.stopStreaming();
    for (int i = 0; i < 130; ++i)
        samples.push_back(std::int16_t(i));
    emit comms->samplesReady();
    QCOMPARE(blocks.ch1.size(), size_t(1));  // no receiver after stop: blocks are dropped
}

void TestProbe::manualConnectionReportsTheMissingStream()
{
    Probe probe(0);
    QSignalSpy log(&probe, &Probe::logMsg);
    probe.closeConnection();
    // Device 0 is refused, and the first message logged in this test is the stream-close error.
    QVERIFY(!probe.initialiseProbe(0));
    QCOMPARE(log.first().first().toString(), QStringLiteral("Error occured while closing the stream, err: -9988"));
    // An index below zero or past the device list is refused.
    QVERIFY(!probe.initialiseProbe(-1));
    QVERIFY(!probe.initialiseProbe(999));
    QCOMPARE(log.last().first().toString(), QStringLiteral("Invalid device chosen."));
}

void TestProbe::initialisationsAreCounted()
{
    // No Probe is alive here; those of earlier tests were locals and are gone.
    QCOMPARE(AudioSystem::initialisationCount(), 0);
    {
        Probe first(0);
        Probe second(0);
        // Each Probe counts one initialisation of the audio system.
        QCOMPARE(AudioSystem::initialisationCount(), 2);
        // A refresh keeps the count at 2.
        QVERIFY(Probe::refreshDevices());
        QCOMPARE(AudioSystem::initialisationCount(), 2);
    }
    // Destroying both brings the count back to 0, after which the back end reports
    // kAudioNotInitialized instead of a device count.
    QCOMPARE(AudioSystem::initialisationCount(), 0);
    QCOMPARE(AudioSystem::backend().deviceCount(), kAudioNotInitialized);
}

void TestProbe::usbDetectionOrder_data()
{
    QTest::addColumn<QStringList>("inputs");  // further input devices, in list order
    QTest::addColumn<int>("product");         // the 0x04D8 product attached; -1: none
    QTest::addColumn<QString>("chosen");      // empty: no device is taken
    // Together the rows give the order: Line In with product 0x0000, then Kestrune, then Pelorian,
    // then Line In with only 0xE615; Line In is never taken without a 0x04D8 product attached.
    QTest::newRow("line_needs_product_0000") << QStringList{"Line In"} << -1 << QString();
    QTest::newRow("line_with_product_0000") << QStringList{"Line In"} << 0x0000 << "Line In";
    QTest::newRow("line_with_e615_as_last_resort") << QStringList{"Line In"} << 0xE615 << "Line In";
    QTest::newRow("line_with_0000_before_kestr") << QStringList{"Kestrune Probe", "Line In"} << 0x0000
                                                 << "Line In";
    QTest::newRow("kestr_before_pelorian") << QStringList{"Pelorian Probe", "Kestrune Probe"} << -1
                                           << "Kestrune Probe";
    QTest::newRow("pelorian_before_line_with_e615") << QStringList{"Line In", "Pelorian Probe"} << 0xE615
                                                    << "Pelorian Probe";
}

void TestProbe::usbDetectionOrder()
{
    QFETCH(QStringList, inputs);
    QFETCH(int, product);
    QFETCH(QString, chosen);
    // The destructor unregisters the added devices even when a failed QCOMPARE or QVERIFY returns
    // early, so later rows never see them.
    struct Added {
        std::vector<std::shared_ptr<ScriptedDevice>> devices;
        ~Added()
        {
            for (const auto& d : devices)
                AudioSystem::removeVirtualDevice(d);
        }
    } added;
    for (const QString& name : inputs) {
        // Input-only devices: two channels in, none out.
        added.devices.push_back(std::make_shared<ScriptedDevice>(name, 2, 0));
        AudioSystem::addVirtualDevice(added.devices.back());
    }
    PseudoTerminal commandPort;
    QVERIFY(commandPort.isValid());
    StandInDevices devices;
    // A product of -1 lists no USB entry at all.
    if (product >= 0)
        devices.usbDevices.append({0x04D8, quint16(product)});
    // The command port, vendor 0x04D8 and product 0xE615, is listed in every row, whatever USB
    // entry there is.
    devices.serialPorts.append({commandPort.devicePath(), QStringLiteral("Pelorian USB Serial"), QString(),
                                QString(), commandPort.devicePath(), 0x04D8, 0xE615});
    QVERIFY(devices.save());

    Probe probe(int(OperationMode::USB));
    QCOMPARE(probe.initialiseProbeAuto(), chosen.isEmpty() ? 0 : 1);
    Blocks blocks;
    // The stream starts only when a device was chosen, so running() below tells which one was
    // opened.
    if (!chosen.isEmpty())
        QVERIFY(probe.startStreaming(&keepBlock, 256, &blocks));
    // Only the chosen device runs; with chosen empty no added name matches, so every added device
    // must be stopped.
    for (const auto& d : added.devices)
        QCOMPARE(d->running(), d->info().name == chosen);
}

QTEST_MAIN(TestProbe)
#include "tst_probe.moc"
