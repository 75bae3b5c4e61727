/*
 * Checks storedResultsOfPatient against a database file built fresh for each test in a temporary
 * folder, with the current day pinned so that gestational ages come out the same on every run.
 * Each addResult call adds one session with one result. The read must return only the results of
 * the exact patient, newest first, as pairs of gestational age and RI. A locked database must come
 * back in readError rather than as an empty history.
 */
#include "mainwindow/patienthistory.h"

#include "database/peloriandatabase.h"
#include "signal/clock.h"
#include "tests/support/databasetestsupport.h"

#include <QtTest>

#include <memory>

namespace {

// Every session date and EDD in the tests is an offset from this fixed day.
const QDate kToday(2025, 5, 9);

} // namespace

class TestPatientHistory : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<PelorianDatabase> db;

    int addPatient(const QString& folder, const QString& name, const QString& surname)
    {
        const AddResult added = db->addPatient(folder, name, surname, QDate(1990, 1, 1), "", "", 0);
        return added.id;
    }

    // One session with one result; the EDD fixes the gestational age on that day.
    void addResult(int patientId, QDate date, int daysToEdd, double ri, const QString& file)
    {
        const AddResult session = db->addSession(patientId, date, date.addDays(daysToEdd), "LMP", 0.0);
        QVERIFY2(session.success, qPrintable(session.message));
        const AddResult result = db->addResult(session.id, file, QTime(10, 0), ri, 1.0, 2.0, 140.0, "", -1, "",
                                               "", "", "", 0.0, 0.0);
        QVERIFY2(result.success, qPrintable(result.message));
    }

private slots:
    void initTestCase()
    {
        dbtest::useTestKey();
        setCurrentDateForTesting(kToday);
    }
    // A null date is set after the last test to undo the pinned day.
    void cleanupTestCase() { setCurrentDateForTesting(QDate()); }

    void init()
    {
        dir = std::make_unique<QTemporaryDir>();
        QVERIFY(dir->isValid());
        // Each test gets a new database file in its own temporary folder, and upgrade must succeed
        // before the file is used.
        db = std::make_unique<PelorianDatabase>(dir->filePath("pelorian.sqlite3"));
        db->setVerbosity(0);
        QVERIFY(db->upgrade());
    }

    void cleanup()
    {
        // The database goes before its folder, so the file is closed before the folder is removed.
        db.reset();
        dir.reset();
    }

    void everyResultOfThePatientNewestFirst()
    {
        const int anna = addPatient("AB 12", "ANNA", "BELL");
        addResult(anna, kToday.addDays(-28), 84, 0.55, "a1.wav");  // 28w0d
        // 52 days before the EDD is day 228 of a 280-day term, which is 32 weeks 4 days and is
        // expected below as 32.4.
        addResult(anna, kToday, 52, 0.62, "a3.wav");               // 32w4d
        // Results are added out of date order, so the newest-first order has to come from the
        // read.
        addResult(anna, kToday.addDays(-14), 70, 0.58, "a2.wav");  // 30w0d
        // Same name elsewhere, and another patient: neither belongs to the list.
        addResult(addPatient("AB 13", "ANNA", "BELL"), kToday, 60, 0.9, "other.wav");
        addResult(addPatient("CD 1", "CARLA", "DIAS"), kToday, 60, 0.8, "carla.wav");

        const auto points = storedResultsOfPatient(*db, "ANNA", "BELL", "AB 12").points;
        QCOMPARE(points.size(), std::size_t(3));
        const double ga[] = {32.4, 30.0, 28.0};
        const float ri[] = {0.62f, 0.58f, 0.55f};
        for (int i = 0; i < 3; ++i) {
            QVERIFY2(qAbs(points[std::size_t(i)].first - ga[i]) < 1e-6, qPrintable(QString::number(points[std::size_t(i)].first)));
            QCOMPARE(points[std::size_t(i)].second, ri[i]);
        }
    }

    void exactComparisons_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("surname");
        QTest::addColumn<QString>("folder");
        QTest::newRow("other_case") << "anna" << "BELL" << "AB 12";
        QTest::newRow("other_folder") << "ANNA" << "BELL" << "AB 1";
        // A lower-case name, a folder that is a prefix of the stored one, and a name carrying
        // quotes each find nothing and report no read error.
        QTest::newRow("quote_in_name") << "ANNA' OR '1'='1" << "BELL" << "AB 12";
    }

    void exactComparisons()
    {
        QFETCH(QString, name);
        QFETCH(QString, surname);
        QFETCH(QString, folder);
        addResult(addPatient("AB 12", "ANNA", "BELL"), kToday, 52, 0.62, "a.wav");
        const EarlierResults earlier = storedResultsOfPatient(*db, name, surname, folder);
        QVERIFY(earlier.points.empty());
        QVERIFY(earlier.readError.isEmpty());
    }

    // A refused read is not "no earlier results"; once the other program lets go they are read.
    void refusedReadIsToldFromNoResults()
    {
        addResult(addPatient("AB 12", "ANNA", "BELL"), kToday, 52, 0.62, "a.wav");
        dbtest::OtherConnection other;
        // A second connection holding an exclusive transaction makes the read fail with SQLite's
        // locked message.
        QVERIFY(other.exec("BEGIN EXCLUSIVE"));
        const EarlierResults refused = storedResultsOfPatient(*db, "ANNA", "BELL", "AB 12");
        QVERIFY(refused.points.empty());
        QCOMPARE(refused.readError, QString("database is locked"));

        other.release();
        // Once that lock is released, the same read returns the one stored result.
        const EarlierResults read = storedResultsOfPatient(*db, "ANNA", "BELL", "AB 12");
        QCOMPARE(read.readError, QString());
        QCOMPARE(read.points.size(), std::size_t(1));
        QCOMPARE(read.points.front().second, 0.62f);
    }
};

QTEST_GUILESS_MAIN(TestPatientHistory)
#include "tst_patienthistory.moc"
