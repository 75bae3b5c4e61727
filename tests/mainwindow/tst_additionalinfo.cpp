/*
 * Checks the ten-line additional-information text built from a stored measurement, the number
 * formats it uses, and its conversion to rich text. The expected strings fix the layout: each line
 * is a blank, a label, a colon, a tab and the value, and no newline follows the last line.
 */
#include "mainwindow/additionalinfo.h"
#include "probe/measurementresult.h"

#include <QtTest>

class TestAdditionalInfo : public QObject
{
    Q_OBJECT

private slots:
    void tenLines();
    void numbers_data();
    void numbers();
    void richText_data();
    void richText();
};

void TestAdditionalInfo::tenLines()
{
    MeasurementResult stored;
    stored.examiner = QStringLiteral("Sister A");
    stored.institution = QStringLiteral("W_C#N_Clinic");
    stored.probeSn = QStringLiteral("?v1.0");
    stored.swVersion = QStringLiteral("1.14.0");
    stored.frequency = 4.0;
    stored.power = 0.0;
    stored.ri = 0.456f;
    stored.pi = 1.234f;
    stored.sdRatio = 2.5f;
    stored.heartRate = 139.6f;
    // Worked rounding: RI 0.456 shows as 0.46, PI 1.234 as 1.23 and SD ratio 2.5 as 2.50, all with
    // two decimals. Heart rate 139.6 rounds to a whole 140, and frequency 4.0 drops its decimals.
    QCOMPARE(additionalInfoText(stored),
             QStringLiteral(" Examiner:\tSister A\n Institution:\tW_C#N_Clinic\n Probe Ser No:\t?v1.0\n"
                            " Software Ver:\t1.14.0\n Frequency:\t4 MHz\n Acoustic Power:\t0\n"
                            " Resistive Idx:\t0.46\n Pulsatility Idx:\t1.23\n SD Ratio:\t2.50\n Heart Rate:\t140"));
}

void TestAdditionalInfo::numbers_data()
{
    QTest::addColumn<double>("frequency");
    QTest::addColumn<QString>("line");
    // The frequency keeps up to six significant digits and drops trailing zeros. A very small
    // value switches to exponent form, as in 1e-07.
    QTest::newRow("trailing_zeros_dropped") << 4.25 << " Frequency:\t4.25 MHz";
    QTest::newRow("six_digits") << 3.1415926 << " Frequency:\t3.14159 MHz";
    QTest::newRow("very_small") << 1e-7 << " Frequency:\t1e-07 MHz";
}

void TestAdditionalInfo::numbers()
{
    QFETCH(double, frequency);
    QFETCH(QString, line);
    MeasurementResult stored;
    stored.frequency = frequency;
    // Index 4 of the split text is the frequency line. Every other field stays at its default.
    QCOMPARE(additionalInfoText(stored).split(QLatin1Char('\n')).at(4), line);
}

void TestAdditionalInfo::richText_data()
{
    QTest::addColumn<QString>("plain");
    QTest::addColumn<QString>("rich");
    // Blanks become &nbsp; and newlines become <br>, while tabs stay. The markup row expects
    // escaping to leave alone the &nbsp; added for its blank.
    QTest::newRow("blanks_and_lines") << " A:\tb c\n D:\te" << "&nbsp;A:\tb&nbsp;c<br>&nbsp;D:\te";
    QTest::newRow("markup_escaped") << "<img src=x>&" << "&lt;img&nbsp;src=x&gt;&amp;";
    QTest::newRow("quotes") << "\"x\"" << "&quot;x&quot;";
    QTest::newRow("empty") << "" << "";
}

void TestAdditionalInfo::richText()
{
    QFETCH(QString, plain);
    QFETCH(QString, rich);
    QCOMPARE(richTextOf(plain), rich);
}

QTEST_APPLESS_MAIN(TestAdditionalInfo)
#include "tst_additionalinfo.moc"
