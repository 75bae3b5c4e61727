/*
 * Tests the date arithmetic of pregnancy records with the clock pinned through
 * setCurrentDateForTesting; cleanup unpins it after each test so a pinned date never carries into
 * the next one. The weeks.days notation keeps days 0 to 6 in the tenths digit, so 32.4 means 32
 * weeks 4 days. Gestational age is counted on a 280-day term from the session date and EDD, and an
 * EDD is derived back from an age counted from today. Maternal age text, resetting outdated
 * sessions, the emptiness rule, clamping of birth date and EDD to fixed windows, and estimation
 * method codes are covered as well.
 */
#include "signal/clock.h"
#include "signal/gestationalage.h"

#include <QtTest>

#include <cmath>

class TestGestationalAge : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();

    void conversions_data();
    void conversions();
    void roundTripEveryWeekAndDay();
    void gestationalAgeFromEdd_data();
    void gestationalAgeFromEdd();
    void gestationalAgeOfPatient();
    void text_data();
    void text();
    void eddFromAge_data();
    void eddFromAge();
    void age_data();
    void age();
    void outdatedSession_data();
    void outdatedSession();
    void emptyRecord();
    void clampDateOfBirth_data();
    void clampDateOfBirth();
    void clampEdd_data();
    void clampEdd();
    void estimationMethods();
    void clockFollowsSystemWhenNotPinned();
};

void TestGestationalAge::cleanup()
{
    setCurrentDateForTesting(QDate());
}

void TestGestationalAge::conversions_data()
{
    QTest::addColumn<double>("decimalWeeks");
    QTest::addColumn<double>("weeksDays");
    QTest::addColumn<double>("backToDecimal");
    // toWeeksDays truncates the days, so 32.5 decimal weeks (32w3.5d) comes back as 32w3d.
    QTest::newRow("32.5") << 32.5 << 32.3 << 32.0 + 3.0 / 7.0;
    QTest::newRow("32w4d") << 32.0 + 4.0 / 7.0 << 32.4 << 32.0 + 4.0 / 7.0;
    QTest::newRow("whole") << 40.0 << 40.0 << 40.0;
    QTest::newRow("zero") << 0.0 << 0.0 << 0.0;
    // Six days is 6/7 of a week in decimal and 0.6 in weeks.days.
    QTest::newRow("6days") << 6.0 / 7.0 << 0.6 << 6.0 / 7.0;
}

void TestGestationalAge::conversions()
{
    QFETCH(double, decimalWeeks);
    QFETCH(double, weeksDays);
    QFETCH(double, backToDecimal);
    QVERIFY(std::fabs(toWeeksDays(decimalWeeks) - weeksDays) < 1e-12);
    QVERIFY(std::fabs(toDecimalWeeks(weeksDays) - backToDecimal) < 1e-12);
}

// Every week from 0 to 45 with every day from 0 to 6 is split, round-tripped and turned into an
// EDD, with today pinned at 2026-03-01.
void TestGestationalAge::roundTripEveryWeekAndDay()
{
    setCurrentDateForTesting(QDate(2026, 3, 1));
    for (int w = 0; w <= 45; ++w) {
        for (int d = 0; d <= 6; ++d) {
            const double weeksDays = w + d / 10.0;
            QCOMPARE(weeksPart(weeksDays), w);
            QCOMPARE(daysPart(weeksDays), d);
            QCOMPARE(toWeeksDays(toDecimalWeeks(weeksDays)), weeksDays);
            // A GA of w weeks d days today puts the EDD 280 - 7w - d days ahead.
            QCOMPARE(eddFromGestationalAge(toDecimalWeeks(weeksDays)),
                     QDate(2026, 3, 1).addDays(280 - 7 * w - d));
        }
    }
}

// Gestational age is 280 minus the days until the EDD, written as weeks.days. For example, 52 days
// ahead gives 228 days, which is 32w4d or 32.4, and 10 days past gives 290, which is 41.3. At 280
// days ahead or more the result is 0, never negative, and 279 days ahead gives 1 day, which is
// 0.1.
void TestGestationalAge::gestationalAgeFromEdd_data()
{
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QDate>("edd");
    QTest::addColumn<double>("expected");
    const QDate d(2026, 6, 10);
    QTest::newRow("52_days_ahead") << d << d.addDays(52) << 32.4;
    QTest::newRow("on_edd") << d << d << 40.0;
    QTest::newRow("10_days_past") << d << d.addDays(-10) << 41.3;
    QTest::newRow("280_days_ahead") << d << d.addDays(280) << 0.0;
    QTest::newRow("300_days_ahead") << d << d.addDays(300) << 0.0;
    QTest::newRow("279_days_ahead") << d << d.addDays(279) << 0.1;
    // Dec 20 to Feb 7 is 49 days, so 231 days, which is 33.0. Jan 5 is 5 days past Dec 31, so 285
    // days, which is 40.5. Feb 27 to Mar 1 of 2028 crosses Feb 29, which makes 3 days, so 277,
    // which is 39.4.
    QTest::newRow("into_next_year") << QDate(2024, 12, 20) << QDate(2025, 2, 7) << 33.0;
    QTest::newRow("from_previous_leap_year") << QDate(2025, 1, 5) << QDate(2024, 12, 31) << 40.5;
    QTest::newRow("over_29_february") << QDate(2028, 2, 27) << QDate(2028, 3, 1) << 39.4;
    QTest::newRow("two_years_apart") << QDate(2025, 12, 31) << QDate(2027, 1, 1) << 0.0;
    // A session without an EDD has no gestational age; 40 weeks would misjudge the RI.
    QTest::newRow("no_edd") << d << QDate() << 0.0;
    // An invalid session date also gives 0.
    QTest::newRow("no_date") << QDate() << d << 0.0;
}

void TestGestationalAge::gestationalAgeFromEdd()
{
    QFETCH(QDate, date);
    QFETCH(QDate, edd);
    QFETCH(double, expected);
    QVERIFY2(std::fabs(gestationalAge(date, edd) - expected) < 1e-9,
             qPrintable(QString::number(gestationalAge(date, edd), 'g', 17)));
}

void TestGestationalAge::gestationalAgeOfPatient()
{
    // The record overload takes its dates from sessionDate and edd.
    PatientDetails p;
    p.sessionDate = QDate(2026, 6, 10);
    p.edd = p.sessionDate.addDays(52);
    QVERIFY(std::fabs(gestationalAge(p) - 32.4) < 1e-9);
    p.edd = QDate();
    QCOMPARE(gestationalAge(p), 0.0);
}

void TestGestationalAge::text_data()
{
    QTest::addColumn<double>("weeksDays");
    QTest::addColumn<bool>("longForm");
    QTest::addColumn<QString>("expected");
    // Neither form puts a space between the number and the unit, and the long form stays plural
    // for zero days.
    QTest::newRow("40_long") << 40.0 << true << "40weeks, 0days";
    QTest::newRow("32.4_short") << 32.4 << false << "32w, 4d";
    QTest::newRow("32.4_long") << 32.4 << true << "32weeks, 4days";
    QTest::newRow("zero_short") << 0.0 << false << "0w, 0d";
}

void TestGestationalAge::text()
{
    QFETCH(double, weeksDays);
    QFETCH(bool, longForm);
    QFETCH(QString, expected);
    QCOMPARE(gestationalAgeText(weeksDays, longForm), expected);
}

// The EDD is today plus 280 - 7·decimalWeeks days. For 32.5 that is 52.5 days, and the half day is
// dropped, giving 52. For 32 it is 56 days from 2026-12-31, which is 2027-02-25. For 41 it is 7
// days back, and 36 weeks from 2028-02-01 lands on Feb 29.
void TestGestationalAge::eddFromAge_data()
{
    QTest::addColumn<QDate>("today");
    QTest::addColumn<double>("decimalWeeks");
    QTest::addColumn<QDate>("expected");
    const QDate t(2026, 12, 31);
    QTest::newRow("32.5") << t << 32.5 << t.addDays(52);
    QTest::newRow("32") << t << 32.0 << QDate(2027, 2, 25);
    QTest::newRow("41") << t << 41.0 << QDate(2026, 12, 24);
    QTest::newRow("40") << t << 40.0 << t;
    QTest::newRow("over_leap_day") << QDate(2028, 2, 1) << 36.0 << QDate(2028, 2, 29);
}

void TestGestationalAge::eddFromAge()
{
    QFETCH(QDate, today);
    QFETCH(double, decimalWeeks);
    QFETCH(QDate, expected);
    setCurrentDateForTesting(today);
    QCOMPARE(eddFromGestationalAge(decimalWeeks), expected);
}

// Age counts full years and full months, omits zero months, and uses "year" and "month" for a
// count of 1. Someone born on 29 Feb reaches the next year on 1 Mar in a year without that date. A
// future birth date gives "0 years" and a missing one gives empty text.
void TestGestationalAge::age_data()
{
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QDate>("dateOfBirth");
    QTest::addColumn<QString>("expected");
    QTest::newRow("day_before_birthday") << QDate(2026, 12, 15) << QDate(1990, 12, 16) << "35 years 11 months";
    QTest::newRow("month_wraps_to_zero") << QDate(2026, 1, 10) << QDate(2000, 12, 20) << "25 years";
    QTest::newRow("on_birthday") << QDate(2026, 12, 16) << QDate(1990, 12, 16) << "36 years";
    QTest::newRow("singular") << QDate(2026, 4, 20) << QDate(2025, 3, 20) << "1 year 1 month";
    QTest::newRow("plural") << QDate(2026, 9, 30) << QDate(1989, 12, 1) << "36 years 9 months";
    QTest::newRow("leap_born_28_feb") << QDate(2027, 2, 28) << QDate(2000, 2, 29) << "26 years 11 months";
    QTest::newRow("leap_born_1_mar") << QDate(2027, 3, 1) << QDate(2000, 2, 29) << "27 years";
    QTest::newRow("leap_born_leap_day") << QDate(2028, 2, 29) << QDate(2000, 2, 29) << "28 years";
    QTest::newRow("born_today") << QDate(2026, 5, 5) << QDate(2026, 5, 5) << "0 years";
    QTest::newRow("future") << QDate(2026, 5, 5) << QDate(2026, 5, 6) << "0 years";
    QTest::newRow("missing") << QDate(2026, 5, 5) << QDate() << "";
}

void TestGestationalAge::age()
{
    QFETCH(QDate, today);
    QFETCH(QDate, dateOfBirth);
    QFETCH(QString, expected);
    setCurrentDateForTesting(today);
    QCOMPARE(ageText(dateOfBirth), expected);
}

void TestGestationalAge::outdatedSession_data()
{
    QTest::addColumn<QDate>("sessionDate");
    QTest::addColumn<bool>("outdated");
    // With today at 2026-01-01, a session from any earlier day, or with no date, is outdated.
    QTest::newRow("yesterday_over_year_end") << QDate(2025, 12, 31) << true;
    QTest::newRow("today") << QDate(2026, 1, 1) << false;
    QTest::newRow("tomorrow") << QDate(2026, 1, 2) << false;
    QTest::newRow("missing") << QDate() << true;
}

void TestGestationalAge::outdatedSession()
{
    QFETCH(QDate, sessionDate);
    QFETCH(bool, outdated);
    setCurrentDateForTesting(QDate(2026, 1, 1));
    PatientDetails p;
    p.name = "ANNA";
    p.sessionDate = sessionDate;
    p.edd = QDate(2026, 3, 1);
    p.estimationMethod = EstimationLmp;
    p.symphysisFundal = 31.5;
    QCOMPARE(isSessionOutdated(p), outdated);

    // Resetting an outdated session moves its date to today, clears the EDD, sets the method to
    // not available and the fundal height to 0, and keeps the name. A current session is left
    // unchanged.
    resetOutdatedSession(p);
    QCOMPARE(p.sessionDate, outdated ? QDate(2026, 1, 1) : sessionDate);
    QCOMPARE(p.edd.isValid(), !outdated);
    QCOMPARE(p.estimationMethod, outdated ? int(EstimationNotAvailable) : int(EstimationLmp));
    QCOMPARE(p.symphysisFundal, outdated ? 0.0 : 31.5);
    QCOMPARE(p.name, QString("ANNA"));
}

void TestGestationalAge::emptyRecord()
{
    setCurrentDateForTesting(QDate(2026, 2, 3));
    // A fresh record takes today's date as its session date.
    const PatientDetails fresh;
    QCOMPARE(fresh.sessionDate, QDate(2026, 2, 3));
    QVERIFY(isEmpty(fresh));

    PatientDetails p = fresh; // fields that do not count
    p.sessionDate = QDate(2020, 1, 1);
    p.idNumber = "X1";
    p.hprn = "H2";
    p.prevExam = true;
    p.symphysisFundal = -1.0;
    QVERIFY(isEmpty(p));

    // Each of these fields, set alone on a fresh record, makes it count as non-empty. That
    // includes EstimationUnknown and a fundal height of 0.5, whereas -1 above still counted as
    // empty.
    const QList<std::function<void(PatientDetails&)>> fills{
        [](PatientDetails& r) { r.id = 7; },
        [](PatientDetails& r) { r.folder = "F1"; },
        [](PatientDetails& r) { r.name = "A"; },
        [](PatientDetails& r) { r.surname = "B"; },
        [](PatientDetails& r) { r.dateOfBirth = QDate(1990, 1, 1); },
        [](PatientDetails& r) { r.edd = QDate(2026, 5, 1); },
        [](PatientDetails& r) { r.estimationMethod = EstimationUnknown; },
        [](PatientDetails& r) { r.symphysisFundal = 0.5; },
    };
    for (const auto& fill : fills) {
        PatientDetails r;
        fill(r);
        QVERIFY(!isEmpty(r));
    }
}

// A birth date more recent than 8 years ago becomes today minus 8 years minus 1 day, but exactly 8
// years ago stays. One older than the earliest limit, today minus 60 years minus 1 day, or a
// missing one, becomes that limit.
void TestGestationalAge::clampDateOfBirth_data()
{
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QDate>("dateOfBirth");
    QTest::addColumn<QDate>("expected");
    const QDate t(2026, 6, 15);
    QTest::newRow("5_years_ago") << t << t.addYears(-5) << t.addYears(-8).addDays(-1);
    QTest::newRow("exactly_8_years") << t << t.addYears(-8) << t.addYears(-8);
    QTest::newRow("70_years_ago") << t << t.addYears(-70) << t.addYears(-60).addDays(-1);
    QTest::newRow("earliest_stays") << t << t.addYears(-60).addDays(-1) << t.addYears(-60).addDays(-1);
    QTest::newRow("missing") << t << QDate() << t.addYears(-60).addDays(-1);
    // 2028-02-29 minus 8 years is 2020-02-29, and one day earlier is 2020-02-28.
    QTest::newRow("leap_day_today") << QDate(2028, 2, 29) << QDate(2027, 1, 1) << QDate(2020, 2, 28);
}

void TestGestationalAge::clampDateOfBirth()
{
    QFETCH(QDate, today);
    QFETCH(QDate, dateOfBirth);
    QFETCH(QDate, expected);
    setCurrentDateForTesting(today);
    PatientDetails p;
    p.dateOfBirth = dateOfBirth;
    // The clamp reports true only when it changed the date.
    QCOMPARE(::clampDateOfBirth(p), expected != dateOfBirth);
    QCOMPARE(p.dateOfBirth, expected);
}

void TestGestationalAge::clampEdd_data()
{
    // The EDD is kept between 14 days past and 154 days ahead of today, and a missing EDD becomes
    // 14 days past.
    QTest::addColumn<int>("offset"); // days from today; 9999 stands for a missing EDD
    QTest::addColumn<int>("expected");
    QTest::newRow("20_days_past") << -20 << -14;
    QTest::newRow("14_days_past_stays") << -14 << -14;
    QTest::newRow("200_ahead") << 200 << 154;
    QTest::newRow("154_ahead_stays") << 154 << 154;
    QTest::newRow("today_stays") << 0 << 0;
    QTest::newRow("missing") << 9999 << -14;
}

void TestGestationalAge::clampEdd()
{
    QFETCH(int, offset);
    QFETCH(int, expected);
    const QDate today(2026, 12, 25);
    setCurrentDateForTesting(today);
    PatientDetails p;
    p.edd = offset == 9999 ? QDate() : today.addDays(offset);
    // An expected offset equal to the given one means nothing changed, so the clamp must report
    // false.
    QCOMPARE(::clampEdd(p), offset != expected);
    QCOMPARE(p.edd, today.addDays(expected));
}

void TestGestationalAge::estimationMethods()
{
    // Codes 0 to 4 map to these texts, and a code outside that range gives empty text.
    const QStringList texts{"N/A", "Unknown", "LMP", "FSF", "EUS"};
    PatientDetails p;
    for (int code = 0; code < texts.size(); ++code) {
        p.estimationMethod = code;
        QCOMPARE(estimationMethodText(p), texts[code]);
        QCOMPARE(estimationMethodFromText(texts[code]), code);
    }
    p.estimationMethod = 5;
    QCOMPARE(estimationMethodText(p), QString());
    p.estimationMethod = -1;
    QCOMPARE(estimationMethodText(p), QString());
    // Matching is exact: lowercase, empty or padded text all give code 0.
    QCOMPARE(estimationMethodFromText("lmp"), 0);
    QCOMPARE(estimationMethodFromText(""), 0);
    QCOMPARE(estimationMethodFromText(" LMP"), 0);
}

void TestGestationalAge::clockFollowsSystemWhenNotPinned()
{
    // A pinned date is returned as is. Once unpinned, the clock follows the system date, allowing
    // for midnight passing between the two reads.
    setCurrentDateForTesting(QDate(2000, 1, 1));
    QCOMPARE(currentDate(), QDate(2000, 1, 1));
    setCurrentDateForTesting(QDate());
    const QDate before = QDate::currentDate();
    const QDate now = currentDate();
    QVERIFY(now == before || now == before.addDays(1));
}

QTEST_APPLESS_MAIN(TestGestationalAge)
#include "tst_gestationalage.moc"
