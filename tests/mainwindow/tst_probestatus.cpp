/*
 * Table-driven checks of the probe-status helpers. These cover the battery icon chosen from the
 * percentage and the charging flag, and the percentage text clamped at 100%. They also cover the
 * low-battery warning, which sounds once per drop and stays latched until the charge recovers.
 * Finally they check ADC readings turned into volt texts, and the temperature text with its
 * hot-state styles. Every helper is called directly with plain values, except LowBatteryWarning,
 * whose state carries from one update to the next.
 */
#include "mainwindow/probestatus.h"

#include <QtTest>

class TestProbeStatus : public QObject
{
    Q_OBJECT

private slots:
    void batteryIcon_data();
    void batteryIcon();
    void percentText_data();
    void percentText();
    void lowBatteryLatch();
    void readings_data();
    void readings();
    void temperature_data();
    void temperature();
};

// The rows mark each band edge: below 15 gives icon 0, 15–29 gives 1, 30–59 gives 2, 60–89 gives
// 3, and 90 or more gives 4. While charging, icon 6 is shown whatever the percentage.
void TestProbeStatus::batteryIcon_data()
{
    QTest::addColumn<int>("percent");
    QTest::addColumn<bool>("charging");
    QTest::addColumn<int>("icon");
    QTest::newRow("0") << 0 << false << 0;
    QTest::newRow("14") << 14 << false << 0;
    QTest::newRow("15") << 15 << false << 1;
    QTest::newRow("29") << 29 << false << 1;
    QTest::newRow("30") << 30 << false << 2;
    QTest::newRow("59") << 59 << false << 2;
    QTest::newRow("60") << 60 << false << 3;
    QTest::newRow("89") << 89 << false << 3;
    // 90 to 99 show the next icon up rather than leaving whatever was shown before.
    QTest::newRow("90") << 90 << false << 4;
    QTest::newRow("95") << 95 << false << 4;
    QTest::newRow("99") << 99 << false << 4;
    QTest::newRow("100") << 100 << false << 4;
    QTest::newRow("above_100") << 250 << false << 4;
    QTest::newRow("charging_low") << 5 << true << 6;
    QTest::newRow("charging_full") << 100 << true << 6;
}

void TestProbeStatus::batteryIcon()
{
    QFETCH(int, percent);
    QFETCH(bool, charging);
    QFETCH(int, icon);
    // The expected style sheet is built from the icon number, so each row only names the number.
    QCOMPARE(batteryIconStyle(percent, charging), QStringLiteral("image: url(:/images/batt%1.png);").arg(icon));
}

void TestProbeStatus::percentText_data()
{
    QTest::addColumn<int>("percent");
    QTest::addColumn<QString>("text");
    QTest::newRow("0") << 0 << "0%";
    QTest::newRow("95") << 95 << "95%";
    QTest::newRow("100") << 100 << "100%";
    // A reading far above 100 is clamped to 100% in the text.
    QTest::newRow("above_100") << 65535 << "100%";
}

void TestProbeStatus::percentText()
{
    QFETCH(int, percent);
    QFETCH(QString, text);
    QCOMPARE(batteryPercentText(percent), text);
}

void TestProbeStatus::lowBatteryLatch()
{
    // Each row: the percentage reported, then the warning text and whether the sound plays.
    struct Row {
        int percent;
        bool warns;
        bool plays;
    };
    // The order of the rows matters: each step depends on what the warning has latched so far.
    const Row rows[] = {
        {24, true, true}, {23, true, false}, {22, true, false},
        {0, false, false},   // no reading: no warning, the latch holds
        {21, true, false},
        {25, false, false},  // charged enough: the latch clears
        {24, true, true},   {1, true, false},
    };
    // One warning object is fed every row in turn. The sound plays only on the first low reading
    // after the latch clears, and 25 is the lowest percentage that clears it.
    LowBatteryWarning warning;
    int i = 0;
    for (const Row& row : rows) {
        const LowBatteryWarning::Step step = warning.update(row.percent);
        // The row index is the failure message, since rows have no names.
        QVERIFY2(step.text.isEmpty() != row.warns, qPrintable(QString::number(i)));
        QVERIFY2(step.playSound == row.plays, qPrintable(QString::number(i)));
        if (row.warns)
            QCOMPARE(step.text, QStringLiteral("Please charge device!"));
        ++i;
    }
}

void TestProbeStatus::readings_data()
{
    QTest::addColumn<int>("reading");
    QTest::addColumn<double>("fullScale");
    QTest::addColumn<QString>("text");
    // The rows fit reading × fullScale / 4095. 4095 gives the full 5V, and 2457 × 5 / 4095 is
    // exactly 3.
    QTest::newRow("battery_full_scale") << 4095 << 5.0 << "5V";
    QTest::newRow("battery_3v") << 2457 << 5.0 << "3V";
    // 1000 × 16.375 / 4095 ≈ 3.9988. The text keeps at most three significant digits and drops
    // trailing zeros, so it shows as 4V.
    QTest::newRow("tx_level") << 1000 << 16.375 << "4V";
    QTest::newRow("zero") << 0 << 5.0 << "0V";
    // 3000 × 5 / 4095 ≈ 3.663, which keeps three significant digits as 3.66V.
    QTest::newRow("three_digits") << 3000 << 5.0 << "3.66V";
}

void TestProbeStatus::readings()
{
    QFETCH(int, reading);
    QFETCH(double, fullScale);
    QFETCH(QString, text);
    QCOMPARE(readingVoltsText(reading, fullScale), text);
}

void TestProbeStatus::temperature_data()
{
    QTest::addColumn<double>("degrees");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("hot");
    // The text keeps one decimal and drops a trailing zero: 36.64 shows as 36.6 and 50.0 as 50.
    QTest::newRow("normal") << 36.64 << QString::fromUtf8("36.6°C") << false;
    QTest::newRow("exactly_50") << 50.0 << QString::fromUtf8("50°C") << false;
    // 50.04 prints as 50°C but is already hot, so the hot state is decided on the unrounded value
    // and only strictly above 50.
    QTest::newRow("above_50") << 50.04 << QString::fromUtf8("50°C") << true;
    QTest::newRow("outside_table") << -1.0 << QString::fromUtf8("-1°C") << false;
}

void TestProbeStatus::temperature()
{
    QFETCH(double, degrees);
    QFETCH(QString, text);
    QFETCH(bool, hot);
    QCOMPARE(temperatureText(degrees), text);
    // The hot state shows in two places: the icon style names the "temphigh" image, and the label
    // switches to the dark red colour.
    QCOMPARE(temperatureIconStyle(degrees).contains(QLatin1String("temphigh")), hot);
    QCOMPARE(temperatureLabelStyle(degrees),
             hot ? QStringLiteral("color: rgb(170, 0, 26);") : QStringLiteral("color: rgb(85, 85, 85);"));
}

QTEST_APPLESS_MAIN(TestProbeStatus)
#include "tst_probestatus.moc"
