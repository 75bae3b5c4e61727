/*
 * Implements the main product's database writers on top of DopplerDatabase. upgrade hands the base
 * class a version-keyed map of schema scripts. Each add or update binds its parameters into one
 * SQL statement run through writer::run, which also maps known SQLite constraint errors to
 * readable messages. writer::finishAdd then reads the new row back to report its id, and updates
 * first check that the row exists. addOrUpdatePatientAndSession chains the patient and session
 * writers with signals blocked, then emits one patient signal once both succeed.
 */
#include "database/peloriandatabase.h"

#include "database/internal/schemascripts.h"
#include "database/internal/writerprocedure.h"

#include <QSignalBlocker>

using writer::dateValue;

namespace {

// Shared by the null-filename refusal and by a failed read-back after the insert, since a result
// is found again only by its filename.
const char* const kResultNotRead = "Failed to retrieve ID of result after adding";

} // namespace

PelorianDatabase::PelorianDatabase(const QString& filePath, QObject* parent)
    : DopplerDatabase(filePath, parent)
{
    m_type = 1;
}

bool PelorianDatabase::upgrade()
{
    // QMap sorts by DatabaseVersion, so the scripts are held in order from 1.0.0 to 1.7.0; which
    // of them a given file still needs is left to DopplerDatabase::upgrade. A new schema step
    // needs a new, higher version key.
    QMap<DatabaseVersion, QString> scripts;
    scripts.insert({1, 0, 0}, QString::fromLatin1(schema::kCreateVersionTable));
    scripts.insert({1, 1, 0}, QString::fromLatin1(schema::kCreatePatientTable));
    scripts.insert({1, 2, 0}, QString::fromLatin1(schema::kCreateSessionTableFull));
    scripts.insert({1, 3, 0}, QString::fromLatin1(schema::kCreateResultTable));
    scripts.insert({1, 4, 0}, QString::fromLatin1(schema::kAddResultTime));
    scripts.insert({1, 5, 0}, QString::fromLatin1(schema::kAddResultExamColumns));
    scripts.insert({1, 6, 0}, QString::fromLatin1(schema::kAddPatientIdColumns));
    scripts.insert({1, 7, 0}, QString::fromLatin1(schema::kAddResultOutcome));
    return DopplerDatabase::upgrade(scripts);
}

PatientAndSessionResult
PelorianDatabase::addOrUpdatePatientAndSession(const PatientAndSession& visit)
{
    using Result = PatientAndSessionResult;
    // Builds a fresh record, so a failure reports success false and kInvalidId for both ids, even
    // when the patient row was already added before a session step failed.
    const auto failed = [](Result::Step step, const QString& message) {
        Result result;
        result.failedStep = step;
        result.message = message;
        return result;
    };
    // kInvalidId selects the insert path and later the patientAdded signal; any other id is taken
    // as an existing row to update.
    const bool isNew = visit.patientId == kInvalidId;
    Result result;
    {
        // Quiet until both rows are in: a refused session must not have shown a changed patient.
        const QSignalBlocker quiet(this);
        result.patientId = visit.patientId;
        if (isNew) {
            const AddResult added = addPatient(visit.folder, visit.name, visit.surname,
                                               visit.dateOfBirth, visit.idNumber, visit.hprn,
                                               visit.prevExam);
            if (!added.success)
                return failed(Result::AddPatient, added.message);
            result.patientId = added.id;
        } else {
            const UpdateResult updated = updatePatient(visit.patientId, visit.folder, visit.name,
                                                       visit.surname, visit.dateOfBirth,
                                                       visit.idNumber, visit.hprn, visit.prevExam);
            if (!updated.success)
                return failed(Result::UpdatePatient, updated.message);
        }
        // The read error is checked before the id, so a failed read is reported as FindSession
        // rather than being treated as a missing session and answered with an insert.
        result.sessionId = getSessionId(result.patientId, visit.sessionDate);
        if (!lastReadError().isEmpty())
            return failed(Result::FindSession, lastReadError());
        // For example, a stored patient who already has a session on sessionDate gets that session
        // updated with the new edd, method and symphysis-fundal value; a first visit on that date
        // gets a new session row.
        if (result.sessionId == kInvalidId) {
            const AddResult added = addSession(result.patientId, visit.sessionDate, visit.edd,
                                               visit.estimationMethod, visit.symphysisFundal);
            if (!added.success)
                return failed(Result::AddSession, added.message);
            result.sessionId = added.id;
        } else {
            const UpdateResult updated = updateSession(
                result.sessionId, result.patientId, visit.sessionDate, visit.edd,
                visit.estimationMethod, visit.symphysisFundal);
            if (!updated.success)
                return failed(Result::UpdateSession, updated.message);
        }
    }
    // The blocker ended with the block above, so these emits reach listeners; every early return
    // inside it skipped them.
    result.success = true;
    if (isNew)
        emit patientAdded();
    else
        emit patientUpdated();
    return result;
}

AddResult PelorianDatabase::addPatient(QString folder, QString name, QString surname, QDate dateOfBirth,
                                       QString idNumber, QString hprn, int prevExam)
{
    // The folder is passed on its own as well as in the bindings; addPatientRow runs the insert
    // and returns the AddResult.
    return addPatientRow(
        folder,
        "INSERT INTO patient (folder, name, surname, date_of_birth, idnumber, hprn, prevexam) "
        "VALUES (:folder, :name, :surname, :date_of_birth, :idnumber, :hprn, :prevexam);",
        {{":folder", folder}, {":name", name}, {":surname", surname}, {":date_of_birth", dateValue(dateOfBirth)},
         {":idnumber", idNumber}, {":hprn", hprn}, {":prevexam", prevExam}});
}

UpdateResult PelorianDatabase::updatePatient(int id, QString folder, QString name, QString surname,
                                             QDate dateOfBirth, QString idNumber, QString hprn, int prevExam)
{
    return updatePatientRow(
        id,
        "UPDATE patient SET folder=:folder, name=:name, surname=:surname, date_of_birth=:date_of_birth, "
        "idnumber=:idnumber, hprn=:hprn, prevexam=:prevexam WHERE id=:id;",
        {{":id", id}, {":folder", folder}, {":name", name}, {":surname", surname},
         {":date_of_birth", dateValue(dateOfBirth)}, {":idnumber", idNumber}, {":hprn", hprn},
         {":prevexam", prevExam}});
}

AddResult PelorianDatabase::addSession(int patientId, QDate date, QDate edd, QString estimationMethod,
                                       double symphysisFundal)
{
    // Each pair maps an SQLite error text to the message returned; for example, a second session
    // for the same patient on the same date trips the UNIQUE constraint and returns "Patient can
    // only have one session a day".
    const auto outcome = writer::run(
        *this,
        "INSERT INTO session (patient_id, date, expected_date_of_delivery, estimation_method, symphysis_fundal) "
        "VALUES (:pid, :date, :edd, :method, :sf);",
        {{":pid", patientId}, {":date", dateValue(date)}, {":edd", dateValue(edd)}, {":method", estimationMethod},
         {":sf", symphysisFundal}},
        {{"FOREIGN KEY constraint failed", "Can't add session for non-existant patient"},
         {"UNIQUE constraint failed: session.patient_id, session.date", "Patient can only have one session a day"}});
    // The new row is read back by patient and date, which the UNIQUE constraint on session makes a
    // single row.
    return writer::finishAdd(
        outcome, [&] { return getSession(patientId, date); }, "Failed to retrieve ID of session after adding",
        "Session added successfully");
}

UpdateResult PelorianDatabase::updateSession(int id, int patientId, QDate date, QDate edd,
                                             QString estimationMethod, double symphysisFundal)
{
    // An UPDATE whose WHERE clause matches no row still succeeds in SQL, so without this check a
    // missing id would be reported as updated.
    if (getSession(id).isEmpty())
        return {false, QStringLiteral("Session does not exist")};
    const auto outcome = writer::run(
        *this,
        "UPDATE session SET patient_id=:pid, date=:date, expected_date_of_delivery=:edd, "
        "estimation_method=:method, symphysis_fundal=:sf WHERE id=:id;",
        {{":id", id}, {":pid", patientId}, {":date", dateValue(date)}, {":edd", dateValue(edd)},
         {":method", estimationMethod}, {":sf", symphysisFundal}},
        {{"UNIQUE constraint failed: session.patient_id, session.date", "Patient can only have one session a day"},
         {"FOREIGN KEY constraint failed", "Can't update session to non-existant patient"}});
    return writer::finishUpdate(outcome, "Session updated successfully");
}

AddResult PelorianDatabase::addResult(int sessionId, QString filename, QTime time, double ri, double pi,
                                      double sdRatio, double heartRate, QString note, int outcome,
                                      QString examiner, QString institution, QString probeSerial,
                                      QString swVersion, double frequency, double power)
{
    // Refused before writing, because the row is read back by its filename afterwards.
    if (filename.isNull())
        return {false, kInvalidId, QString::fromLatin1(kResultNotRead)};
    // First-version recordings carry no usable time; they are stored with an empty text.
    const QVariant timeText = time.isValid() ? writer::timeValue(time) : QVariant(QStringLiteral(""));
    const auto statement = writer::run(
        *this,
        "INSERT INTO result (session_id, filename, time, resistance_index, pulsatility_index, sd_ratio, "
        "heart_rate, note, outcome, examiner, institution, probe_sn, sw_version, frequency, power) "
        "VALUES (:sid, :file, :time, :ri, :pi, :sdr, :fhr, :nstr, :out, :op, :instit, :prsn, :swver, :freq, :pow);",
        {{":sid", sessionId}, {":file", filename}, {":time", timeText}, {":ri", ri}, {":pi", pi},
         {":sdr", sdRatio}, {":fhr", heartRate}, {":nstr", note}, {":out", outcome}, {":op", examiner},
         {":instit", institution}, {":prsn", probeSerial}, {":swver", swVersion}, {":freq", frequency},
         {":pow", power}},
        {{"FOREIGN KEY constraint", "Can't add result for non-existant session"},
         {"UNIQUE constraint failed: result.filename", "Another result already exists with the same filename"}});
    // Reads the row back by filename, which the UNIQUE constraint on result.filename makes a
    // single row, and hands finishAdd an emitter for resultAdded; addSession passes none.
    return writer::finishAdd(
        statement, [&] { return getResult(filename); }, kResultNotRead, "Result added successfully",
        [this] { emit resultAdded(); });
}

UpdateResult PelorianDatabase::updateResult(int id, double ri, double pi, double sdRatio, double heartRate,
                                            QString note, int outcome)
{
    // Same existence check as updateSession, for the same reason.
    if (getResult(id).isEmpty())
        return {false, QStringLiteral("Result does not exist")};
    // Only the measured indices, note and outcome change; filename, time and the examiner,
    // institution, probe and version fields stay as added. No error texts are mapped here.
    const auto statement = writer::run(
        *this,
        "UPDATE result SET resistance_index=:ri, pulsatility_index=:pi, sd_ratio=:sd, heart_rate=:hr, "
        "note=:note, outcome=:outcome WHERE id=:id;",
        {{":id", id}, {":ri", ri}, {":pi", pi}, {":sd", sdRatio}, {":hr", heartRate}, {":note", note},
         {":outcome", outcome}},
        {});
    return writer::finishUpdate(statement, "Result updated successfully");
}
