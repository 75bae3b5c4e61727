// The whole probe link against the simulated probe on a pseudo-terminal: detection, status
// record, audio blocks in both modes, unplug and reconnection.

#include "probe/bluetoothdevices.h"
#include "probe/probe.h"
#include "probe/probecomms.h"
#include "probe/probelink.h"
#include "tools/probesim/probesimulator.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <atomic>

namespace {

// Atomics, so countBlock can update the counts while the test's polling loops read them.
struct BlockCounter {
    std::atomic<int> blocks{0};
    std::atomic<int> wrongSize{0};
    std::atomic<int> nonZero{0};
    std::atomic<int> expectedSize{0};
};

// For each block: counts a size mismatch if either channel differs from expectedSize, marks the
// block non-zero at the first index where both channels are non-zero, then counts the block. For
// example, with 256 expected, a 128-sample block raises wrongSize once.
void countBlock(const std::vector<std::int16_t>& ch1, const std::vector<std::int16_t>& ch2, void* user)
{
    auto* c = static_cast<BlockCounter*>(user);
    if (int(ch1.size()) != c->expectedSize || int(ch2.size()) != c->expectedSize)
        ++c->wrongSize;
    for (size_t i = 0; i < ch1.size(); ++i)
        if (ch1[i] != 0 && ch2[i] != 0) {
            ++c->nonZero;
            break;
        }
    ++c->blocks;
}

// Builds port settings from the first paired device's COM number, for example comPort 7 gives
// "COM7", at 460800 baud, 8N1, no flow control, no audio device. With no paired devices it returns
// default-constructed settings.
SettingsDialog::Settings bluetoothPortSettings()
{
    const QList<BluetoothDeviceInfo> devices = listPairedBluetoothDevices(QString());
    SettingsDialog::Settings s;
    if (devices.isEmpty())
        return s;
    s.name = QStringLiteral("COM%1").arg(devices.first().comPort);
    s.baudRate = 460800;
    s.stringBaudRate = QStringLiteral("460800");
    s.stringDataBits = QStringLiteral("8");
    s.stringParity = QStringLiteral("None");
    s.stringStopBits = QStringLiteral("1");
    s.stringFlowControl = QStringLiteral("None");
    s.audioDeviceIndex = -1;
    return s;
}

}  // namespace

class TestProbeLinkEndToEnd : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void usbProbeIsDetectedAndSynchronised();
    void usbAudioArrivesInWholeBlocks();
    void unplugIsNoticedAndReconnects_data();
    void unplugIsNoticedAndReconnects();
    void bluetoothProbeConnectsThroughRegistryPort();
    void bluetoothAudioAt125BlocksOf128PerSecond();
    void bluetoothRepliesSurviveSplitting();
    void bluetoothUnplugAndReconnect();
    void usbReplyFaults_data();
    void usbReplyFaults();
    void silentProbeStreamsZeros();
    void bluetoothLowDataRateCountsAsLost();

private:
    std::unique_ptr<ProbeSimulator> startSimulator(ProbeSimulator::Mode mode);
    QTemporaryDir m_dir;
};

void TestProbeLinkEndToEnd::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // The platform directory points into the temporary directory, and the registry and
    // audio-backend overrides are cleared so neither is taken from the environment.
    qputenv("PELORIAN_PLATFORM_DIR", QFile::encodeName(m_dir.path()));
    qunsetenv("PELORIAN_REGISTRY_INI");
    qunsetenv("PELORIAN_AUDIO_BACKEND");
}

void TestProbeLinkEndToEnd::init()
{
    // Removes both files so no device or registry entry from an earlier test remains.
    QFile::remove(m_dir.filePath(QStringLiteral("devices.ini")));
    QFile::remove(m_dir.filePath(QStringLiteral("registry.ini")));
}

void TestProbeLinkEndToEnd::cleanup()
{
    // Once a test's locals are destroyed, every audio-system initialisation must have been
    // released again.
    QCOMPARE(AudioSystem::initialisationCount(), 0);
}

// Returns null when plugging fails, which each test turns into a failed QVERIFY.
std::unique_ptr<ProbeSimulator> TestProbeLinkEndToEnd::startSimulator(ProbeSimulator::Mode mode)
{
    ProbeSimulator::Options options;
    options.mode = mode;
    auto sim = std::make_unique<ProbeSimulator>(options);
    if (!sim->plug())
        return nullptr;
    return sim;
}

void TestProbeLinkEndToEnd::usbProbeIsDetectedAndSynchronised()
{
    auto sim = startSimulator(ProbeSimulator::Mode::USB);
    QVERIFY(sim);
    Probe probe(0);
    QSignalSpy connected(&probe, &Probe::probeConnected);
    // initialiseProbeAuto returns 1 when the probe is found and connected.
    QCOMPARE(probe.initialiseProbeAuto(), 1);
    QVERIFY(probe.isConnected());
    QCOMPARE(connected.count(), 1);
    QVERIFY(probe.probelink()->isUSBConnected());

    QSignalSpy synced(probe.controller(), &ProbeComms::synchronised);
    // synchronise works asynchronously: the parameters are read only after the synchronised signal
    // arrives, within 5 s.
    probe.controller()->synchronise();
    QVERIFY(synced.wait(5000));
    const CParameters p = probe.controller()->getCopyofParams();
    QCOMPARE(p.batteryAdc, 3500);
    QCOMPARE(p.batteryPercent, 107);
    QCOMPARE(probe.controller()->getProbeSerialNo(), QStringLiteral("PLR-000123"));
    QVERIFY(probe.controller()->getTargetPassword().isEmpty());
    // The target password stays empty and its text never appears in the console.
    QVERIFY(!probe.controller()->console()->toPlainText().contains(QStringLiteral("s3cr3tPass")));
    QCOMPARE(probe.controller()->getFrequency(), 5.0);

    QSignalSpy refreshed(probe.controller(), &ProbeComms::paramsRefreshed);
    probe.controller()->refreshReadings();
    QVERIFY(refreshed.wait(5000));
    QCOMPARE(probe.controller()->getBatteryPercentage(), 117.0);
}

void TestProbeLinkEndToEnd::usbAudioArrivesInWholeBlocks()
{
    auto sim = startSimulator(ProbeSimulator::Mode::USB);
    QVERIFY(sim);
    Probe probe(0);
    QCOMPARE(probe.initialiseProbeAuto(), 1);
    BlockCounter counter;
    counter.expectedSize = 256;
    // A 63-sample block size is refused and 256 is accepted, with each block checked against 256.
    QVERIFY(!probe.startStreaming(&countBlock, 63, &counter));
    QVERIFY(probe.startStreaming(&countBlock, 256, &counter));
    QVERIFY(!Probe::refreshDevices());  // a running stream keeps the device list
    // Runs until at least 125 blocks arrive. All must have the right size, and more than half must
    // carry non-zero samples in both channels. After stopping, the device list may refresh again,
    // and the simulator must have received "pt 10" and "pt 11".
    QTRY_VERIFY_WITH_TIMEOUT(counter.blocks >= 125, 10000);
    QVERIFY(probe.stopStreaming());
    QCOMPARE(counter.wrongSize.load(), 0);
    QVERIFY(counter.nonZero > counter.blocks / 2);
    QVERIFY(Probe::refreshDevices());
    QTRY_VERIFY_WITH_TIMEOUT(sim->commands().contains(QStringLiteral("pt 10")), 5000);
    QVERIFY(sim->commands().contains(QStringLiteral("pt 11")));
}

void TestProbeLinkEndToEnd::unplugIsNoticedAndReconnects_data()
{
    // The mode is stored as an int in the data column and cast back to ProbeSimulator::Mode when
    // fetched.
    QTest::addColumn<int>("mode");  // ProbeSimulator::Mode
    QTest::newRow("usb") << int(ProbeSimulator::Mode::USB);
    QTest::newRow("original_probe_codec_only") << int(ProbeSimulator::Mode::ORIG);
}

void TestProbeLinkEndToEnd::unplugIsNoticedAndReconnects()
{
    QFETCH(int, mode);
    auto sim = startSimulator(ProbeSimulator::Mode(mode));
    QVERIFY(sim);
    Probe probe(0);
    probe.changeMode(mode == int(ProbeSimulator::Mode::ORIG) ? OperationMode::ORIG : OperationMode::USB);
    QCOMPARE(probe.initialiseProbeAuto(), 1);
    QSignalSpy status(&probe, &Probe::portStatusChanged);
    // Schedules attemptReconnection 100 ms after a down status, from the event loop rather than
    // inside the signal emission.
    connect(&probe, &Probe::portStatusChanged, &probe, [&probe](bool up) {
        if (!up)
            QTimer::singleShot(100, &probe, &Probe::attemptReconnection);
    });
    sim->unplug();
    QTRY_VERIFY_WITH_TIMEOUT(!status.isEmpty(), 8000);
    QCOMPARE(status.first().first().toBool(), false);
    QVERIFY(!probe.isConnected());

    sim->plug();
    QTRY_VERIFY_WITH_TIMEOUT(probe.isConnected(), 10000);
    // After replugging, the newest status must be up, following the first, down one.
    QCOMPARE(status.last().first().toBool(), true);
}

void TestProbeLinkEndToEnd::bluetoothProbeConnectsThroughRegistryPort()
{
    auto sim = startSimulator(ProbeSimulator::Mode::BT);
    QVERIFY(sim);
    Probe probe(0);
    probe.changeMode(OperationMode::BT);
    // Switching to Bluetooth mode sets the sampling frequency before any connection is made.
    QCOMPARE(probe.controller()->getSamplingFrequency(), 16);
    const SettingsDialog::Settings s = bluetoothPortSettings();
    QCOMPARE(s.name, QStringLiteral("COM7"));
    QSignalSpy connected(&probe, &Probe::probeConnected);
    // The slot is reached by name through the meta-object system. With a direct call on this
    // thread it finishes before invokeMethod returns, so the connection is checked right away.
    QVERIFY(QMetaObject::invokeMethod(&probe, "connectToBTport", Q_ARG(SettingsDialog::Settings, s)));
    QVERIFY(probe.isConnected());
    QCOMPARE(connected.count(), 1);
    QCOMPARE(connected.first().first().value<OperationMode>(), OperationMode::BT);

    QSignalSpy synced(probe.controller(), &ProbeComms::synchronised);
    probe.controller()->synchronise();
    QVERIFY(synced.wait(5000));
    // The simulator must have received the "r" command during synchronisation.
    QTRY_VERIFY_WITH_TIMEOUT(sim->commands().contains(QStringLiteral("r")), 5000);
    QCOMPARE(probe.controller()->getProbeSerialNo(), QStringLiteral("PLR-000123"));
}

void TestProbeLinkEndToEnd::bluetoothAudioAt125BlocksOf128PerSecond()
{
    auto sim = startSimulator(ProbeSimulator::Mode::BT);
    QVERIFY(sim);
    Probe probe(0);
    probe.changeMode(OperationMode::BT);
    QVERIFY(QMetaObject::invokeMethod(&probe, "connectToBTport", Q_ARG(SettingsDialog::Settings, bluetoothPortSettings())));
    QVERIFY(probe.isConnected());
    BlockCounter counter;
    counter.expectedSize = 128;
    QVERIFY(probe.startStreaming(&countBlock, 128, &counter));
    QTRY_VERIFY_WITH_TIMEOUT(counter.blocks >= 10, 5000);
    // Counting starts after 10 blocks so start-up delay stays out of the rate.
    const int first = counter.blocks;
    QElapsedTimer clock;
    clock.start();
    QTRY_VERIFY_WITH_TIMEOUT(clock.elapsed() >= 2000, 5000);
    // Wall-clock rate, loosely (a loaded machine delays the event loop), then the exact account:
    // every 1 ms frame carries 16 samples per channel, 8 frames make one block of 128.
    const double perSecond = (counter.blocks - first) * 1000.0 / clock.elapsed();
    QVERIFY2(perSecond > 60 && perSecond < 200, qPrintable(QString::number(perSecond)));
    const int blocks = counter.blocks;
    // Expected blocks are frames sent divided by 8. For example, 2000 frames give 250, so between
    // 230 and 250 blocks pass; delivering more blocks than frames allow fails.
    const int expected = int(sim->framesSent() / 8);
    QVERIFY2(blocks <= expected && blocks >= expected - 20,
             qPrintable(QStringLiteral("%1 blocks for %2 frames").arg(blocks).arg(sim->framesSent())));
    QCOMPARE(counter.wrongSize.load(), 0);
    QVERIFY(counter.nonZero > counter.blocks / 2);
    // A full-rate stream must not be flagged as a low Bluetooth data rate.
    QVERIFY(!probe.controller()->isBluetoothDataRateLow());
    probe.stopStreaming();
}

void TestProbeLinkEndToEnd::bluetoothRepliesSurviveSplitting()
{
    auto sim = startSimulator(ProbeSimulator::Mode::BT);
    QVERIFY(sim);
    // Replies arrive in pieces, yet synchronisation and turnON must still complete, with powerON
    // carrying true.
    sim->faults().splitReplies = true;
    Probe probe(0);
    probe.changeMode(OperationMode::BT);
    QVERIFY(QMetaObject::invokeMethod(&probe, "connectToBTport", Q_ARG(SettingsDialog::Settings, bluetoothPortSettings())));
    QSignalSpy synced(probe.controller(), &ProbeComms::synchronised);
    probe.controller()->synchronise();
    QVERIFY(synced.wait(5000));
    QSignalSpy power(probe.controller(), &ProbeComms::powerON);
    probe.controller()->turnON(ControlMode::TransceiverOn);
    QVERIFY(power.wait(5000));
    QCOMPARE(power.first().first().toBool(), true);
}

void TestProbeLinkEndToEnd::bluetoothUnplugAndReconnect()
{
    auto sim = startSimulator(ProbeSimulator::Mode::BT);
    QVERIFY(sim);
    Probe probe(0);
    probe.changeMode(OperationMode::BT);
    QVERIFY(QMetaObject::invokeMethod(&probe, "connectToBTport", Q_ARG(SettingsDialog::Settings, bluetoothPortSettings())));
    QVERIFY(probe.isConnected());
    QSignalSpy status(&probe, &Probe::portStatusChanged);
    sim->unplug();
    QTRY_VERIFY_WITH_TIMEOUT(!status.isEmpty(), 8000);
    QCOMPARE(status.first().first().toBool(), false);
    QVERIFY(!probe.isConnected());
    // The plug is scheduled 300 ms ahead. The check right after attemptReconnection shows the call
    // returns connected, so the timer fires while it runs.
    QTimer::singleShot(300, sim.get(), [&sim] { sim->plug(); });
    probe.attemptReconnection();
    QVERIFY(probe.isConnected());
    QCOMPARE(status.last().first().toBool(), true);
}

void TestProbeLinkEndToEnd::usbReplyFaults_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<bool>("synchronised");
    QTest::addColumn<QString>("console");
    QTest::addColumn<QString>("log");
    // Each row gives the fault keyword, whether synchronisation is expected, text the console must
    // show, and a log prefix; an empty string skips that check.
    QTest::newRow("none") << "" << true << "" << "";
    QTest::newRow("short_param") << "shortparam" << false << "Sync command processing error:" << "";
    QTest::newRow("split") << "split" << true << "" << "";
    QTest::newRow("err_to_all") << "err" << false << "ERR" << "";
    QTest::newRow("oversize") << "oversize" << false << "" << "Cleared reply buffer, size was";
}

void TestProbeLinkEndToEnd::usbReplyFaults()
{
    QFETCH(QString, fault);
    QFETCH(bool, synchronised);
    QFETCH(QString, console);
    QFETCH(QString, log);
    auto sim = startSimulator(ProbeSimulator::Mode::USB);
    QVERIFY(sim);
    ProbeSimulator::Faults& f = sim->faults();
    // At most one fault flag is set per row; "none" leaves all four false.
    f.shortParam = fault == QLatin1String("shortparam");
    f.splitReplies = fault == QLatin1String("split");
    f.errorToAll = fault == QLatin1String("err");
    f.oversizeReplies = fault == QLatin1String("oversize");
    Probe probe(0);
    QCOMPARE(probe.initialiseProbeAuto(), 1);
    ProbeComms* comms = probe.controller();
    QSignalSpy synced(comms, &ProbeComms::synchronised);
    QSignalSpy logs(comms, &ProbeComms::logMsg);
    QSignalSpy errors(comms, &ProbeComms::cmdError);
    comms->synchronise();
    // The negative rows are judged only after the simulator has seen "r", so they cannot pass
    // merely because the command was never sent.
    QTRY_VERIFY_WITH_TIMEOUT(sim->commands().contains(QStringLiteral("r")), 5000);
    if (synchronised) {
        QTRY_COMPARE_WITH_TIMEOUT(synced.count(), 1, 5000);
    } else {
        QTest::qWait(300);
        QCOMPARE(synced.count(), 0);
    }
    if (!console.isEmpty())
        QTRY_VERIFY_WITH_TIMEOUT(comms->console()->toPlainText().contains(console), 3000);
    if (!log.isEmpty()) {
        // Passes when any logMsg's first argument starts with the prefix.
        QTRY_VERIFY_WITH_TIMEOUT(std::any_of(logs.begin(), logs.end(), [&log](const QList<QVariant>& args) {
                                     return args.first().toString().startsWith(log);
                                 }),
                                 3000);
    }
    if (fault == QLatin1String("err"))
        QTRY_VERIFY_WITH_TIMEOUT(!errors.isEmpty() && errors.last().first().toBool(), 3000);
}

void TestProbeLinkEndToEnd::silentProbeStreamsZeros()
{
    auto sim = startSimulator(ProbeSimulator::Mode::USB);
    QVERIFY(sim);
    // A silent probe still delivers at least 20 correctly timed blocks, none with both channels
    // non-zero.
    sim->faults().silence = true;
    Probe probe(0);
    QCOMPARE(probe.initialiseProbeAuto(), 1);
    BlockCounter counter;
    counter.expectedSize = 256;
    QVERIFY(probe.startStreaming(&countBlock, 256, &counter));
    QTRY_VERIFY_WITH_TIMEOUT(counter.blocks >= 20, 5000);
    probe.stopStreaming();
    QCOMPARE(counter.nonZero.load(), 0);
}

void TestProbeLinkEndToEnd::bluetoothLowDataRateCountsAsLost()
{
    auto sim = startSimulator(ProbeSimulator::Mode::BT);
    QVERIFY(sim);
    sim->faults().lowDataRate = true;
    Probe probe(0);
    probe.changeMode(OperationMode::BT);
    QVERIFY(QMetaObject::invokeMethod(&probe, "connectToBTport", Q_ARG(SettingsDialog::Settings, bluetoothPortSettings())));
    QVERIFY(probe.isConnected());
    // About 8 kB a second: four low seconds in a row mark the link dead.
    QTRY_VERIFY_WITH_TIMEOUT(probe.controller()->isBluetoothDataRateLow(), 10000);
    // The spy starts after the low rate is flagged, so the single down status comes from this
    // updateProbeStatus call, which also drops the connection.
    QSignalSpy status(&probe, &Probe::portStatusChanged);
    QVERIFY(QMetaObject::invokeMethod(&probe, "updateProbeStatus"));
    QCOMPARE(status.count(), 1);
    QCOMPARE(status.first().first().toBool(), false);
    QVERIFY(!probe.isConnected());
}

QTEST_MAIN(TestProbeLinkEndToEnd)
#include "tst_probelinkend2end.moc"
