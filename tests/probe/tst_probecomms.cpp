// The command link over a pseudo-terminal: command encoding and range rules, queueing and pacing,
// replies in command mode, data-rate watch, console and frequency sweep. Everything runs twice: in
// the C locale and with the user's decimal separator a comma.

#include "probe/console.h"
#include "probe/freqcalibdialog.h"
#include "probe/probecomms.h"
#include "tests/probe/decimalcommalocale.h"
#include "tests/probe/pseudoterminal.h"
#include "platform/registry/standindevices.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <functional>
#include <limits>
#include <map>

class TestProbeComms : public QObject {
    Q_OBJECT

private slots:
    // Global data: every test below runs once per row, so each must pass both in the C locale and
    // with a decimal comma.
    void initTestCase_data();
    void initTestCase();
    void init();
    void cleanup();
    void commandEncoding_data();
    void commandEncoding();
    void samplingFrequency_data();
    void samplingFrequency();
    void modesWrapCommands();
    void closedPortDropsCommandsSilently();
    void oneCommandPerTick();
    void commandModeReplies();
    void replyBufferIsCapped();
    void dataModeReplyAndClearingNotice();
    void powerDownAndResourceErrorClose();
    void vanishedTerminalCountsAsLost();
    void dataRateWatch();
    void autoConnectNeedsTheProbeVendor_data();
    void autoConnectNeedsTheProbeVendor();
    void consoleLines_data();
    void consoleLines();
    void sweep_data();
    void sweep();
    void sweepCancelAndBadStep();

private:
    // Port settings for a path at 115200 baud, given both as a number and as text.
    SettingsDialog::Settings settingsFor(const QString& path) const;
    QTemporaryDir m_dir;
    std::unique_ptr<PseudoTerminal> m_pty;
    std::unique_ptr<ProbeComms> m_comms;
};

void TestProbeComms::initTestCase()
{
    qputenv("PELORIAN_PLATFORM_DIR", QFile::encodeName(m_dir.path()));
}

SettingsDialog::Settings TestProbeComms::settingsFor(const QString& path) const
{
    SettingsDialog::Settings s;
    s.name = path;
    s.baudRate = 115200;
    s.stringBaudRate = QStringLiteral("115200");
    return s;
}

void TestProbeComms::initTestCase_data()
{
    DecimalCommaLocale::addRows();
}

void TestProbeComms::init()
{
    // use returns a reason when the locale cannot be applied; the row is then skipped rather than
    // run in the wrong locale.
    QFETCH_GLOBAL(bool, decimalComma);
    const QString skip = DecimalCommaLocale::use(decimalComma);
    if (!skip.isEmpty())
        QSKIP(qPrintable(skip));
    // Drops any device list an earlier test saved, so autoConnect sees only what its own test
    // writes.
    QFile::remove(StandInDevices::filePath());
    m_pty = std::make_unique<PseudoTerminal>();
    QVERIFY(m_pty->isValid());
    // Every test starts with the port open on the pseudo-terminal in command mode; tests needing
    // another mode switch afterwards.
    m_comms = std::make_unique<ProbeComms>(std::make_shared<QSerialPort>());
    m_comms->setMode(ProbeMode::CommandMode);
    QVERIFY(m_comms->openSerialPort(settingsFor(m_pty->devicePath())));
}

void TestProbeComms::cleanup()
{
    // The comms object goes first, while the terminal it has open still exists.
    m_comms.reset();
    m_pty.reset();
}

void TestProbeComms::commandEncoding_data()
{
    QTest::addColumn<QString>("call");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("queued");
    // Tx level takes 0 to 1023; 1024 and -1 are refused.
    QTest::newRow("txlevel_1023") << "pl1023" << true << "pl 1023";
    QTest::newRow("txlevel_1024") << "pl1024" << false << "";
    QTest::newRow("txlevel_-1") << "pl-1" << false << "";
    // Match level takes 0 to 7.
    QTest::newRow("match_7") << "pm7" << true << "pm 7";
    QTest::newRow("match_8") << "pm8" << false << "";
    // The queued value is four times the requested frequency (5.3 becomes 21.2), written with six
    // decimals and a point even in the decimal-comma row.
    QTest::newRow("frequency_5.3") << "fc5.3" << true << "fc 21.200000";
    // Frequencies of 100.5, NaN or below zero are refused.
    QTest::newRow("frequency_100.5") << "fc100.5" << false << "";
    QTest::newRow("frequency_nan") << "fcnan" << false << "";
    QTest::newRow("timeout_0") << "xt0" << true << "xt 0.000000";
    // 1e10 is refused because its text would be too long for the command.
    QTest::newRow("timeout_too_long_text") << "xt1e10" << false << "";
    QTest::newRow("reference_5") << "fr5" << true << "fr 5.000000";
    QTest::newRow("reference_fraction") << "fr4.0625" << true << "fr 4.062500";
    QTest::newRow("frequency_negative") << "fc-0.5" << false << "";
    // On sends 11, off sends 10, and touch control only updates the stored parameters.
    QTest::newRow("turn_on") << "pt_on" << true << "pt 11";
    QTest::newRow("turn_off") << "pt_off" << true << "pt 10";
    QTest::newRow("touch_control_sends_nothing") << "pt_touch" << true << "";
    QTest::newRow("clock_on") << "fe_on" << true << "fe 11";
    QTest::newRow("bt_power_off") << "bp_off" << true << "bp 10";
    // The time command lists seconds, minutes, hours, day, month, the year as two digits and the
    // day of the week, each followed by a space.
    QTest::newRow("time") << "u" << true << "u 5 30 14 15 12 26 2 ";
    QTest::newRow("bt_close") << "bclose" << true << "bCLOSE 10";
    QTest::newRow("bt_name") << "bname" << true << "bSET NAME=Probe 7";
    // Text arguments holding CR or LF, or 300 characters long, are refused and nothing is queued.
    QTest::newRow("bt_name_with_cr") << "bname_cr" << false << "";
    QTest::newRow("text_arg_with_lf") << "sendcmd_lf" << false << "";
    QTest::newRow("text_arg_too_long") << "sendcmd_long" << false << "";
    QTest::newRow("int_arg") << "sendcmd_int" << true << "xz 42";
}

void TestProbeComms::commandEncoding()
{
    QFETCH(QString, call);
    QFETCH(bool, accepted);
    QFETCH(QString, queued);
    // Maps row keys to calls; at() throws on a key missing here, so every row's call needs an
    // entry.
    static const std::map<QString, std::function<bool(ProbeComms&)>> calls = {
        {"pl1023", [](ProbeComms& c) { return c.setTXLevel(1023); }},
        {"pl1024", [](ProbeComms& c) { return c.setTXLevel(1024); }},
        {"pl-1", [](ProbeComms& c) { return c.setTXLevel(-1); }},
        {"pm7", [](ProbeComms& c) { return c.setMatchLevel(7); }},
        {"pm8", [](ProbeComms& c) { return c.setMatchLevel(8); }},
        {"fc5.3", [](ProbeComms& c) { return c.setFrequency(5.3); }},
        {"fc100.5", [](ProbeComms& c) { return c.setFrequency(100.5); }},
        {"fcnan", [](ProbeComms& c) { return c.setFrequency(std::numeric_limits<double>::quiet_NaN()); }},
        {"xt0", [](ProbeComms& c) { return c.setTimeout(0); }},
        {"xt1e10", [](ProbeComms& c) { return c.setTimeout(1e10); }},
        {"fr5", [](ProbeComms& c) { return c.setRefFrequency(5); }},
        {"fr4.0625", [](ProbeComms& c) { return c.setRefFrequency(4.0625); }},
        {"fc-0.5", [](ProbeComms& c) { return c.setFrequency(-0.5); }},
        {"pt_on", [](ProbeComms& c) { c.turnON(ControlMode::TransceiverOn); return true; }},
        {"pt_off", [](ProbeComms& c) { c.turnON(ControlMode::TransceiverOff); return true; }},
        {"pt_touch", [](ProbeComms& c) { c.turnON(ControlMode::TouchControl); return c.getCopyofParams().controlMode == ControlMode::TouchControl; }},
        {"fe_on", [](ProbeComms& c) { c.turnONClock(true); return c.getCopyofParams().clockOn; }},
        {"bp_off", [](ProbeComms& c) { c.setBTPower(false); return true; }},
        {"u", [](ProbeComms& c) { c.updateTime(QDateTime(QDate(2026, 12, 15), QTime(14, 30, 5))); return true; }},
        {"bclose", [](ProbeComms& c) { return c.disconnectBT(); }},
        {"bname", [](ProbeComms& c) { return c.setBTname(QStringLiteral("Probe 7")); }},
        {"bname_cr", [](ProbeComms& c) { return c.setBTname(QStringLiteral("Probe\r7")); }},
        {"sendcmd_lf", [](ProbeComms& c) { return c.sendCmd("xz", QStringLiteral("a\nb")); }},
        {"sendcmd_long", [](ProbeComms& c) { return c.sendCmd("xz", QString(300, QLatin1Char('a'))); }},
        {"sendcmd_int", [](ProbeComms& c) { return c.sendCmd("xz", 42); }},
    };
    // Taken first, so a refused call can be shown to leave the stored tx level as it was.
    const CParameters before = m_comms->getCopyofParams();
    QCOMPARE(calls.at(call)(*m_comms), accepted);
    // Nothing is sent without a transmitCmds tick, so the queue shows exactly what the call added:
    // one command or none.
    QCOMPARE(m_comms->pendingCommands(), queued.isEmpty() ? QStringList() : QStringList{queued});
    if (call == QLatin1String("fc5.3")) {
        // The stored clock frequency is the scaled 21.2, while getFrequency returns the 5.3 that
        // was asked for.
        QCOMPARE(m_comms->getCopyofParams().clockFreq, 21.2);
        QCOMPARE(m_comms->getFrequency(), 5.3);
    }
    if (!accepted)
        QCOMPARE(m_comms->getCopyofParams().txLevel, before.txLevel);
}

void TestProbeComms::samplingFrequency_data()
{
    QTest::addColumn<int>("kHz");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("96") << 96 << true;
    QTest::newRow("8") << 8 << true;
    QTest::newRow("32") << 32 << true;
    // Refused values include 0, 6 below 8, odd 95 and 98 above 96.
    QTest::newRow("0_would_stall") << 0 << false;
    QTest::newRow("6_below_a_batch") << 6 << false;
    QTest::newRow("95_odd") << 95 << false;
    QTest::newRow("98_above") << 98 << false;
}

void TestProbeComms::samplingFrequency()
{
    QFETCH(int, kHz);
    QFETCH(bool, accepted);
    QSignalSpy changed(m_comms.get(), &ProbeComms::samplingFreqChanged);
    QCOMPARE(m_comms->setSamplingFrequency(kHz), accepted);
    // samplingFreqChanged fires only on success; a refused value leaves the starting 16 kHz in
    // both the getter and the stored parameters.
    QCOMPARE(changed.count(), accepted ? 1 : 0);
    QCOMPARE(m_comms->getSamplingFrequency(), accepted ? kHz : 16);
    QCOMPARE(int(m_comms->getCopyofParams().samplingFreqKHz), accepted ? kHz : 16);
    // Changing the rate queues no command.
    QVERIFY(m_comms->pendingCommands().isEmpty());
}

void TestProbeComms::modesWrapCommands()
{
    QSignalSpy log(m_comms.get(), &ProbeComms::logMsg);
    // In data mode a command is wrapped as "RECDM <cmd>\r".
    m_comms->setMode(ProbeMode::DataMode);
    m_comms->synchronise();
    QCOMPARE(m_comms->pendingCommands(), QStringList{QStringLiteral("RECDM r\r")});
    m_comms->setMode(ProbeMode::OriginalProbe);
    // After the switch to original-probe mode the queue still holds one entry; each synchronise
    // logged once, the last entry being the bare "r".
    m_comms->synchronise();
    QCOMPARE(m_comms->pendingCommands().size(), 1);
    QCOMPARE(log.count(), 2);
    QCOMPARE(log.last().first().toString(), QStringLiteral("r"));
}

void TestProbeComms::closedPortDropsCommandsSilently()
{
    // Queues "r" while the port is open.
    m_comms->synchronise();
    QSignalSpy closed(m_comms.get(), &ProbeComms::portClosed);
    m_comms->closeSerialPort();
    QCOMPARE(closed.count(), 1);
    QSignalSpy log(m_comms.get(), &ProbeComms::logMsg);
    // With the port closed refreshReadings neither logs nor queues: the queue holds only the "r"
    // from before.
    m_comms->refreshReadings();
    QCOMPARE(log.count(), 0);
    QCOMPARE(m_comms->pendingCommands(), QStringList{QStringLiteral("r")});
    // Reopening empties the queue, so commands queued before the close are never sent.
    QVERIFY(m_comms->openSerialPort(settingsFor(m_pty->devicePath())));
    QVERIFY(m_comms->pendingCommands().isEmpty());
}

void TestProbeComms::oneCommandPerTick()
{
    // Ten commands: pm 0 to pm 7, then pm 0 and pm 1.
    for (int i = 0; i < 10; ++i)
        m_comms->sendCmd("pm", i % 8);
    for (int tick = 1; tick <= 3; ++tick) {
        // Each tick sends one command: after tick t, 10 - t remain.
        m_comms->transmitCmds();
        QCOMPARE(m_comms->pendingCommands().size(), 10 - tick);
    }
    // Three commands of four bytes arrive back to back with no terminator: 12 bytes.
    QCOMPARE(m_pty->read(12), QByteArray("pm 0pm 1pm 2"));
}

void TestProbeComms::commandModeReplies()
{
    QSignalSpy power(m_comms.get(), &ProbeComms::powerON);
    // Half a line fires nothing; powerON waits until CR LF completes it.
    m_pty->write("Transc");
    QTest::qWait(50);
    QCOMPARE(power.count(), 0);
    m_pty->write("eiver ON\r\n");
    QVERIFY(power.wait(3000));
    // powerON carries true for "Transceiver ON", and the line is also shown in the console.
    QCOMPARE(power.first().first().toBool(), true);
    QTRY_VERIFY(m_comms->console()->toPlainText().contains(QStringLiteral("Transceiver ON")));
}

void TestProbeComms::replyBufferIsCapped()
{
    QSignalSpy log(m_comms.get(), &ProbeComms::logMsg);
    QSignalSpy error(m_comms.get(), &ProbeComms::cmdError);
    // 5000 bytes with no line end exceed the reply buffer's cap; the buffer is cleared and a
    // notice logged.
    m_pty->write(QByteArray(5000, 'X'));
    QTRY_VERIFY_WITH_TIMEOUT(!log.isEmpty(), 3000);
    QVERIFY(log.first().first().toString().startsWith(QStringLiteral("Cleared reply buffer")));
    // A complete line after the clear is handled normally; cmdError fires twice in all, the last
    // time with false.
    m_pty->write("OK\r\n");
    QTRY_COMPARE_WITH_TIMEOUT(error.count(), 2, 3000);
    QCOMPARE(error.last().first().toBool(), false);
}

void TestProbeComms::dataModeReplyAndClearingNotice()
{
    m_comms->setMode(ProbeMode::DataMode);
    QSignalSpy ready(m_comms.get(), &ProbeComms::samplesReady);
    QSignalSpy power(m_comms.get(), &ProbeComms::powerON);
    // A read holding a reply and no frame still ends with samplesReady.
    m_pty->write("\xFC" "Transceiver ON" "\xFD");
    QVERIFY(power.wait(3000));
    // samplesReady fires although the read held no frame, and the sample buffer stays empty.
    QVERIFY(ready.count() >= 1);
    QVERIFY(m_comms->bluetoothSamples().empty());
    QTRY_VERIFY(m_comms->console()->toPlainText().contains(QStringLiteral("Transceiver ON")));

    // 32-byte frames read at 32 kHz (64-byte frames) stay fragments until the buffer passes 2000 bytes.
    QVERIFY(m_comms->setSamplingFrequency(32));
    QSignalSpy log(m_comms.get(), &ProbeComms::logMsg);
    // 0xFF and 32 bytes make 33 bytes a write, short of a 64-byte frame; 70 writes reach 2310
    // bytes, past the 2000-byte limit, and the loop stops once the notice is logged.
    const QByteArray frame = '\xFF' + QByteArray(32, char(121));
    for (int i = 0; i < 70 && log.isEmpty(); ++i) {
        m_pty->write(frame);
        QTest::qWait(5);
    }
    QTRY_VERIFY_WITH_TIMEOUT(!log.isEmpty(), 3000);
    const QRegularExpressionMatch notice =
        QRegularExpression(QStringLiteral("^Cleared buffer, size was (\\d+) bytes$"))
            .match(log.first().first().toString());
    QVERIFY2(notice.hasMatch(), qPrintable(log.first().first().toString()));
    // The notice gives the buffer length when cleared, above 2000, and no fragment became samples.
    QVERIFY(notice.captured(1).toInt() > 2000);
    QVERIFY(m_comms->bluetoothSamples().empty());
}

void TestProbeComms::powerDownAndResourceErrorClose()
{
    QSignalSpy closed(m_comms.get(), &ProbeComms::portClosed);
    // A "Power Down." line makes ProbeComms close the port itself.
    m_pty->write("Power Down.\r\n");
    QVERIFY(closed.wait(3000));
    QVERIFY(!m_comms->checkPortStatus());
    QVERIFY(m_comms->openSerialPort(settingsFor(m_pty->devicePath())));
    QSignalSpy error(m_comms.get(), &ProbeComms::commsError);
    // A resource error emits commsError and closes the port: the second portClosed.
    m_comms->handleError(QSerialPort::ResourceError);
    QCOMPARE(error.count(), 1);
    QCOMPARE(closed.count(), 2);
    // A parity error closes nothing.
    m_comms->handleError(QSerialPort::ParityError);
    QCOMPARE(closed.count(), 2);
}

void TestProbeComms::vanishedTerminalCountsAsLost()
{
    QSignalSpy closed(m_comms.get(), &ProbeComms::portClosed);
    // The other end of the terminal disappears; the port is closed as a lost connection.
    m_pty->hangUp();
    QVERIFY(closed.wait(5000));
    QVERIFY(!m_comms->checkPortStatus());
}

void TestProbeComms::dataRateWatch()
{
    m_comms->setMode(ProbeMode::DataMode);
    m_comms->beginMeasuringDataRate();
    // 32 data bytes and then the 0xFF marker; each frame gives 32 samples.
    const QByteArray frame = QByteArray(32, char(121)) + '\xFF';
    // 9999 bytes: 303 frames.
    for (int second = 1; second <= 4; ++second) {
        m_pty->write(frame.repeated(303));
        QTRY_COMPARE_WITH_TIMEOUT(int(m_comms->bluetoothSamples().size()), second * 303 * 32, 5000);
        QCOMPARE(m_comms->isBluetoothDataRateLow(), false);
        m_comms->measureDataRate();
    }
    QVERIFY(m_comms->isBluetoothDataRateLow());
    // The leading 0xFF makes 10000 bytes but yields no samples; one reading at this rate clears
    // the flag.
    m_pty->write('\xFF' + frame.repeated(303));
    QTRY_COMPARE_WITH_TIMEOUT(int(m_comms->bluetoothSamples().size()), 5 * 303 * 32, 5000);
    m_comms->measureDataRate();
    QVERIFY(!m_comms->isBluetoothDataRateLow());
}

void TestProbeComms::autoConnectNeedsTheProbeVendor_data()
{
    QTest::addColumn<QString>("description");
    QTest::addColumn<int>("vendor");
    QTest::addColumn<bool>("connects");
    // The vendor must be exactly 0x04D8 and the description must name the probe, in any case; both
    // must hold.
    QTest::newRow("probe") << "Pelorian USB Serial" << 0x04D8 << true;
    QTest::newRow("kestrune_lower_case") << "kestrune port" << 0x04D8 << true;
    QTest::newRow("look_alike_vendor_14d8") << "Pelorian USB Serial" << 0x14D8 << false;
    QTest::newRow("other_description") << "Modem" << 0x04D8 << false;
}

void TestProbeComms::autoConnectNeedsTheProbeVendor()
{
    QFETCH(QString, description);
    QFETCH(int, vendor);
    QFETCH(bool, connects);
    // Closed first, so autoConnect opens the port afresh from the saved list.
    m_comms->closeSerialPort();
    StandInDevices devices;
    devices.serialPorts.append({m_pty->devicePath(), description, QString(), QString(), m_pty->devicePath(),
                                quint16(vendor), 0xE615});
    QVERIFY(devices.save());
    QSignalSpy msg(m_comms.get(), &ProbeComms::portMsg);
    QCOMPARE(m_comms->autoConnect(), connects);
    // The last portMsg names the port and baud rate on success, or reports that no device was
    // found.
    QCOMPARE(msg.last().first().toString(),
             connects ? QStringLiteral("Connected to %1 : AutoSelected 115200 baud.").arg(m_pty->devicePath())
                      : QStringLiteral("ERROR: Cannot find device."));
}

void TestProbeComms::consoleLines_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("backspace");
    QTest::addColumn<QByteArray>("sent");
    QTest::addColumn<bool>("echo");
    QTest::addColumn<QString>("shown");
    // A typed line goes out with "\n\r" appended.
    QTest::newRow("pa") << "pa" << false << QByteArray("pa\n\r") << false << QString();
    // Backspace deletes nothing: "pa", backspace, "x" sends "pax".
    QTest::newRow("backspace_ignored") << "pa" << true << QByteArray("pax\n\r") << false << QString();
    // Lines are cut to 18 characters.
    QTest::newRow("long_line_cut") << "abcdefghijklmnopqrstuvwxyz" << false
                                   << QByteArray("abcdefghijklmnopqr\n\r") << false << QString();
    // With local echo the console shows exactly the sent text and a newline; without it, nothing.
    QTest::newRow("echo") << "pa" << false << QByteArray("pa\n\r") << true << QStringLiteral("pa\n");
    QTest::newRow("echo_shows_only_what_is_sent") << "abcdefghijklmnopqrstuvwxyz" << false
                                                  << QByteArray("abcdefghijklmnopqr\n\r") << true
                                                  << QStringLiteral("abcdefghijklmnopqr\n");
}

void TestProbeComms::consoleLines()
{
    QFETCH(QString, typed);
    QFETCH(bool, backspace);
    QFETCH(QByteArray, sent);
    QFETCH(bool, echo);
    QFETCH(QString, shown);
    Console* console = m_comms->console();
    // Cleared so toPlainText holds only this row's echo.
    console->clear();
    console->setLocalEchoEnabled(echo);
    QSignalSpy data(console, &Console::getData);
    QTest::keyClicks(console, typed);
    if (backspace) {
        QTest::keyClick(console, Qt::Key_Backspace);
        QTest::keyClicks(console, QStringLiteral("x"));
    }
    QTest::keyClick(console, Qt::Key_Return);
    QCOMPARE(data.count(), 1);
    const QByteArray bytes = data.first().first().toByteArray();
    // getData always carries the whole fixed-size buffer of kLineBufferSize bytes.
    QCOMPARE(bytes.size(), Console::kLineBufferSize);
    // Built from constData, the array stops at the first zero byte, so this compares the line text
    // and not the padding.
    QCOMPARE(QByteArray(bytes.constData()), sent);
    QCOMPARE(console->toPlainText(), shown);
    // The line is also queued as a command, unsent.
    QCOMPARE(m_comms->pendingCommands(), QStringList{QString::fromLatin1(sent)});
}

void TestProbeComms::sweep_data()
{
    QTest::addColumn<double>("start");
    QTest::addColumn<double>("end");
    QTest::addColumn<double>("step");
    QTest::addColumn<int>("ticks");
    QTest::addColumn<int>("commands");
    QTest::addColumn<int>("points");
    // Each point takes two ticks plus one final tick, and one command each plus one more: 1 point
    // gives 3 ticks and 2 commands; 3.8 to 7.2 in steps of 0.1 is 35 points, 71 ticks and 36
    // commands.
    QTest::newRow("single") << 5.0 << 5.0 << 0.1 << 3 << 2 << 1;
    QTest::newRow("defaults") << 3.8 << 7.2 << 0.1 << 71 << 36 << 35;
}

void TestProbeComms::sweep()
{
    QFETCH(double, start);
    QFETCH(double, end);
    QFETCH(double, step);
    QFETCH(int, ticks);
    QFETCH(int, commands);
    QFETCH(int, points);
    QSignalSpy busy(m_comms.get(), &ProbeComms::probeBusy);
    // probeBusy fires once at start; the loop ticks until it fires again, capped at 200 so a sweep
    // that never ends fails the count instead of hanging.
    m_comms->startFreqCalibration(start, end, step);
    QCOMPARE(busy.count(), 1);
    int tick = 0;
    while (busy.count() == 1 && tick < 200) {
        m_comms->measFreqResponse();
        ++tick;
    }
    QCOMPARE(tick, ticks);
    QCOMPARE(busy.last().first().toBool(), false);
    QCOMPARE(m_comms->pendingCommands().size(), commands);
    // The first command sets the start frequency with six decimals and a point, even in the
    // decimal-comma row.
    QCOMPARE(m_comms->pendingCommands().first(), QStringLiteral("ff %1").arg(start, 0, 'f', 6));
    QCOMPARE(m_comms->freqCalibDialog()->dataPoints().size(), points);
    // The last point lands on the end frequency, and the dialog is hidden once the sweep ends.
    QCOMPARE(m_comms->freqCalibDialog()->dataPoints().last().x(), end);
    QVERIFY(!m_comms->freqCalibDialog()->isVisible());
}

void TestProbeComms::sweepCancelAndBadStep()
{
    QSignalSpy busy(m_comms.get(), &ProbeComms::probeBusy);
    // Zero and negative steps are refused without any probeBusy.
    m_comms->startFreqCalibration(5.0, 6.0, 0.0);
    m_comms->startFreqCalibration(5.0, 6.0, -0.1);
    QCOMPARE(busy.count(), 0);
    m_comms->startFreqCalibration(5.0, 6.0, 0.1);
    QVERIFY(m_comms->freqCalibDialog()->isVisible());
    // The cancel button is found by its object name.
    QPushButton* cancel = m_comms->freqCalibDialog()->findChild<QPushButton*>(QStringLiteral("btn_Cancel"));
    QVERIFY(cancel);
    cancel->click();
    // Cancelling ends the sweep: the second probeBusy carries false and the dialog is hidden.
    QCOMPARE(busy.count(), 2);
    QCOMPARE(busy.last().first().toBool(), false);
    QVERIFY(!m_comms->freqCalibDialog()->isVisible());
}

QTEST_MAIN(TestProbeComms)
#include "tst_probecomms.moc"
