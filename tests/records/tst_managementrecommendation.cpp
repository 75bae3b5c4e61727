/*
 * Checks how classifyResult turns a resistance index and a gestational age into advice, made of a
 * heading, a list of steps and a colour taken from the given AdviceColours. Table rows probe each
 * boundary with std::nextafter, so the tests pin whether each threshold is inclusive. One test
 * feeds computeIndices a stopped-flow envelope and passes the RI it gets on to classifyResult. The
 * last test builds a ManagementDialog and reads the rich text of its labels.
 */
#include "records/managementdialog.h"
#include "records/managementrecommendation.h"

#include "signal/beatdetection.h"
#include "signal/dopplerindices.h"
#include "signal/gestationalage.h"
#include "signal/ricurves.h"

#include <QLabel>
#include <QtTest>

#include <cmath>
#include <limits>

class TestManagementRecommendation : public QObject
{
    Q_OBJECT

private:
    // Four distinct colours, so a test can tell which of the four fields the advice picked.
    AdviceColours colours()
    {
        AdviceColours c;
        c.text = QColor(1, 2, 3);
        c.normal = QColor(10, 20, 30);
        c.intermediate = QColor(40, 50, 60);
        c.high = QColor(70, 80, 90);
        return c;
    }

    // Evaluates a percentile polynomial at an age given as weeks.days, so 32.4 means 32 weeks 4
    // days and goes through toDecimalWeeks before polyval.
    static float curve(const std::vector<double>& c, double weeksDays)
    {
        return polyval<float>(float(toDecimalWeeks(weeksDays)), c);
    }

private slots:
    void classification_data()
    {
        QTest::addColumn<float>("ri");
        QTest::addColumn<float>("ga");
        QTest::addColumn<QString>("heading");
        QTest::addColumn<QString>("step");
        QTest::addColumn<QString>("colour");

        const QString none = QString();
        const QString obstetric = "Refer for specialist obstetric opinion!";
        const QString noResult = "There are no results to make a mangement decision with.";
        const QString unknownGa = "RI >= 0.70 (Unknown GA)";
        // Both thresholds are read at the same age as the rows that use them, so each boundary row
        // lands exactly on the curve or one float below it.
        const float p95 = curve(kRiPercentile95, 32.4);
        const float p75 = curve(kRiPercentile75, 32.4);

        // An RI of zero, below zero or NaN gives no result whatever the age; an age of zero or
        // below counts as unknown and brings in the fixed 0.70 threshold.
        QTest::newRow("zero") << 0.0f << 32.0f << "No Results" << noResult << "text";
        QTest::newRow("negative_unknown_ga") << -0.3f << 0.0f << "No Results" << noResult << "text";
        QTest::newRow("not_a_number") << std::numeric_limits<float>::quiet_NaN() << 32.0f << "No Results" << noResult
                                      << "text";
        QTest::newRow("not_a_number_unknown_ga") << std::numeric_limits<float>::quiet_NaN() << 0.0f << "No Results"
                                                 << noResult << "text";
        // An RI of 1 or more is hospitalised whether the age is known or not.
        QTest::newRow("one") << 1.0f << 32.0f << "RI >= 1"
                             << "Refer for specialist opinion and hospitalise!" << "high";
        QTest::newRow("one_unknown_ga") << 1.0f << 0.0f << "RI >= 1"
                                        << "Refer for specialist opinion and hospitalise!" << "high";
        QTest::newRow("0.999_unknown_ga") << 0.999f << 0.0f << unknownGa
                                          << "Refer for specialist opinion!" << "high";
        QTest::newRow("0.71_unknown_ga") << 0.71f << 0.0f << unknownGa
                                         << "Refer for specialist opinion!" << "high";
        QTest::newRow("0.69_unknown_ga") << 0.69f << 0.0f << "Normal Result" << none << "normal";
        // 0.7f widens to 0.69999999, below the double threshold; the next float reaches it.
        QTest::newRow("0.7f_unknown_ga") << 0.7f << 0.0f << "Normal Result" << none << "normal";
        QTest::newRow("above_0.7f_unknown_ga") << std::nextafter(0.7f, 1.0f) << 0.0f << unknownGa
                                               << "Refer for specialist opinion!" << "high";
        QTest::newRow("0.8_negative_ga") << 0.8f << -1.0f << unknownGa
                                         << "Refer for specialist opinion!" << "high";
        // A value exactly on a percentile curve takes the higher class: on the 95th is high and
        // one float below is intermediate, and the 75th works the same way.
        QTest::newRow("on_95th") << p95 << 32.4f << "Above 95th Percentile" << obstetric << "high";
        QTest::newRow("below_95th") << std::nextafter(p95, 0.0f) << 32.4f
                                    << "Between 75th and 95th Percentile" << obstetric << "intermediate";
        QTest::newRow("on_75th") << p75 << 32.4f << "Between 75th and 95th Percentile" << obstetric
                                 << "intermediate";
        QTest::newRow("below_75th") << std::nextafter(p75, 0.0f) << 32.4f << "Normal Result" << none
                                    << "normal";
        QTest::newRow("low_at_24w") << 0.5f << 24.0f << "Normal Result" << none << "normal";
        QTest::newRow("high_at_40w") << 0.9f << 40.0f << "Above 95th Percentile" << obstetric << "high";
    }

    void classification()
    {
        QFETCH(float, ri);
        QFETCH(float, ga);
        QFETCH(QString, heading);
        QFETCH(QString, step);
        QFETCH(QString, colour);

        const AdviceColours c = colours();
        const ManagementRecommendation advice = classifyResult(ri, ga, c);
        QCOMPARE(advice.heading, heading);
        // A row with an empty step expects no steps at all, not a list holding one empty string.
        QCOMPARE(advice.steps, step.isEmpty() ? QStringList() : QStringList{step});
        // Maps the colour column's name to the matching field of the same AdviceColours that was
        // passed in.
        const QMap<QString, QColor> byName{{"text", c.text}, {"normal", c.normal},
                                           {"intermediate", c.intermediate}, {"high", c.high}};
        QCOMPARE(advice.colour, byName.value(colour));
    }

    void absentDiastolicFlowIsHospitalised_data()
    {
        QTest::addColumn<float>("ga");
        QTest::newRow("32_weeks") << 32.0f;
        QTest::newRow("unknown_ga") << 0.0f;
    }

    void absentDiastolicFlowIsHospitalised()
    {
        // Five beats whose troughs sit at the floor beat detection gives flow that stopped:
        // the indices read RI exactly 1, and the advice is the hospitalisation, not the
        // referral of a high RI.
        QFETCH(float, ga);
        // Systolic peaks of 2000 every 50 samples, from index 20 up to 320, are written into the
        // envelope as well, with a trough midway between each pair; every other sample stays at
        // the stopped-flow floor.
        std::vector<Peak> peaks;
        std::vector<float> envelope(400, kNoDiastolicFlowHz);
        for (int beat = 0; beat < 7; ++beat) {
            peaks.push_back(Peak{20 + 50 * beat, 2000.0f, true});
            envelope[std::size_t(20 + 50 * beat)] = 2000.0f;
            if (beat < 6)
                peaks.push_back(Peak{45 + 50 * beat, kNoDiastolicFlowHz, false});
        }
        // The same envelope is passed as both signal arguments.
        const DopplerIndices indices = computeIndices(envelope, envelope, peaks, 0.008, 2, 10, true);
        QCOMPARE(indices.ri, 1.0f);
        const ManagementRecommendation advice = classifyResult(indices.ri, ga, colours());
        QCOMPARE(advice.heading, QString("RI >= 1"));
        QCOMPARE(advice.steps, QStringList{"Refer for specialist opinion and hospitalise!"});
    }

    void weeksDaysIsNotDecimal()
    {
        // Makes row "on_75th" meaningful: the 75th curve falls with age, so that RI read at 32.4
        // decimal weeks (instead of 32 weeks 4 days) would be classed normal.
        const float p75 = curve(kRiPercentile75, 32.4);
        // polyval given 32.4 directly reads it as decimal weeks, where the falling curve is
        // higher.
        QVERIFY(p75 < polyval<float>(32.4f, kRiPercentile75));
    }

    void defaultColours()
    {
        const AdviceColours c;
        // Default-constructed AdviceColours; each of these three RIs expects a different colour,
        // and a recommendation that was never classified has an invalid colour.
        QCOMPARE(classifyResult(0.5f, 32.0f, c).colour, QColor(50, 200, 50));
        QCOMPARE(classifyResult(1.5f, 32.0f, c).colour, QColor(200, 50, 50));
        QCOMPARE(classifyResult(0.75f, 32.0f, c).colour, QColor(250, 150, 50));
        QVERIFY(!ManagementRecommendation().colour.isValid());
    }

    void dialogShowsAdvice_data()
    {
        QTest::addColumn<float>("ri");
        QTest::addColumn<int>("items");
        QTest::newRow("normal_no_steps") << 0.5f << 0;
        QTest::newRow("high_one_step") << 1.2f << 1;
    }

    void dialogShowsAdvice()
    {
        QFETCH(float, ri);
        QFETCH(int, items);
        // A normal result carries no steps and a high one carries one step, so the action list
        // should hold that many items.
        const ManagementRecommendation advice = classifyResult(ri, 32.0f, colours());
        ManagementDialog dialog(nullptr, advice);
        QCOMPARE(dialog.windowTitle(), QString("Management Recommendation"));

        // Labels are found by object name; the heading is rich text styled with the hex name of
        // the advice colour.
        const QString heading = dialog.findChild<QLabel*>("lblHeading")->text();
        QVERIFY(heading.contains(QString("font-size:36pt; font-weight:600; color:%1;")
                                     .arg(advice.colour.name())));
        QVERIFY(heading.contains(">" + advice.heading + "</span>"));

        const QString actions = dialog.findChild<QLabel*>("lblActions")->text();
        QCOMPARE(actions.count("<li style=\" font-size:14pt;\">"), items);
        // With no steps the list is still written out, as an empty ul.
        if (items == 0)
            QCOMPARE(actions, QString("<html><body><ul></ul></body></html>"));
        QCOMPARE(dialog.findChild<QLabel*>("lblDisclaimer")->text(),
                 QString("These management guidelines are under test conditions."));
    }
};

QTEST_MAIN(TestManagementRecommendation)
#include "tst_managementrecommendation.moc"
