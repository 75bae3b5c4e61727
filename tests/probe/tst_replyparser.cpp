// The probe's replies: which rule takes a reply, what it stores and which notifications follow.
// Every table runs twice: in the C locale and with the user's decimal separator a comma.

#include "probe/replyparser.h"
#include "tests/probe/decimalcommalocale.h"

#include <QtTest>

namespace {

// A status record with n values; value 12 = battery 3500, 13 = supply 4000, 27 = 2000.
QByteArray statusRecord(int n)
{
    // Each value starts as its own index in decimal, so every unlisted value is predictable, and
    // the overrides below only exist once the record is long enough to hold them.
    QList<QByteArray> v;
    for (int i = 0; i < n; ++i)
        v << QByteArray::number(i);
    if (n > 12) v[12] = "3500";
    if (n > 13) v[13] = "4000";
    if (n > 27) v[27] = "2000";
    // Values 31 to 35 are the text and decimal fields; 33 has more than 12 characters and 35 has
    // more than 16, so the tests can show that only the leading characters fit the fixed-size
    // fields.
    if (n > 31) v[31] = "30.5";
    if (n > 32) v[32] = "12.25";
    if (n > 33) v[33] = "001A7DDA7113FFFF";
    if (n > 34) v[34] = "hunter2";
    if (n > 35) v[35] = "PLR-000123-EXTRA-LONG";
    return "param:" + v.join(',');
}

// qstrnlen stops at the first zero byte or at `size`, whichever comes first, so a fixed-size field
// that is full and has no terminator still reads as at most `size` characters, and an all-zero
// field reads as empty.
QString text(const char* field, int size)
{
    return QString::fromLatin1(field, int(qstrnlen(field, size)));
}

}  // namespace

// initTestCase_data adds a global row per locale, so QtTest runs every test function once for each
// row; init switches the locale before each run.
class TestReplyParser : public QObject {
    Q_OBJECT

private slots:
    void initTestCase_data();
    void init();
    void rules_data();
    void rules();
    void statusRecordSizes_data();
    void statusRecordSizes();
    void readingRecords_data();
    void readingRecords();
    void temperature_data();
    void temperature();
    void passwordIsMaskedForTheConsole_data();
    void passwordIsMaskedForTheConsole();
    void macAddressNeedsLeadingText();
};

void TestReplyParser::initTestCase_data()
{
    DecimalCommaLocale::addRows();
}

void TestReplyParser::init()
{
    // DecimalCommaLocale::use returns a non-empty reason when the requested locale cannot be set,
    // and that run is then skipped rather than failed.
    QFETCH_GLOBAL(bool, decimalComma);
    const QString skip = DecimalCommaLocale::use(decimalComma);
    if (!skip.isEmpty())
        QSKIP(qPrintable(skip));
}

void TestReplyParser::rules_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<int>("cmdError");   // -1: none after the initial false
    QTest::addColumn<int>("powerOn");    // -1: none
    QTest::addColumn<bool>("btPower");
    QTest::addColumn<int>("controlMode");
    QTest::addColumn<bool>("powerDown");
    QTest::addColumn<bool>("console");   // shown once more

    QTest::newRow("datamode") << QByteArray("!DATAMODE!") << -1 << -1 << false << 0 << false << false;
    QTest::newRow("transceiver_on") << QByteArray("Transceiver ON\r\n") << -1 << 1 << false << 1 << false << false;
    QTest::newRow("transceiver_off") << QByteArray("Transceiver OFF") << -1 << 0 << false << 0 << false << false;
    QTest::newRow("touch_control") << QByteArray("Transceiver Touch Control") << -1 << -1 << false << 2 << false << false;
    QTest::newRow("power_down") << QByteArray("Power Down.") << -1 << -1 << false << 0 << true << false;
    QTest::newRow("ok") << QByteArray("OK") << 0 << -1 << false << 0 << false << false;
    // Without leading text, a reply with a MAC address still counts as a plain OK and stores
    // nothing; macAddressNeedsLeadingText checks the stored field.
    QTest::newRow("ok_mac_is_plain_ok") << QByteArray("OK, MACaddr: 001122334455") << 0 << -1 << false << 0 << false << false;
    QTest::newRow("err_anything") << QByteArray("ERR 42 whatever") << 1 << -1 << false << 0 << false << false;
    QTest::newRow("aok") << QByteArray("AOK,more") << -1 << -1 << true << 0 << false << false;
    QTest::newRow("reboot") << QByteArray("Reboot!") << -1 << -1 << true << 0 << false << false;
    // Without the exclamation mark, no rule takes the reply, so it becomes an error and goes to
    // the console like any unknown reply.
    QTest::newRow("reboot_without_mark") << QByteArray("Reboot") << 1 << -1 << false << 0 << false << true;
    // The settings marker may follow other text on an earlier line; the dump sets the Bluetooth
    // power and is also passed on to the console.
    QTest::newRow("settings_dump") << QByteArray("x\n*** Settings ***\nBTA=...") << -1 << -1 << true << 0 << false << true;
    QTest::newRow("paired") << QByteArray("list\nPaired1: 1234") << -1 << -1 << true << 0 << false << false;
    QTest::newRow("date_time") << QByteArray("Date/time set") << -1 << -1 << false << 0 << false << false;
    QTest::newRow("unknown") << QByteArray("zzz") << 1 << -1 << false << 0 << false << true;
    // Matching is case sensitive, so lower-case "ok" is treated as unknown.
    QTest::newRow("case_sensitive") << QByteArray("ok") << 1 << -1 << false << 0 << false << true;
}

void TestReplyParser::rules()
{
    QFETCH(QByteArray, reply);
    QFETCH(int, cmdError);
    QFETCH(int, powerOn);
    QFETCH(bool, btPower);
    QFETCH(int, controlMode);
    QFETCH(bool, powerDown);
    QFETCH(bool, console);
    CParameters p;
    const ReplyParser::Outcome out = ReplyParser::parse(reply, p);
    // An empty optional maps to -1, which lets one int column state both "no notification" and the
    // notified value.
    QCOMPARE(out.cmdError.has_value() ? int(*out.cmdError) : -1, cmdError);
    QCOMPARE(out.powerOn.has_value() ? int(*out.powerOn) : -1, powerOn);
    QCOMPARE(out.btPower, btPower);
    // The Bluetooth power must agree in the outcome and in the stored parameters.
    QCOMPARE(p.btPower, btPower);
    QCOMPARE(int(p.controlMode), controlMode);
    QCOMPARE(out.powerDown, powerDown);
    QCOMPARE(!out.consoleText.isEmpty(), console);
}

void TestReplyParser::statusRecordSizes_data()
{
    QTest::addColumn<int>("values");
    QTest::addColumn<bool>("stored");
    QTest::addColumn<bool>("textFields");
    QTest::addColumn<QString>("debugLine");
    // 30 values are too few to store; 31 to 35 values are stored but reported as an error at the
    // end; only 36 values also fill the text and decimal fields.
    QTest::newRow("30_rejected") << 30 << false << false << "Sync command processing error.";
    QTest::newRow("31_at_end") << 31 << true << false << "Sync command processing error at end.";
    QTest::newRow("35_at_end") << 35 << true << false << "Sync command processing error at end.";
    QTest::newRow("36_whole") << 36 << true << true << "";
}

void TestReplyParser::statusRecordSizes()
{
    QFETCH(int, values);
    QFETCH(bool, stored);
    QFETCH(bool, textFields);
    QFETCH(QString, debugLine);
    CParameters p;
    // The trailing "\r\n  " shows that line endings and blanks after the record do not change the
    // count.
    const ReplyParser::Outcome out = ReplyParser::parse(statusRecord(values) + "\r\n  ", p);
    QCOMPARE(out.debugLine, debugLine);
    QCOMPARE(out.synchronised, stored);
    QCOMPARE(out.paramsRefreshed, stored);
    QCOMPARE(p.batteryAdc, stored ? 3500 : 0);
    if (stored) {
        // With battery value 3500, the expected percentage is 107; an 'a' record with the same
        // value expects 117.
        QCOMPARE(p.batteryPercent, 107);
        QCOMPARE(p.supplyAdc, 4000);
        // Value 7 minus 100 wraps in 16 bits: 7 - 100 = -93, stored as 65536 - 93 = 65443.
        QCOMPARE(p.param7Less100, std::uint16_t(7 - 100));
        // Values 18 to 21 are packed from the most significant byte down, which gives 0x12131415.
        QCOMPARE(p.param18To21, (18u << 24) | (19u << 16) | (20u << 8) | 21u);
        QCOMPARE(p.clockFreq, 20.0);
        QCOMPARE(p.txFreq, 5.0);
        QCOMPARE(p.btPower, true);
        QCOMPARE(int(p.controlMode), 11);
    }
    QCOMPARE(text(p.serialNo, 16), textFields ? QStringLiteral("PLR-000123-EXTRA") : QString());
    QCOMPARE(text(p.macAddress, 12), textFields ? QStringLiteral("001A7DDA7113") : QString());
    QCOMPARE(p.acousticPower, textFields ? 12.25 : 0.0);
    QCOMPARE(p.timeoutMinutes, textFields ? 30.5 : 0.0);
    // The password field stays empty even for a whole 36-value record, where every other text
    // field is filled.
    QCOMPARE(text(p.targetPassword, 16), QString());  // never kept
}

void TestReplyParser::readingRecords_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<int>("batteryAdc");
    QTest::addColumn<int>("batteryPercent");
    QTest::addColumn<int>("temperatureAdc");
    QTest::addColumn<int>("btState");
    QTest::addColumn<double>("txFreq");
    QTest::addColumn<double>("refFreq");
    // An 'a' record must have exactly five numbers; four or six numbers leave every field at zero.
    QTest::newRow("a_five") << QByteArray("a 3500 4000 2000 7 1800") << 3500 << 117 << 1800 << 0 << 0.0 << 0.0;
    QTest::newRow("a_low_battery") << QByteArray("a 100 4000 2000 7 1800") << 100 << 1 << 1800 << 0 << 0.0 << 0.0;
    QTest::newRow("a_four") << QByteArray("a 3500 4000 2000 7") << 0 << 0 << 0 << 0 << 0.0 << 0.0;
    QTest::newRow("a_six") << QByteArray("a 3500 4000 2000 7 1 2") << 0 << 0 << 0 << 0 << 0.0 << 0.0;
    // An 'e' record needs exactly three numbers, and its first number becomes the Bluetooth state.
    QTest::newRow("e_three") << QByteArray("e 2 1 0") << 0 << 0 << 0 << 2 << 0.0 << 0.0;
    QTest::newRow("e_two") << QByteArray("e 2 1") << 0 << 0 << 0 << 0 << 0.0 << 0.0;
    QTest::newRow("f_carrier") << QByteArray("fc 5.25") << 0 << 0 << 0 << 0 << 5.25 << 0.0;
    QTest::newRow("f_reference") << QByteArray("fr 5.25") << 0 << 0 << 0 << 0 << 0.0 << 5.25;
    // After 'f', only 'c' (carrier, txFreq) and 'r' (reference, refFreq) are stored; any other
    // letter is ignored.
    QTest::newRow("f_other") << QByteArray("fx 5.25") << 0 << 0 << 0 << 0 << 0.0 << 0.0;
    QTest::newRow("f_blanks_before") << QByteArray("fc   21.2\r\n") << 0 << 0 << 0 << 0 << 21.2 << 0.0;
    QTest::newRow("f_trailing_text") << QByteArray("fr 5.125MHz") << 0 << 0 << 0 << 0 << 0.0 << 5.125;
    // The comma ends the number at 5 in both locale runs, so the parse does not follow the user's
    // decimal separator.
    QTest::newRow("f_comma_is_not_a_point") << QByteArray("fc 5,25") << 0 << 0 << 0 << 0 << 5.0 << 0.0;
    QTest::newRow("f_no_number") << QByteArray("fc MHz") << 0 << 0 << 0 << 0 << 0.0 << 0.0;
}

void TestReplyParser::readingRecords()
{
    QFETCH(QByteArray, reply);
    QFETCH(int, batteryAdc);
    QFETCH(int, batteryPercent);
    QFETCH(int, temperatureAdc);
    QFETCH(int, btState);
    QFETCH(double, txFreq);
    QFETCH(double, refFreq);
    CParameters p;
    const ReplyParser::Outcome out = ReplyParser::parse(reply, p);
    QCOMPARE(int(p.batteryAdc), batteryAdc);
    QCOMPARE(int(p.batteryPercent), batteryPercent);
    QCOMPARE(int(p.temperatureAdc), temperatureAdc);
    // The parameters count as refreshed exactly when an 'a' record was stored, which these rows
    // mark with a non-zero battery value.
    QCOMPARE(out.paramsRefreshed, batteryAdc != 0);
    QCOMPARE(int(p.btState), btState);
    QCOMPARE(p.txFreq, txFreq);
    QCOMPARE(p.refFreq, refFreq);
    QVERIFY(!out.cmdError);
    // A non-zero Bluetooth state from an 'e' record is expected to mean streaming over A2DP, with
    // SPP off and no comms connection.
    if (btState) {
        QVERIFY(p.btStreaming);
        QVERIFY(!p.btCommsConnected);
        QCOMPARE(*out.btSpp, false);
        QCOMPARE(out.btA2dp, true);
    }
}

void TestReplyParser::temperature_data()
{
    QTest::addColumn<int>("adc");
    QTest::addColumn<int>("degrees");
    // Both ends of the 12-bit range, 0 and 4095, give -1 rather than a temperature.
    QTest::newRow("zero") << 0 << -1;
    QTest::newRow("full_scale") << 4095 << -1;
    QTest::newRow("25C") << 2048 << 25;
    QTest::newRow("cold_end") << 3000 << 4;
    QTest::newRow("hot_end") << 70 << 147;
}

void TestReplyParser::temperature()
{
    QFETCH(int, adc);
    QFETCH(int, degrees);
    QCOMPARE(ReplyParser::adcToTemperatureDeg(adc), degrees);
}

void TestReplyParser::passwordIsMaskedForTheConsole_data()
{
    // "hunter2" is the password value of every full record; the masked text is the same with
    // asterisks in its place and nothing else changed.
    const QByteArray full = statusRecord(36);
    QTest::addColumn<QByteArray>("reply");
    QTest::newRow("one_record") << full;
    QTest::newRow("one_record_with_line_end") << full + "\r\n";
    QTest::newRow("two_records_in_one_read") << full + "\r\n" + full + "\r\n";
    QTest::newRow("three_records_no_line_ends_between") << full + full + full;
    QTest::newRow("short_record_then_full") << statusRecord(20) + "\r\n" + full + "\r\n";
    QTest::newRow("full_then_short") << full + "\n" + statusRecord(31) + "\n";
    QTest::newRow("record_after_other_reply") << "OK\r\n" + full;
    QTest::newRow("no_record") << QByteArray("OK\r\n");
}

void TestReplyParser::passwordIsMaskedForTheConsole()
{
    QFETCH(QByteArray, reply);
    // The expected text is the reply with each occurrence of the password replaced by the same
    // number of asterisks, which holds for zero, one or several records.
    QByteArray expected = reply;
    expected.replace("hunter2", "*******");
    QCOMPARE(ReplyParser::maskedForConsole(reply), expected);
    // A settings dump is shown once more: every status record in the same reply stays masked there too.
    CParameters p;
    // The settings marker is put in front, so the whole reply, every status record included, goes
    // to the console text.
    const ReplyParser::Outcome out = ReplyParser::parse("x\n*** Settings ***\n" + reply, p);
    QVERIFY(out.consoleText.contains("*** Settings ***"));
    // On failure, QVERIFY2 prints the console text so the password that leaked is visible.
    QVERIFY2(!out.consoleText.contains("hunter2"), out.consoleText.constData());
}

void TestReplyParser::macAddressNeedsLeadingText()
{
    CParameters p;
    // This reply has no line before it, so it is read as a plain OK and the MAC address field
    // stays empty.
    ReplyParser::parse("OK, MACaddr: 001122334455", p);
    QCOMPARE(text(p.macAddress, 12), QString());
    // With a line ending before it, the address is stored; it has 14 digits, so the check below
    // shows that only the first 12 fit the field.
    const ReplyParser::Outcome out = ReplyParser::parse("\r\nOK, MACaddr: 00112233445566\nmore", p);
    // A stored MAC reply produces no error notification.
    QVERIFY(!out.cmdError);
    QCOMPARE(text(p.macAddress, 12), QStringLiteral("001122334455"));
}

QTEST_MAIN(TestReplyParser)
#include "tst_replyparser.moc"
