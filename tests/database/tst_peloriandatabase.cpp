/*
 * Checks the write methods of PelorianDatabase, with the same data-driven writer test plus focused
 * tests. These cover signal timing, writes after a failed switch to a file that cannot be opened,
 * a database locked by another connection, and the combined addOrUpdatePatientAndSession inside a
 * WriteTransaction. init creates the database on one file, switches with changeDatabase to the
 * working file, upgrades it and seeds two patients, two sessions for patient 1 and one result.
 * Besides results, ids, signals and a read-back value, the writer test also requires that nothing
 * is logged, using MessageCapture.
 */
#include "database/peloriandatabase.h"
#include "database/writetransaction.h"
#include "tests/support/databasetestsupport.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

using namespace dbtest;

namespace {

using WriterCall = std::function<Answer(PelorianDatabase&)>;

// Filename of the seeded result 1; the duplicate-file row reuses it.
const QString kResultFile = QStringLiteral("F001_20240305_101500.wav");
// Text with a quote, a semicolon and an SQL comment marker that rows expect to read back
// unchanged.
const QString kHostile = QStringLiteral("O'Brien; DROP TABLE patient; --");

} // namespace

Q_DECLARE_METATYPE(WriterCall)

class tst_PelorianDatabase : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void writers_data();
    void writers();
    void receiverSeesRowInsideSignal();
    void writersOnClosedConnection();
    void unreadPatientIsNotMissing();
    void addOrUpdatePatientAndSession_data();
    void addOrUpdatePatientAndSession();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<PelorianDatabase> m_db;
};

void tst_PelorianDatabase::initTestCase()
{
    useTestKey();
}

void tst_PelorianDatabase::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // As the main program does: construct, move to the working file, upgrade.
    m_db = std::make_unique<PelorianDatabase>(m_dir->filePath(QStringLiteral("start.sqlite3")));
    // The switch comes before upgrade, so the schema and seed rows land in pelorian.sqlite3 rather
    // than the start file.
    QVERIFY(m_db->changeDatabase(m_dir->filePath(QStringLiteral("pelorian.sqlite3"))));
    QVERIFY(m_db->upgrade());
    // Seeded ids matter below: patients 1 and 2, sessions 1 and 2 for patient 1, and result 1 on
    // session 1 with outcome -1. Successful adds therefore expect patient id 3, session id 3 and
    // result id 2.
    QVERIFY(execAll({QStringLiteral("INSERT INTO patient (id, folder, name, surname) VALUES (1, 'F001', 'Thandi', 'Mokoena')"),
                     QStringLiteral("INSERT INTO patient (id, folder, name, surname) VALUES (2, 'F002', 'Ayanda', 'Zulu')"),
                     QStringLiteral("INSERT INTO session (id, patient_id, date) VALUES (1, 1, '2024-03-05')"),
                     QStringLiteral("INSERT INTO session (id, patient_id, date) VALUES (2, 1, '2024-04-02')"),
                     QStringLiteral("INSERT INTO result (id, session_id, filename, time, examiner, outcome) "
                                    "VALUES (1, 1, '%1', '10:15:00', 'Sister Dube', -1)").arg(kResultFile)}));
}

void tst_PelorianDatabase::cleanup()
{
    m_db.reset();
    QSqlDatabase::removeDatabase(QString::fromLatin1(QSqlDatabase::defaultConnection));
}

void tst_PelorianDatabase::writers_data()
{
    QTest::addColumn<WriterCall>("call");
    QTest::addColumn<bool>("success");
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("message"); // "~text": the message contains text
    QTest::addColumn<QByteArray>("signal");
    // The value is compared as text, and ifnull in some queries makes NULL visible as 'NULL'.
    QTest::addColumn<QString>("check");   // SQL whose single value is compared with `expected`
    QTest::addColumn<QVariant>("expected");

    const QDate dob(1990, 1, 31);
    // Same day as seeded session 1, used to force same-day clashes for patient 1.
    const QDate day(2024, 3, 5);
    const QByteArray none;

    QTest::newRow("addPatient")
        << WriterCall([=](PelorianDatabase& db) { return answer(db.addPatient("F003", "Naledi", "Khumalo", dob, "9001315800087", "H77", 1)); })
        << true << 3 << "Patient added successfully" << QByteArray("patientAdded")
        << "SELECT date_of_birth || '|' || idnumber || '|' || prevexam FROM patient WHERE id=3"
        << QVariant("1990-01-31|9001315800087|1");
    QTest::newRow("addPatient_hostile_text_unchanged")
        << WriterCall([=](PelorianDatabase& db) { return answer(db.addPatient(":name", kHostile, ":surname", QDate(), "", QString(), 0)); })
        << true << 3 << "Patient added successfully" << QByteArray("patientAdded")
        << "SELECT name || '|' || surname || '|' || ifnull(date_of_birth, 'NULL') || '|' || ifnull(hprn, 'NULL') FROM patient WHERE folder=':name'"
        << QVariant(kHostile + "|:surname|NULL|NULL");
    QTest::newRow("addPatient_duplicate_folder")
        << WriterCall([=](PelorianDatabase& db) { return answer(db.addPatient("F001", "Other", "Person", dob, "", "", 0)); })
        << false << 0 << "Patient with same folder name already exists" << none
        << "SELECT count(*) FROM patient" << QVariant(2);
    // A null folder and an empty folder are both refused with the same message, and the count
    // stays at the seeded 2.
    QTest::newRow("addPatient_null_folder_refused")
        << WriterCall([=](PelorianDatabase& db) { return answer(db.addPatient(QString(), "No", "Folder", dob, "", "", 0)); })
        << false << 0 << "Failed to retrieve ID of patient after adding" << none
        << "SELECT count(*) FROM patient" << QVariant(2);
    QTest::newRow("addPatient_empty_folder_refused") << WriterCall([=](PelorianDatabase& db) {
        return answer(db.addPatient(QStringLiteral(""), "No", "Folder", dob, "", "", 0));
    }) << false << 0 << "Failed to retrieve ID of patient after adding"
                                                     << none << "SELECT count(*) FROM patient"
                                                     << QVariant(2);
    QTest::newRow("updatePatient")
        << WriterCall([=](PelorianDatabase& db) { return answer(db.updatePatient(2, "F002", "Ayanda", "Zulu-Dlamini", dob, "ID1", "H1", 1)); })
        << true << -1 << "Patient updated successfully" << QByteArray("patientUpdated")
        << "SELECT surname || '|' || prevexam FROM patient WHERE id=2" << QVariant("Zulu-Dlamini|1");
    QTest::newRow("updatePatient_unknown_id")
        << WriterCall([=](PelorianDatabase& db) { return answer(db.updatePatient(9, "F009", "A", "B", dob, "", "", 0)); })
        << false << -1 << "Patient does not exist" << none
        << "SELECT count(*) FROM patient WHERE folder='F009'" << QVariant(0);
    // The refusal changes nothing, so the surname stays as seeded as well as the folder.
    QTest::newRow("updatePatient_to_taken_folder")
        << WriterCall([=](PelorianDatabase& db) { return answer(db.updatePatient(2, "F001", "Ayanda", "Changed", dob, "", "", 0)); })
        << false << -1 << "Patient with same folder name already exist" << none
        << "SELECT folder || '|' || surname FROM patient WHERE id=2" << QVariant("F002|Zulu");

    QTest::newRow("addSession")
        << WriterCall([=](PelorianDatabase& db) { return answer(db.addSession(2, day, QDate(2024, 8, 1), "LMP", 24.5)); })
        << true << 3 << "Session added successfully" << none
        << "SELECT date || '|' || expected_date_of_delivery || '|' || estimation_method || '|' || symphysis_fundal FROM session WHERE id=3"
        << QVariant("2024-03-05|2024-08-01|LMP|24.5");
    QTest::newRow("addSession_same_day")
        << WriterCall([=](PelorianDatabase& db) { return answer(db.addSession(1, day, QDate(), "LMP", 0)); })
        << false << 0 << "Patient can only have one session a day" << none
        << "SELECT count(*) FROM session" << QVariant(2);
    QTest::newRow("addSession_unknown_patient")
        << WriterCall([=](PelorianDatabase& db) { return answer(db.addSession(99, day, QDate(), "LMP", 0)); })
        << false << 0 << "Can't add session for non-existant patient" << none
        << "SELECT count(*) FROM session" << QVariant(2);
    QTest::newRow("addSession_invalid_edd_is_null")
        << WriterCall([=](PelorianDatabase& db) { return answer(db.addSession(2, day, QDate(2024, 2, 30), "Ultrasound", 0)); })
        << true << 3 << "Session added successfully" << none
        << "SELECT typeof(expected_date_of_delivery) FROM session WHERE id=3" << QVariant("null");
    QTest::newRow("addSession_invalid_date_raw_error")
        << WriterCall([=](PelorianDatabase& db) { return answer(db.addSession(2, QDate(), QDate(), "LMP", 0)); })
        << false << 0 << "~NOT NULL constraint failed: session.date" << none
        << "SELECT count(*) FROM session" << QVariant(2);
    QTest::newRow("updateSession_move_patient_and_date")
        << WriterCall([=](PelorianDatabase& db) { return answer(db.updateSession(2, 2, day, QDate(), "SF", 30.0)); })
        << true << -1 << "Session updated successfully" << none
        << "SELECT patient_id || '|' || date || '|' || estimation_method FROM session WHERE id=2" << QVariant("2|2024-03-05|SF");
    QTest::newRow("updateSession_unknown_id")
        << WriterCall([=](PelorianDatabase& db) { return answer(db.updateSession(9, 1, day, QDate(), "LMP", 0)); })
        << false << -1 << "Session does not exist" << none
        << "SELECT count(*) FROM session" << QVariant(2);
    QTest::newRow("updateSession_same_day")
        << WriterCall([=](PelorianDatabase& db) { return answer(db.updateSession(2, 1, day, QDate(), "LMP", 0)); })
        << false << -1 << "Patient can only have one session a day" << none
        << "SELECT date FROM session WHERE id=2" << QVariant("2024-04-02");
    QTest::newRow("updateSession_unknown_patient")
        << WriterCall([=](PelorianDatabase& db) { return answer(db.updateSession(2, 99, day, QDate(), "LMP", 0)); })
        << false << -1 << "Can't update session to non-existant patient" << none
        << "SELECT patient_id FROM session WHERE id=2" << QVariant(1);

    QTest::newRow("addResult")
        << WriterCall([=](PelorianDatabase& db) {
               // The 999 milliseconds are dropped, so the time reads back as "08:30:00"; outcome
               // -1 is stored as given.
               return answer(db.addResult(2, "F001_20240402_083000.wav", QTime(8, 30, 0, 999), 0.58, 0.9, 2.4, 138, "ok", -1,
                                          "Sister Dube", "Clinic A", "SN42", "1.14.0", 3.5, 12.5));
           })
        << true << 2 << "Result added successfully" << QByteArray("resultAdded")
        << "SELECT time || '|' || resistance_index || '|' || outcome || '|' || sw_version || '|' || power FROM result WHERE id=2"
        << QVariant("08:30:00|0.58|-1|1.14.0|12.5");
    QTest::newRow("addResult_hostile_note_unchanged")
        << WriterCall([=](PelorianDatabase& db) {
               // The filename ":file" and examiner ":op" are stored literally, next to the hostile
               // note.
               return answer(db.addResult(2, ":file", QTime(8, 30), 0.5, 1, 2, 140, kHostile, 0, ":op", "", "", "", 0, 0));
           })
        << true << 2 << "Result added successfully" << QByteArray("resultAdded")
        << "SELECT note || '|' || examiner FROM result WHERE filename=':file'" << QVariant(kHostile + "|:op");
    QTest::newRow("addResult_invalid_time_is_empty_text")
        << WriterCall([=](PelorianDatabase& db) {
               // An invalid QTime is stored here as empty text, not NULL, and the insert succeeds.
               return answer(db.addResult(2, "old.wav", QTime(), 0.5, 1, 2, 140, "", -1, "", "", "", "", 0, 0));
           })
        << true << 2 << "Result added successfully" << QByteArray("resultAdded")
        << "SELECT typeof(time) || '|' || time || '|' FROM result WHERE id=2" << QVariant("text||");
    QTest::newRow("addResult_duplicate_file")
        << WriterCall([=](PelorianDatabase& db) {
               return answer(db.addResult(2, kResultFile, QTime(8, 30), 0.5, 1, 2, 140, "", -1, "", "", "", "", 0, 0));
           })
        << false << 0 << "Another result already exists with the same filename" << none
        << "SELECT count(*) FROM result" << QVariant(1);
    QTest::newRow("addResult_unknown_session")
        << WriterCall([=](PelorianDatabase& db) {
               return answer(db.addResult(77, "new.wav", QTime(8, 30), 0.5, 1, 2, 140, "", -1, "", "", "", "", 0, 0));
           })
        << false << 0 << "Can't add result for non-existant session" << none
        << "SELECT count(*) FROM result" << QVariant(1);
    QTest::newRow("addResult_null_file_refused")
        << WriterCall([=](PelorianDatabase& db) {
               // A null filename is refused with the retrieve-ID message, and the result count
               // stays 1.
               return answer(db.addResult(2, QString(), QTime(8, 30), 0.5, 1, 2, 140, "", -1, "", "", "", "", 0, 0));
           })
        << false << 0 << "Failed to retrieve ID of result after adding" << none
        << "SELECT count(*) FROM result" << QVariant(1);
    QTest::newRow("updateResult_six_columns_only")
        << WriterCall([=](PelorianDatabase& db) { return answer(db.updateResult(1, 0.71, 1.3, 3.1, 150, "referred", 2)); })
        << true << -1 << "Result updated successfully" << none
        << "SELECT resistance_index || '|' || pulsatility_index || '|' || sd_ratio || '|' || heart_rate || '|' || note || '|' "
           "|| outcome || '|' || filename || '|' || time || '|' || examiner FROM result WHERE id=1"
        << QVariant("0.71|1.3|3.1|150.0|referred|2|" + kResultFile + "|10:15:00|Sister Dube");
    // Nothing is written for an unknown id, so result 1 keeps its seeded outcome -1.
    QTest::newRow("updateResult_unknown_id")
        << WriterCall([=](PelorianDatabase& db) { return answer(db.updateResult(5, 0.71, 1.3, 3.1, 150, "x", 2)); })
        << false << -1 << "Result does not exist" << none
        << "SELECT outcome FROM result WHERE id=1" << QVariant(-1);
}

void tst_PelorianDatabase::writers()
{
    QFETCH(WriterCall, call);
    QFETCH(bool, success);
    QFETCH(int, id);
    QFETCH(QString, message);
    QFETCH(QByteArray, signal);
    QFETCH(QString, check);
    QFETCH(QVariant, expected);

    QSignalSpy added(m_db.get(), &DopplerDatabase::patientAdded);
    QSignalSpy updated(m_db.get(), &DopplerDatabase::patientUpdated);
    QSignalSpy resultAdded(m_db.get(), &DopplerDatabase::resultAdded);
    // No writer row deletes a result, so this spy must stay at 0 for every row.
    QSignalSpy deleted(m_db.get(), &DopplerDatabase::resultDeleted);
    // Collects messages logged during the call; the check at the end requires there be none.
    MessageCapture capture;

    const Answer got = call(*m_db);
    QCOMPARE(got.success, success);
    QCOMPARE(got.id, id);
    if (message.startsWith(QLatin1Char('~')))
        QVERIFY2(got.message.contains(message.mid(1)), qPrintable(got.message));
    else
        QCOMPARE(got.message, message);
    QCOMPARE(added.count(), signal == "patientAdded" ? 1 : 0);
    QCOMPARE(updated.count(), signal == "patientUpdated" ? 1 : 0);
    QCOMPARE(resultAdded.count(), signal == "resultAdded" ? 1 : 0);
    QCOMPARE(deleted.count(), 0);
    QCOMPARE(scalar(check).toString(), expected.toString());
    // Writers log nothing; each failure is told by the returned message.
    QVERIFY2(capture.messages().isEmpty(), qPrintable(capture.messages().join('\n')));
}

void tst_PelorianDatabase::receiverSeesRowInsideSignal()
{
    int seenId = 0;
    // The slot runs during the emission and looks the new file up by name, so the row must already
    // be readable when resultAdded fires.
    connect(m_db.get(), &DopplerDatabase::resultAdded, this,
            [&] { seenId = m_db->getResultId(QStringLiteral("F001_20240402_090000.wav")); });
    const AddResult added = m_db->addResult(2, QStringLiteral("F001_20240402_090000.wav"), QTime(9, 0), 0.6, 1, 2,
                                            140, QString(), -1, QString(), QString(), QString(), QString(), 0, 0);
    QVERIFY(added.success);
    // The id found inside the slot must equal the id the add returned.
    QCOMPARE(seenId, added.id);
}

void tst_PelorianDatabase::writersOnClosedConnection()
{
    {
        // Scoped so that the open failure's own messages are captured here and do not count
        // against the later check.
        MessageCapture openFailures;
        // The folder does not exist, so the switch must fail.
        QVERIFY(!m_db->changeDatabase(m_dir->filePath(QStringLiteral("nofolder/x.sqlite3"))));
    }
    m_db->setVerbosity(0);
    QSignalSpy added(m_db.get(), &DopplerDatabase::patientAdded);
    MessageCapture capture;
    const AddResult patient = m_db->addPatient(QStringLiteral("F005"), QStringLiteral("A"), QStringLiteral("B"),
                                               QDate(), QString(), QString(), 0);
    // With no usable connection, the add fails with kInvalidId and a non-empty message, but logs
    // nothing.
    QCOMPARE(patient.success, false);
    QCOMPARE(patient.id, DopplerDatabase::kInvalidId);
    QVERIFY(!patient.message.isEmpty());
    // On this connection the update reports the row as missing.
    QCOMPARE(m_db->updateResult(1, 0.5, 1, 2, 140, QString(), 0).message, QStringLiteral("Result does not exist"));
    QCOMPARE(added.count(), 0);
    QVERIFY2(capture.messages().isEmpty(), qPrintable(capture.messages().join('\n')));
    // The file that could not be opened is left alone, and the working file can be reopened.
    QVERIFY(m_db->changeDatabase(m_dir->filePath(QStringLiteral("pelorian.sqlite3"))));
    // The seeded patient can be read back after the switch.
    QCOMPARE(m_db->getPatient(QStringLiteral("F001")).value(QStringLiteral("name")).toString(), QStringLiteral("Thandi"));
}

// An update whose patient could not be read says why, not that she is not stored.
void tst_PelorianDatabase::unreadPatientIsNotMissing()
{
    // The seeded patient's id, read back by folder.
    const int id = m_db->getPatient(QStringLiteral("F001")).value(QStringLiteral("id")).toInt();
    QVERIFY(id != DopplerDatabase::kInvalidId);
    OtherConnection other;
    // Another connection holds an exclusive lock on the file, so the update cannot read or write.
    QVERIFY(other.exec(QStringLiteral("BEGIN EXCLUSIVE")));
    const UpdateResult refused = m_db->updatePatient(id, QStringLiteral("F001"), QStringLiteral("A"), QStringLiteral("B"),
                                                     QDate(1990, 1, 1), QString(), QString(), 0);
    QCOMPARE(refused.success, false);
    // The message is the database's lock error, not "Patient does not exist".
    QCOMPARE(refused.message, QStringLiteral("database is locked"));
    // Once the lock is released, the same update succeeds, and a truly unknown id still gets the
    // missing-patient message.
    other.release();
    const UpdateResult updated = m_db->updatePatient(id, QStringLiteral("F001"), QStringLiteral("A"), QStringLiteral("B"),
                                                     QDate(1990, 1, 1), QString(), QString(), 0);
    QVERIFY2(updated.success, qPrintable(updated.message));
    QCOMPARE(m_db->updatePatient(9999, QStringLiteral("F9"), QString(), QString(), QDate(), QString(), QString(), 0).message,
             QStringLiteral("Patient does not exist"));
}

void tst_PelorianDatabase::addOrUpdatePatientAndSession_data()
{
    QTest::addColumn<QStringList>("setup");
    // Besides patientId, failedStep holds the PatientAndSessionResult step expected to fail, or
    // NoStep. patients and sessions are whole-table dumps in id order, with rows joined by ';',
    // fields by '|', and NULL shown as an empty field.
    QTest::addColumn<int>("patientId"); // of the visit; 0: a new patient
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<int>("failedStep");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QStringList>("undo"); // after the transaction, before reading back
    QTest::addColumn<QString>("patients");
    QTest::addColumn<QString>("sessions");

    using R = PatientAndSessionResult;
    const QDate day(2024, 3, 5);
    // The seed rows as dumped, with four trailing empty fields for the NULL birth date, idnumber,
    // hprn and prevexam.
    const QString storedPatients = "1|F001|Thandi|Mokoena||||;2|F002|Ayanda|Zulu||||";
    const QString storedSessions = "1|1|2024-03-05|||;2|1|2024-04-02|||";
    // %1 becomes INSERT or UPDATE. RAISE(ABORT) fails that statement on session with the text
    // "sessions refused".
    const QString refuse = "CREATE TRIGGER refuse BEFORE %1 ON session BEGIN SELECT RAISE(ABORT, "
                           "'sessions refused'); END";

    // New patient 3 gets session 3 with all visit fields.
    QTest::newRow("new_patient_new_session")
        << QStringList() << 0 << "F003" << day << int(R::NoStep) << "" << QStringList()
        << storedPatients + ";3|F003|Lerato|Dube|1990-01-31|ID|HP|1"
        << storedSessions + ";3|3|2024-03-05|2024-08-01|EUS|31.5";
    QTest::newRow("stored_patient_first_session")
        << QStringList() << 2 << "F002" << day << int(R::NoStep) << "" << QStringList()
        << "1|F001|Thandi|Mokoena||||;2|F002|Lerato|Dube|1990-01-31|ID|HP|1"
        << storedSessions + ";3|2|2024-03-05|2024-08-01|EUS|31.5";
    // Patient 1 already has session 1 on this day, so session 1 is updated in place rather than a
    // third session being added.
    QTest::newRow("stored_patient_same_day_updates_the_session")
        << QStringList() << 1 << "F001" << day << int(R::NoStep) << "" << QStringList()
        << "1|F001|Lerato|Dube|1990-01-31|ID|HP|1;2|F002|Ayanda|Zulu||||"
        << "1|1|2024-03-05|2024-08-01|EUS|31.5;2|1|2024-04-02|||";
    QTest::newRow("new_patient_taken_folder")
        << QStringList() << 0 << "F001" << day << int(R::AddPatient)
        << "Patient with same folder name already exists" << QStringList() << storedPatients
        << storedSessions;
    QTest::newRow("stored_patient_to_taken_folder")
        << QStringList() << 2 << "F001" << day << int(R::UpdatePatient)
        << "Patient with same folder name already exist" << QStringList() << storedPatients
        << storedSessions;
    // The patient written first goes with the refused session.
    QTest::newRow("refused_session_takes_back_the_new_patient")
        << QStringList{refuse.arg("INSERT")} << 0 << "F003" << day << int(R::AddSession)
        << "sessions refused" << QStringList() << storedPatients << storedSessions;
    // The patient update made before the refused session update is undone too, so both dumps stay
    // as seeded.
    QTest::newRow("refused_session_update_takes_back_the_patient_change")
        << QStringList{refuse.arg("UPDATE")} << 1 << "F001" << day << int(R::UpdateSession)
        << "sessions refused" << QStringList() << storedPatients << storedSessions;
    // Renaming the table makes the lookup of an existing session fail with "no such table". The
    // undo renames it back so the dumps can be read.
    QTest::newRow("unreadable_session_is_no_new_session")
        << QStringList{"ALTER TABLE session RENAME TO gone"} << 1 << "F001" << day
        << int(R::FindSession) << "no such table: session"
        << QStringList{"ALTER TABLE gone RENAME TO session"} << storedPatients << storedSessions;
}

// One call adds or updates the patient and her session of the day; inside a write transaction,
// a failed step leaves neither row, and the patient's signal comes only once both are in.
void tst_PelorianDatabase::addOrUpdatePatientAndSession()
{
    QFETCH(QStringList, setup);
    QFETCH(int, patientId);
    QFETCH(QString, folder);
    QFETCH(QDate, date);
    QFETCH(int, failedStep);
    QFETCH(QString, message);
    QFETCH(QStringList, undo);
    QFETCH(QString, patients);
    QFETCH(QString, sessions);
    // Setup SQL such as a trigger or rename runs before the transaction starts.
    QVERIFY(execAll(setup));

    // Only patientId, folder and session date vary between rows; the other visit fields are fixed
    // and appear in the expected dumps.
    PatientAndSession visit;
    visit.patientId = patientId;
    visit.folder = folder;
    visit.name = QStringLiteral("Lerato");
    visit.surname = QStringLiteral("Dube");
    visit.dateOfBirth = QDate(1990, 1, 31);
    visit.idNumber = QStringLiteral("ID");
    visit.hprn = QStringLiteral("HP");
    visit.prevExam = 1;
    visit.sessionDate = date;
    visit.edd = QDate(2024, 8, 1);
    visit.estimationMethod = QStringLiteral("EUS");
    visit.symphysisFundal = 31.5;

    QSignalSpy added(m_db.get(), &DopplerDatabase::patientAdded);
    QSignalSpy updated(m_db.get(), &DopplerDatabase::patientUpdated);
    QVariant sessionsAtSignal;
    // Records the session count at the moment a patient signal fires, to show the session is
    // already stored by then.
    const auto seeSessions = [&] {
        sessionsAtSignal = scalar(QStringLiteral("SELECT count(*) FROM session"));
    };
    connect(m_db.get(), &DopplerDatabase::patientAdded, this, seeSessions);
    connect(m_db.get(), &DopplerDatabase::patientUpdated, this, seeSessions);
    PatientAndSessionResult result;
    {
        // The commit happens only on success. On failure the transaction leaves scope uncommitted,
        // and the dumps below expect the seeded tables.
        WriteTransaction transaction(*m_db);
        QVERIFY(transaction.isHeld());
        result = m_db->addOrUpdatePatientAndSession(visit);
        if (result.success)
            QVERIFY(transaction.commit());
    }
    // Undo runs after the transaction has ended, before any read-back.
    QVERIFY(execAll(undo));

    const bool success = failedStep == PatientAndSessionResult::NoStep;
    QCOMPARE(result.success, success);
    QCOMPARE(int(result.failedStep), failedStep);
    QVERIFY2(success ? result.message.isEmpty() : result.message.contains(message),
             qPrintable(result.message));
    // patientAdded fires only for a new patient (patientId 0), and patientUpdated only for a
    // stored one, both only on success.
    QCOMPARE(added.count(), success && patientId == 0 ? 1 : 0);
    QCOMPARE(updated.count(), success && patientId != 0 ? 1 : 0);
    if (success) {
        // The expected count is the number of rows in the sessions dump. For example,
        // new_patient_new_session has two ';', so 3 sessions must exist when the signal fires.
        QCOMPARE(sessionsAtSignal.toInt(), sessions.count(QLatin1Char(';')) + 1);
        // The returned session must belong to the returned patient, and that patient must have the
        // visit's folder.
        QCOMPARE(
            scalar(
                QStringLiteral("SELECT patient_id FROM session WHERE id=%1").arg(result.sessionId))
                .toInt(),
            result.patientId);
        QCOMPARE(
            scalar(QStringLiteral("SELECT folder FROM patient WHERE id=%1").arg(result.patientId))
                .toString(),
            folder);
    } else {
        // A failed call returns kInvalidId for both ids.
        QCOMPARE(result.patientId, DopplerDatabase::kInvalidId);
        QCOMPARE(result.sessionId, DopplerDatabase::kInvalidId);
    }
    // Compares the whole patient table, so any stray or leftover change fails the row.
    QCOMPARE(
        scalar(
            QStringLiteral(
                "SELECT group_concat(r, ';') FROM (SELECT id || '|' || folder || '|' || name || "
                "'|' || "
                "surname || '|' || ifnull(date_of_birth, '') || '|' || ifnull(idnumber, '') || '|' "
                "|| "
                "ifnull(hprn, '') || '|' || ifnull(prevexam, '') AS r FROM patient ORDER BY id)"))
            .toString(),
        patients);
    QCOMPARE(scalar(QStringLiteral(
                        "SELECT group_concat(r, ';') FROM (SELECT id || '|' || patient_id || '|' "
                        "|| date || "
                        "'|' || ifnull(expected_date_of_delivery, '') || '|' || "
                        "ifnull(estimation_method, '') "
                        "|| '|' || ifnull(symphysis_fundal, '') AS r FROM session ORDER BY id)"))
                 .toString(),
             sessions);
}

// Runs the tests with a QCoreApplication, since nothing here needs a GUI.
QTEST_GUILESS_MAIN(tst_PelorianDatabase)
#include "tst_peloriandatabase.moc"
