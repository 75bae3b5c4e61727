/*
 * Checks the write methods of KestruneDatabase through one data-driven test. Each row of
 * writers_data holds a callable that makes one write, the expected success flag, id and message,
 * the one signal that should fire, and an SQL query whose single value must match afterwards.
 * Before every row, init makes a fresh file in a temporary directory, upgrades it and inserts a
 * fixed set of rows. cleanup then destroys the database before dropping the default Qt SQL
 * connection. The Answer type and the answer, execAll and scalar helpers come from the dbtest
 * support namespace.
 */
#include "database/kestrunedatabase.h"
#include "tests/support/databasetestsupport.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

using namespace dbtest;

namespace {

using WriterCall = std::function<Answer(KestruneDatabase&)>;

// Fixed history arguments shared by several rows. The medication text holds a quote, a semicolon
// and an SQL comment marker, and the addHistory row expects it back unchanged. The 72 in this list
// is what that row reads back as heart_rate, stored as an integer.
AddResult addHistory(KestruneDatabase& db, int sessionId)
{
    return db.addHistory(sessionId, 71.5, 1.68, 2, 1, 5, 10, 3, 128, 84, 72, 16, 36.6, 5.4, 2.9, 1.3,
                         QStringLiteral("O'Brien; DROP TABLE cvhistory; --"), 1, 0, 2, 0);
}

// Fixed update arguments. The weight 70.0 is read back as the text "70.0", and ":med" looks like a
// named bind placeholder but must be stored literally.
UpdateResult updateHistory(KestruneDatabase& db, int id, int sessionId)
{
    return db.updateHistory(id, sessionId, 70.0, 1.68, 2, 1, 0, 0, 0, 120, 80, 70, 15, 36.5, 5.0, 2.5, 1.4,
                            QStringLiteral(":med"), 0, 0, 0, 0);
}

} // namespace

// Lets std::function be used as a QTest data column, so it can go through addColumn and QFETCH.
Q_DECLARE_METATYPE(WriterCall)

class tst_KestruneDatabase : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void writers_data();
    void writers();

private:
    // Owns the temporary directory that holds the database file; it is replaced for every row.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Recreated by init for every row, so no row sees another row's writes.
    std::unique_ptr<KestruneDatabase> m_db;
};

void tst_KestruneDatabase::initTestCase()
{
    useTestKey();
}

void tst_KestruneDatabase::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_db = std::make_unique<KestruneDatabase>(m_dir->filePath(QStringLiteral("kestrune.sqlite3")));
    // A new file has no tables, so upgrade must succeed before the seed inserts can run.
    QVERIFY(m_db->upgrade());
    // Seed rows that the expectations below rely on. There is patient 1 with folder K001, sessions
    // 1 and 2 for that patient, history 1 on session 1, and result 1 on session 1 named
    // K001_a.wav. A successful add therefore expects id 2.
    QVERIFY(execAll({QStringLiteral("INSERT INTO patient (id, folder, name) VALUES (1, 'K001', 'Sipho')"),
                     QStringLiteral("INSERT INTO session (id, patient_id, date) VALUES (1, 1, '2024-03-05')"),
                     QStringLiteral("INSERT INTO session (id, patient_id, date) VALUES (2, 1, '2024-04-02')"),
                     QStringLiteral("INSERT INTO cvhistory (id, session_id, weight) VALUES (1, 1, 80.0)"),
                     QStringLiteral("INSERT INTO result (id, session_id, filename, time, examiner, frequency) "
                                    "VALUES (1, 1, 'K001_a.wav', '10:15:00', 'Dr Nel', 3.5)")}));
}

void tst_KestruneDatabase::cleanup()
{
    // The database object is destroyed first, so it is gone before its connection name is removed.
    m_db.reset();
    QSqlDatabase::removeDatabase(QString::fromLatin1(QSqlDatabase::defaultConnection));
}

void tst_KestruneDatabase::writers_data()
{
    QTest::addColumn<WriterCall>("call");
    QTest::addColumn<bool>("success");
    QTest::addColumn<int>("id");
    // The id column expects the new row id on a successful add, 0 on a failed add and -1 from
    // every update. The signal column names the one spied signal expected once, or is empty when
    // none should fire.
    QTest::addColumn<QString>("message"); // "~text": the message contains text
    QTest::addColumn<QByteArray>("signal");
    QTest::addColumn<QString>("check");
    QTest::addColumn<QVariant>("expected");

    // Same day as seeded session 1, so adding or moving a session of patient 1 to it clashes.
    const QDate day(2024, 3, 5);
    const QByteArray none;

    QTest::newRow("addPatient")
        << WriterCall([=](KestruneDatabase& db) { return answer(db.addPatient("K002", "Zanele", "Nkosi", QDate(1980, 5, 6), 2, 3)); })
        << true << 2 << "Patient added successfully" << QByteArray("patientAdded")
        << "SELECT date_of_birth || '|' || gender || '|' || race FROM patient WHERE id=2" << QVariant("1980-05-06|2|3");
    QTest::newRow("addPatient_duplicate_folder")
        << WriterCall([=](KestruneDatabase& db) { return answer(db.addPatient("K001", "Other", "Person", QDate(), 1, 1)); })
        << false << 0 << "Patient with same folder name already exists" << none
        << "SELECT count(*) FROM patient" << QVariant(1);
    // An empty folder is refused, and the expected message is about retrieving the new id; the
    // patient count stays at the seeded 1.
    QTest::newRow("addPatient_empty_folder_refused")
        << WriterCall([=](KestruneDatabase& db) { return answer(db.addPatient("", "No", "Folder", QDate(), 1, 1)); })
        << false << 0 << "Failed to retrieve ID of patient after adding" << none
        << "SELECT count(*) FROM patient" << QVariant(1);
    QTest::newRow("updatePatient")
        << WriterCall([=](KestruneDatabase& db) { return answer(db.updatePatient(1, "K001", "Sipho", "Dlamini", QDate(1975, 1, 2), 1, 4)); })
        << true << -1 << "Patient updated successfully" << QByteArray("patientUpdated")
        << "SELECT surname || '|' || date_of_birth || '|' || gender || '|' || race FROM patient WHERE id=1"
        << QVariant("Dlamini|1975-01-02|1|4");
    QTest::newRow("updatePatient_unknown_id")
        << WriterCall([=](KestruneDatabase& db) { return answer(db.updatePatient(9, "K009", "A", "B", QDate(), 1, 1)); })
        << false << -1 << "Patient does not exist" << none
        << "SELECT count(*) FROM patient WHERE folder='K009'" << QVariant(0);
    QTest::newRow("updatePatient_duplicate_folder")
        << WriterCall([=](KestruneDatabase& db) {
               // The first add succeeds as id 2 and emits patientAdded, which is why this row
               // expects that signal even though the update is refused.
               db.addPatient("K002", "Zanele", "Nkosi", QDate(), 2, 3);
               return answer(db.updatePatient(2, "K001", "Zanele", "Nkosi", QDate(), 2, 3));
           })
        << false << -1 << "Patient with same folder name already exist" << QByteArray("patientAdded")
        << "SELECT folder FROM patient WHERE id=2" << QVariant("K002");
    // The expected text differs from the one updateSession returns for the same clash; both are
    // compared exactly.
    QTest::newRow("addSession_same_day")
        << WriterCall([=](KestruneDatabase& db) { return answer(db.addSession(1, day)); })
        << false << 0 << "Patient can only have one session every x days" << none
        << "SELECT count(*) FROM session" << QVariant(2);
    QTest::newRow("addSession_unknown_patient")
        << WriterCall([=](KestruneDatabase& db) { return answer(db.addSession(9, day)); })
        << false << 0 << "Can't add session for non-existant patient" << none
        << "SELECT count(*) FROM session" << QVariant(2);
    QTest::newRow("updateSession_same_day")
        << WriterCall([=](KestruneDatabase& db) { return answer(db.updateSession(2, 1, day)); })
        << false << -1 << "Patient can only have one session a day" << none
        << "SELECT date FROM session WHERE id=2" << QVariant("2024-04-02");
    QTest::newRow("updateSession")
        << WriterCall([=](KestruneDatabase& db) { return answer(db.updateSession(2, 1, QDate(2024, 5, 7))); })
        << true << -1 << "Session updated successfully" << none
        << "SELECT date FROM session WHERE id=2" << QVariant("2024-05-07");
    QTest::newRow("updateSession_unknown_id")
        << WriterCall([=](KestruneDatabase& db) { return answer(db.updateSession(9, 1, QDate(2024, 5, 7))); })
        << false << -1 << "Session does not exist" << none
        << "SELECT count(*) FROM session WHERE date='2024-05-07'" << QVariant(0);
    QTest::newRow("updateSession_unknown_patient")
        << WriterCall([=](KestruneDatabase& db) { return answer(db.updateSession(2, 9, QDate(2024, 5, 7))); })
        << false << -1 << "Can't update session to non-existant patient" << none
        << "SELECT patient_id || '|' || date FROM session WHERE id=2" << QVariant("1|2024-04-02");
    QTest::newRow("addHistory")
        << WriterCall([=](KestruneDatabase& db) { return answer(addHistory(db, 2)); })
        << true << 2 << "History added successfully" << QByteArray("historyAdded")
        << "SELECT session_id || '|' || heart_rate || '|' || typeof(heart_rate) || '|' || medication FROM cvhistory WHERE id=2"
        << QVariant("2|72|integer|O'Brien; DROP TABLE cvhistory; --");
    // Session 1 already has the seeded history 1, so a second one is refused and the count stays
    // 1.
    QTest::newRow("addHistory_second_for_session")
        << WriterCall([=](KestruneDatabase& db) { return answer(addHistory(db, 1)); })
        << false << 0 << "Another history already exists for the same session" << none
        << "SELECT count(*) FROM cvhistory" << QVariant(1);
    QTest::newRow("addHistory_unknown_session")
        << WriterCall([=](KestruneDatabase& db) { return answer(addHistory(db, 9)); })
        << false << 0 << "Can't add history for non-existant session" << none
        << "SELECT count(*) FROM cvhistory" << QVariant(1);
    // Moves history 1 from session 1 to session 2, which has no history yet.
    QTest::newRow("updateHistory")
        << WriterCall([=](KestruneDatabase& db) { return answer(updateHistory(db, 1, 2)); })
        << true << -1 << "History updated successfully" << none
        << "SELECT session_id || '|' || weight || '|' || medication FROM cvhistory WHERE id=1" << QVariant("2|70.0|:med");
    QTest::newRow("updateHistory_onto_session_with_history")
        << WriterCall([=](KestruneDatabase& db) {
               // Gives session 2 a history (id 2, emitting historyAdded), so moving history 1
               // there must then be refused.
               addHistory(db, 2);
               return answer(updateHistory(db, 1, 2));
           })
        << false << -1 << "A session can only have one set of history" << QByteArray("historyAdded")
        << "SELECT session_id FROM cvhistory WHERE id=1" << QVariant(1);
    QTest::newRow("updateHistory_unknown_session")
        << WriterCall([=](KestruneDatabase& db) { return answer(updateHistory(db, 1, 9)); })
        << false << -1 << "Can't update history to non-existant session" << none
        << "SELECT session_id FROM cvhistory WHERE id=1" << QVariant(1);
    QTest::newRow("updateHistory_unknown_id")
        << WriterCall([=](KestruneDatabase& db) { return answer(updateHistory(db, 5, 2)); })
        << false << -1 << "History does not exist" << none
        << "SELECT count(*) FROM cvhistory" << QVariant(1);
    QTest::newRow("addResult")
        << WriterCall([=](KestruneDatabase& db) {
               // QTime(9, 1, 2) is read back as "09:01:02"; the decimal shifts and the markers
               // text come back as given.
               return answer(db.addResult(2, "K001_b.wav", QTime(9, 1, 2), 0.6, 1.0, 2.5, 70, 40.5, 12.25, "m1;m2", 1,
                                          "note", "Dr Nel", "Clinic B", "SN7", "2.0", 4.0, 10.0, 1, "carotid"));
           })
        << true << 2 << "Result added successfully" << QByteArray("resultAdded")
        << "SELECT time || '|' || sys_shift || '|' || dia_shift || '|' || markers || '|' || side || '|' || site FROM result WHERE id=2"
        << QVariant("09:01:02|40.5|12.25|m1;m2|1|carotid");
    QTest::newRow("addResult_unknown_session")
        << WriterCall([=](KestruneDatabase& db) {
               return answer(db.addResult(9, "K001_c.wav", QTime(9, 1), 0, 0, 0, 0, 0, 0, "", 0, "", "", "", "", "", 0, 0, 0, ""));
           })
        << false << 0 << "Can't add result for non-existant session" << none
        << "SELECT count(*) FROM result" << QVariant(1);
    QTest::newRow("addResult_duplicate_file")
        << WriterCall([=](KestruneDatabase& db) {
               return answer(db.addResult(2, "K001_a.wav", QTime(9, 1), 0, 0, 0, 0, 0, 0, "", 0, "", "", "", "", "", 0, 0, 0, ""));
           })
        << false << 0 << "Another result already exists with the same filename" << none
        << "SELECT count(*) FROM result" << QVariant(1);
    QTest::newRow("addResult_invalid_time_raw_error")
        << WriterCall([=](KestruneDatabase& db) {
               // An invalid QTime makes the insert hit the NOT NULL constraint on result.time. The
               // raw database error is the message, so only containment is checked.
               return answer(db.addResult(2, "K001_d.wav", QTime(), 0, 0, 0, 0, 0, 0, "", 0, "", "", "", "", "", 0, 0, 0, ""));
           })
        << false << 0 << "~NOT NULL constraint failed: result.time" << none
        << "SELECT count(*) FROM result" << QVariant(1);
    QTest::newRow("updateResult_unknown_id")
        << WriterCall([=](KestruneDatabase& db) {
               return answer(db.updateResult(5, 0.7, 1.1, 2.2, 75, 41.0, 13.0, "m3", 2, "changed", 0, "radial"));
           })
        << false << -1 << "Result does not exist" << none
        << "SELECT count(*) FROM result WHERE note='changed'" << QVariant(0);
    QTest::newRow("updateResult_keeps_written_once_columns")
        << WriterCall([=](KestruneDatabase& db) {
               // Only the measured and editable columns change. The check reads back the seeded
               // filename, time, examiner and frequency to show they are kept.
               return answer(db.updateResult(1, 0.7, 1.1, 2.2, 75, 41.0, 13.0, "m3", 2, "changed", 0, "radial"));
           })
        << true << -1 << "Result updated successfully" << none
        << "SELECT resistance_index || '|' || markers || '|' || site || '|' || filename || '|' || time || '|' || examiner "
           "|| '|' || frequency FROM result WHERE id=1"
        << QVariant("0.7|m3|radial|K001_a.wav|10:15:00|Dr Nel|3.5");
}

void tst_KestruneDatabase::writers()
{
    QFETCH(WriterCall, call);
    QFETCH(bool, success);
    QFETCH(int, id);
    QFETCH(QString, message);
    QFETCH(QByteArray, signal);
    QFETCH(QString, check);
    QFETCH(QVariant, expected);

    // The spies must exist before the call. The first three signals are taken through the
    // DopplerDatabase base, and historyAdded through KestruneDatabase.
    QSignalSpy added(m_db.get(), &DopplerDatabase::patientAdded);
    QSignalSpy updated(m_db.get(), &DopplerDatabase::patientUpdated);
    QSignalSpy resultAdded(m_db.get(), &DopplerDatabase::resultAdded);
    QSignalSpy historyAdded(m_db.get(), &KestruneDatabase::historyAdded);

    const Answer got = call(*m_db);
    QCOMPARE(got.success, success);
    QCOMPARE(got.id, id);
    // A leading "~" means contains; mid(1) drops the marker before the search.
    if (message.startsWith(QLatin1Char('~')))
        QVERIFY2(got.message.contains(message.mid(1)), qPrintable(got.message));
    else
        QCOMPARE(got.message, message);
    // Every spy is checked, so a signal that fires when the column names another one, or none,
    // fails the row.
    QCOMPARE(added.count(), signal == "patientAdded" ? 1 : 0);
    QCOMPARE(updated.count(), signal == "patientUpdated" ? 1 : 0);
    QCOMPARE(resultAdded.count(), signal == "resultAdded" ? 1 : 0);
    QCOMPARE(historyAdded.count(), signal == "historyAdded" ? 1 : 0);
    // Both sides go through toString, so a count read as one numeric type still matches an
    // expected QVariant(1) of another.
    QCOMPARE(scalar(check).toString(), expected.toString());
}

// Runs the tests with a QCoreApplication, since nothing here needs a GUI.
QTEST_GUILESS_MAIN(tst_KestruneDatabase)
#include "tst_kestrunedatabase.moc"
