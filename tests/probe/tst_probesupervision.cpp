// Connection supervision: mode changes, the retry cycle and its limit, readings requests, the
// presence check, the Bluetooth settings-first connection and the batch-file runner.

#include "platform/registry/standindevices.h"
#include "probe/modeselectdialog.h"
#include "probe/probe.h"
#include "probe/probecomms.h"
#include "probe/probelink.h"
#include "probe/settingsdialog.h"
#include "tests/probe/pseudoterminal.h"
#include "tests/probe/scripteddevice.h"
#include "tests/support/scriptedprompter.h"

#include <QApplication>
#include <QComboBox>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

class TestProbeSupervision : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();
    void changeModeToTheSameModeKeepsTheConnection();
    void selectOrigWhileConnectedEndsAtTheFirstTick();
    void twentyOneFailuresEndWithDeviceNotFound();
    void failureBoxGoesWhenTheProbeConnects();
    void refusedRefreshIsNotAnAttempt();
    void retryTickInBluetoothModeOnlyStops();
    void readingsAskForStatusUntilSynchronised();
    void presenceCheckStartsReconnection();
    void bluetoothPanelWaitsForSettings();
    void bluetoothConnectLoopCanBeCancelled();
    void batchFileLines_data();
    void batchFileLines();

private:
    void connectBluetooth(Probe& probe, const PseudoTerminal& pty);
    QTemporaryDir m_dir;
    // A virtual audio device registered once for the whole run and removed in cleanupTestCase.
    std::shared_ptr<ScriptedDevice> m_codec;
};

void TestProbeSupervision::initTestCase()
{
    qputenv("PELORIAN_PLATFORM_DIR", QFile::encodeName(m_dir.path()));
    m_codec = std::make_shared<ScriptedDevice>(QStringLiteral("USB Audio CODEC"), 2, 2);
    AudioSystem::addVirtualDevice(m_codec);
}

void TestProbeSupervision::cleanupTestCase()
{
    AudioSystem::removeVirtualDevice(m_codec);
}

void TestProbeSupervision::init()
{
    QFile::remove(StandInDevices::filePath());
}

void TestProbeSupervision::connectBluetooth(Probe& probe, const PseudoTerminal& pty)
{
    // Bluetooth mode, then a connection to the pseudo-terminal's path at 460800 baud; the checks
    // inside fail the calling test.
    probe.changeMode(OperationMode::BT);
    SettingsDialog::Settings s;
    s.name = pty.devicePath();
    s.baudRate = 460800;
    QVERIFY(QMetaObject::invokeMethod(&probe, "connectToBTport", Q_ARG(SettingsDialog::Settings, s)));
    QVERIFY(probe.isConnected());
}

void TestProbeSupervision::changeModeToTheSameModeKeepsTheConnection()
{
    StandInDevices devices;
    devices.usbDevices.append({0x08BB, 0x29C0});
    QVERIFY(devices.save());
    Probe probe(int(OperationMode::ORIG));
    QCOMPARE(probe.initialiseProbeAuto(), 1);
    // Re-selecting ORIG keeps the connection. Switching to USB drops it, returns the comms to
    // command mode, and sets the stream rate to 32000.
    probe.changeMode(OperationMode::ORIG);
    QVERIFY(probe.isConnected());
    probe.changeMode(OperationMode::USB);
    QVERIFY(!probe.isConnected());
    QCOMPARE(probe.controller()->getMode(), ProbeMode::CommandMode);
    QCOMPARE(probe.streamRate(), 32000u);
}

void TestProbeSupervision::selectOrigWhileConnectedEndsAtTheFirstTick()
{
    StandInDevices devices;
    devices.usbDevices.append({0x08BB, 0x2902});
    QVERIFY(devices.save());
    Probe probe(int(OperationMode::ORIG));
    QCOMPARE(probe.initialiseProbeAuto(), 1);
    QSignalSpy connecting(&probe, &Probe::connecting);
    QSignalSpy status(&probe, &Probe::portStatusChanged);
    // While connected, selectOrigMode emits connecting once, and the first retry tick connects
    // again with no status change.
    probe.selectOrigMode();
    QCOMPARE(connecting.count(), 1);
    QVERIFY(QMetaObject::invokeMethod(&probe, "tryUSBConnect"));
    QVERIFY(probe.isConnected());
    QCOMPARE(status.count(), 0);
}

void TestProbeSupervision::twentyOneFailuresEndWithDeviceNotFound()
{
    ScriptedPrompter prompter;
    Probe probe(0, nullptr, prompter);
    QSignalSpy status(&probe, &Probe::portStatusChanged);
    // Twenty failed ticks stay silent. The 21st emits one down status and one prompt, formatted
    // "title|text", which may arrive later, hence QTRY.
    for (int attempt = 1; attempt <= 20; ++attempt)
        QVERIFY(QMetaObject::invokeMethod(&probe, "tryUSBConnect"));
    QCOMPARE(status.count(), 0);
    QVERIFY(QMetaObject::invokeMethod(&probe, "tryUSBConnect"));
    QCOMPARE(status.count(), 1);
    QCOMPARE(status.first().first().toBool(), false);
    QTRY_COMPARE(
        prompter.asked(),
        QStringList{QStringLiteral("Connection Error|Cannot connect to probe.\nDevice not found")});
}

// The "Cannot connect to probe." box of a reconnection (connection dialog hidden) stands centred
// over the window, and a connection made while it is open closes it: it never outlives the
// failure it reports. Real boxes, offscreen.
void TestProbeSupervision::failureBoxGoesWhenTheProbeConnects()
{
    QWidget window;
    window.setGeometry(200, 150, 900, 600);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    Probe probe(int(OperationMode::ORIG));
    probe.setDialogWindow(&window);
    QSignalSpy status(&probe, &Probe::portStatusChanged);

    QString text;
    QWidget* parent = nullptr;
    QPoint centre;
    bool stillOpen = false;
    QTimer watch;
    // Runs every 20 ms, including while the box's own event loop blocks tryUSBConnect. It records
    // only the first box, then makes the device present, connects, and notes whether the box is
    // still open.
    connect(&watch, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !text.isEmpty())
            return;
        text = box->text();
        parent = box->parentWidget();
        centre = box->frameGeometry().center();
        // The probe comes back while the box is open.
        StandInDevices devices;
        devices.usbDevices.append({0x08BB, 0x29C0});
        QVERIFY(devices.save());
        QCOMPARE(probe.initialiseProbeAuto(), 1);
        stillOpen = box->isVisible();
    });
    watch.start(20);
    for (int attempt = 1; attempt <= 21; ++attempt)
        QVERIFY(QMetaObject::invokeMethod(&probe, "tryUSBConnect"));
    watch.stop();

    QCOMPARE(text, QStringLiteral("Cannot connect to probe.\nDevice not found"));
    QCOMPARE(parent, &window);
    // The box centre must lie within 40 pixels (Manhattan distance) of the window centre.
    QVERIFY2((centre - window.frameGeometry().center()).manhattanLength() < 40,
             qPrintable(QString("%1,%2").arg(centre.x()).arg(centre.y())));
    QVERIFY(!stillOpen);
    QVERIFY(probe.isConnected());
    // Not connected, then connected: the failure is not reported again after the connection.
    QCOMPARE(status.count(), 2);
    QCOMPARE(status.last().first().toBool(), true);
}

void TestProbeSupervision::refusedRefreshIsNotAnAttempt()
{
    ScriptedPrompter prompter;
    Probe probe(0, nullptr, prompter);
    // Another user's stream (the manager's output) runs: the device list must not be refreshed.
    AudioBackend& audio = AudioSystem::backend();
    AudioStreamParameters out;
    out.device = 0;
    out.channelCount = 2;
    AudioStreamHandle stream = kNoAudioStream;
    const AudioStreamCallback silent = [](const void*, void*, unsigned long, const AudioStreamTimeInfo*,
                                          unsigned long, void*) { return kAudioContinue; };
    // A running output stream on device 0 makes every retry tick refuse the refresh: 25 ticks give
    // no status. After the stream closes, 21 ticks give exactly one failure, so the refused ticks
    // were not counted toward the limit.
    QCOMPARE(audio.openStream(&stream, nullptr, &out, 32000, 256, kAudioClipOff, silent, nullptr), kAudioNoError);
    QCOMPARE(audio.startStream(stream), kAudioNoError);
    QSignalSpy status(&probe, &Probe::portStatusChanged);
    for (int tick = 0; tick < 25; ++tick)
        QVERIFY(QMetaObject::invokeMethod(&probe, "tryUSBConnect"));
    QCOMPARE(status.count(), 0);
    QCOMPARE(audio.abortStream(stream), kAudioNoError);
    QCOMPARE(audio.closeStream(stream), kAudioNoError);
    for (int tick = 0; tick < 21; ++tick)
        QVERIFY(QMetaObject::invokeMethod(&probe, "tryUSBConnect"));
    QCOMPARE(status.count(), 1);
}

void TestProbeSupervision::retryTickInBluetoothModeOnlyStops()
{
    Probe probe(0);
    probe.changeMode(OperationMode::BT);
    QSignalSpy status(&probe, &Probe::portStatusChanged);
    QSignalSpy log(&probe, &Probe::logMsg);
    // In Bluetooth mode the USB retry tick emits neither a status nor a log message.
    QVERIFY(QMetaObject::invokeMethod(&probe, "tryUSBConnect"));
    QCOMPARE(status.count(), 0);
    QCOMPARE(log.count(), 0);
}

void TestProbeSupervision::readingsAskForStatusUntilSynchronised()
{
    PseudoTerminal pty;
    Probe probe(0);
    connectBluetooth(probe, pty);
    ProbeComms* comms = probe.controller();
    QVERIFY(QMetaObject::invokeMethod(&probe, "updateProbeReadings"));
    // Before synchronisation, readings ask for "RECDM r".
    QCOMPARE(comms->pendingCommands().last(), QStringLiteral("RECDM r\r"));
    QSignalSpy synced(comms, &ProbeComms::synchronised);
    // Builds "param:0,1,...,35", 36 comma-separated values with the trailing comma chopped,
    // written between the 0xFC and 0xFD bytes.
    QByteArray record = "param:";
    for (int i = 0; i < 36; ++i)
        record += QByteArray::number(i) + ',';
    record.chop(1);
    pty.write('\xFC' + record + '\xFD');
    QVERIFY(synced.wait(3000));
    QVERIFY(QMetaObject::invokeMethod(&probe, "updateProbeReadings"));
    // Once synchronised, readings ask for "RECDM pa"; after a close and a new connection they ask
    // for "RECDM r" again, so the synchronised state does not survive the connection.
    QCOMPARE(comms->pendingCommands().last(), QStringLiteral("RECDM pa\r"));
    probe.closeConnection();
    connectBluetooth(probe, pty);
    QVERIFY(QMetaObject::invokeMethod(&probe, "updateProbeReadings"));
    QCOMPARE(comms->pendingCommands().last(), QStringLiteral("RECDM r\r"));
}

void TestProbeSupervision::presenceCheckStartsReconnection()
{
    Probe probe(int(OperationMode::ORIG));
    QSignalSpy log(&probe, &Probe::logMsg);
    QSignalSpy connecting(&probe, &Probe::connecting);
    QVERIFY(QMetaObject::invokeMethod(&probe, "updateProbeStatus"));
    QCOMPARE(log.count(), 0);  // absent at start: unchanged status stays silent
    StandInDevices devices;
    devices.usbDevices.append({0x08BB, 0x29C6});
    QVERIFY(devices.save());
    QVERIFY(QMetaObject::invokeMethod(&probe, "updateProbeStatus"));
    QCOMPARE(log.first().first().toString(), QStringLiteral("updateProbeStatus 1"));
    QCOMPARE(connecting.count(), 2);  // the check's own, then the reconnection's
    QTRY_VERIFY_WITH_TIMEOUT(probe.isConnected(), 5000);  // the retry cycle connects it

    QSignalSpy status(&probe, &Probe::portStatusChanged);
    QVERIFY(StandInDevices().save());
    QVERIFY(QMetaObject::invokeMethod(&probe, "updateProbeStatus"));
    QCOMPARE(log.last().first().toString(), QStringLiteral("updateProbeStatus 0"));
    QCOMPARE(status.count(), 1);
    QVERIFY(!probe.isConnected());
}

void TestProbeSupervision::bluetoothPanelWaitsForSettings()
{
    PseudoTerminal pty;
    StandInDevices devices;
    devices.serialPorts.append({pty.devicePath(), QStringLiteral("Test port"), QString(), QString(),
                                pty.devicePath(), 0, 0});
    QVERIFY(devices.save());
    Probe probe(0);
    probe.changeMode(OperationMode::BT);
    // In Bluetooth mode the first initialiseProbe opens the settings dialog and returns false.
    // Apply emits settingsUpdated once, and the second call connects to the chosen
    // pseudo-terminal.
    QVERIFY(!probe.initialiseProbe());  // the settings dialog opens; nothing is connected yet
    QVERIFY(!probe.isConnected());
    SettingsDialog* dialog = probe.probelink()->settingsDialog();
    QVERIFY(dialog->isVisible());
    auto* ports = dialog->findChild<QComboBox*>(QStringLiteral("serialPortInfoListBox"));
    ports->setCurrentIndex(ports->findText(pty.devicePath()));
    QSignalSpy updated(&probe, &Probe::settingsUpdated);
    dialog->findChild<QPushButton*>(QStringLiteral("applyButton"))->click();
    QCOMPARE(updated.count(), 1);
    QVERIFY(probe.initialiseProbe());
    QVERIFY(probe.isConnected());
    QVERIFY(probe.probelink()->isBTConnected());
}

void TestProbeSupervision::bluetoothConnectLoopCanBeCancelled()
{
    Probe probe(0);
    probe.changeMode(OperationMode::BT);
    SettingsDialog::Settings s;
    // A port path that does not exist. The cancel fires after 300 ms, and connectToBTport must
    // return within 5 s with one down status.
    s.name = m_dir.filePath(QStringLiteral("no-such-port"));
    QSignalSpy status(&probe, &Probe::portStatusChanged);
    QTimer::singleShot(300, &probe, &Probe::cancelConnectingProcess);
    QElapsedTimer clock;
    clock.start();
    QVERIFY(QMetaObject::invokeMethod(&probe, "connectToBTport", Q_ARG(SettingsDialog::Settings, s)));
    QVERIFY(clock.elapsed() < 5000);
    QCOMPARE(status.count(), 1);
    QCOMPARE(status.first().first().toBool(), false);
    QVERIFY(!probe.isConnected());
}

void TestProbeSupervision::batchFileLines_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<int>("logged");
    // Each row gives the lines, the exit code returned, and the logMsg count. Every line, even one
    // that cannot start, is logged once, and the last line's code is returned: "false" gives 1, an
    // empty file gives 0 with no logs, and a missing file gives 0.
    QTest::newRow("three_lines_last_code") << QStringList{"true", "true", "sh -c \"exit 3\""} << 3 << 3;
    QTest::newRow("no_lines") << QStringList{} << 0 << 0;
    QTest::newRow("unstartable_line_passed_over") << QStringList{"/no/such/program", "false"} << 1 << 2;
}

void TestProbeSupervision::batchFileLines()
{
    QFETCH(QStringList, lines);
    QFETCH(int, exitCode);
    QFETCH(int, logged);
    const QString path = m_dir.filePath(QStringLiteral("audioAutoConfigure.bat"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Text));
    file.write(lines.join(QLatin1Char('\n')).toUtf8());
    file.close();
    Probe probe(0);
    QSignalSpy log(&probe, &Probe::logMsg);
    QCOMPARE(probe.runProcessBatLines(QFile::encodeName(path)), exitCode);
    QCOMPARE(log.count(), logged);
    QCOMPARE(probe.runProcessBatLines("audioAutoConfigure-missing.bat"), 0);
}

QTEST_MAIN(TestProbeSupervision)
#include "tst_probesupervision.moc"
