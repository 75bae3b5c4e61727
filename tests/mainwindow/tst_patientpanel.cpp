/*
 * Checks that patientPanelTexts turns a PatientDetails record into the panel's display strings.
 * The current date is pinned to kToday for the whole run, so the gestational age worked out from
 * the EDD can be checked exactly. Each data row sets the dates, the estimation method and the
 * symphysis-fundal height, and expects the five derived texts. The folder and the patient text are
 * checked the same way on every row.
 */
#include "mainwindow/patientpanel.h"

#include "signal/clock.h"

#include <QtTest>

namespace {

const QDate kToday(2025, 5, 9);

} // namespace

class TestPatientPanel : public QObject
{
    Q_OBJECT

private slots:
    // The date is pinned once, before any row runs, because every expected GA and EDD below is
    // computed from kToday.
    void initTestCase() { setCurrentDateForTesting(kToday); }
    void cleanupTestCase() { setCurrentDateForTesting(QDate()); }

    void texts_data()
    {
        QTest::addColumn<QDate>("dob");
        QTest::addColumn<QDate>("session");
        QTest::addColumn<QDate>("edd");
        QTest::addColumn<int>("method");
        QTest::addColumn<double>("sf");
        QTest::addColumn<QStringList>("expected"); // dob, captured, edd, ga, sf
        // 32 weeks and 4 days are 228 of the 280 days: the EDD lies 52 days ahead.
        QTest::newRow("complete") << QDate(1990, 3, 1) << kToday << kToday.addDays(52) << 2 << 30.6
                                  << QStringList{"01/03/1990", "09/05/2025", "30/06/2025 (LMP)",
                                                 "32 weeks, 4 days", "31 cm"};
        // The EDD lies 70 days ahead, so 280 − 70 = 210 days, which is exactly 30 weeks and 0
        // days. Method 4 is shown as "(EUS)". An SF of 28.4 shows as 28 cm, while 30.6 in the row
        // above shows as 31 cm, so the value is rounded, not truncated.
        QTest::newRow("whole_weeks") << QDate(1990, 3, 1) << kToday << kToday.addDays(70) << 4 << 28.4
                                     << QStringList{"01/03/1990", "09/05/2025", "18/07/2025 (EUS)",
                                                    "30 weeks, 0 days", "28 cm"};
        // Invalid dates, method 0 and an SF of 0.0 all give empty texts, so a zero SF counts as
        // not entered.
        QTest::newRow("nothing_entered") << QDate() << QDate() << QDate() << 0 << 0.0
                                         << QStringList{"", "", "", "", ""};
        // An EDD exactly 280 days ahead gives 0 days of gestation, and its GA text is empty rather
        // than "0 weeks, 0 days". Method 1 shows as "(Unknown)".
        QTest::newRow("edd_40_weeks_ahead") << QDate() << kToday << kToday.addDays(280) << 1 << 0.0
                                            << QStringList{"", "09/05/2025", "13/02/2026 (Unknown)", "", ""};
    }

    void texts()
    {
        QFETCH(QDate, dob);
        QFETCH(QDate, session);
        QFETCH(QDate, edd);
        QFETCH(int, method);
        QFETCH(double, sf);
        QFETCH(QStringList, expected);
        PatientDetails p;
        p.folder = "AB 12.3";
        // The patient text joins name and surname with one space, as checked below.
        p.name = "ANNA";
        p.surname = "BELL";
        p.dateOfBirth = dob;
        p.sessionDate = session;
        p.edd = edd;
        p.estimationMethod = method;
        p.symphysisFundal = sf;
        const PatientPanelTexts t = patientPanelTexts(p);
        QCOMPARE(t.folder, QString("AB 12.3"));
        QCOMPARE(t.patient, QString("ANNA BELL"));
        // The five texts are compared as one list, so a failing row shows every field at once.
        QCOMPARE((QStringList{t.dob, t.captured, t.edd, t.ga, t.sf}), expected);
    }
};

QTEST_APPLESS_MAIN(TestPatientPanel)
#include "tst_patientpanel.moc"
