/*
 * Adds to DopplerDatabase this product's schema steps, its history readers and its writers. Each
 * writer builds one parameterised statement with its own table of error texts and hands it to
 * writer::run(). writer::finishAdd() or finishUpdate() then turns the outcome into an AddResult or
 * UpdateResult. Adds find the new row again by a unique key when the driver gives no id. Session,
 * result and history updates first read the row by id and refuse when nothing comes back. Patient
 * writes go through the base class's addPatientRow() and updatePatientRow().
 */
#include "database/kestrunedatabase.h"

#include "database/internal/schemascripts.h"
#include "database/internal/writerprocedure.h"

using writer::dateValue;

namespace {

// Shared by the null-filename refusal and the failed reread in addResult(), so both look the same
// to callers.
const char* const kResultNotRead = "Failed to retrieve ID of result after adding";

} // namespace

KestruneDatabase::KestruneDatabase(const QString& filePath, QObject* parent)
    : DopplerDatabase(filePath, parent)
{
    // getType() reports this value.
    m_type = 2;
}

bool KestruneDatabase::upgrade()
{
    // QMap keeps the steps ordered by DatabaseVersion's operator<, and upgrade() runs the steps
    // above the stored version in that order; a new file at 0.0.0 gets every step. Columns are
    // appended in this order, so a step must never be moved or renumbered once files exist that
    // contain it.
    QMap<DatabaseVersion, QString> scripts;
    scripts.insert({1, 0, 0}, QString::fromLatin1(schema::kCreateVersionTable));
    scripts.insert({1, 1, 0}, QString::fromLatin1(schema::kCreatePatientTable));
    scripts.insert({1, 1, 1}, QString::fromLatin1(schema::kAddPatientGenderRace));
    // This product takes the session table without the delivery, estimation and fundal columns.
    scripts.insert({1, 2, 0}, QString::fromLatin1(schema::kCreateSessionTableShort));
    scripts.insert({1, 3, 0}, QString::fromLatin1(schema::kCreateResultTable));
    scripts.insert({1, 4, 0}, QString::fromLatin1(schema::kAddResultTime));
    scripts.insert({1, 5, 0}, QString::fromLatin1(schema::kAddResultExamColumns));
    scripts.insert({1, 6, 0}, QString::fromLatin1(schema::kAddResultSideSite));
    scripts.insert({1, 7, 0}, QString::fromLatin1(schema::kCreateCvHistoryTable));
    scripts.insert({1, 8, 0}, QString::fromLatin1(schema::kAddResultMarkers));
    scripts.insert({1, 9, 0}, QString::fromLatin1(schema::kAddResultShift));
    return DopplerDatabase::upgrade(scripts);
}

QVariantMap KestruneDatabase::getHistory(int id)
{
    // An empty map means either no row or a failed read; lastReadError() tells which.
    return get(QStringLiteral("cvhistory"), {{QStringLiteral("id"), id}});
}

QVariantMap KestruneDatabase::getSessionsHistory(int sessionId)
{
    // At most one row can match, because cvhistory keeps session_id unique.
    return get(QStringLiteral("cvhistory"), {{QStringLiteral("session_id"), sessionId}});
}

AddResult KestruneDatabase::addPatient(QString folder, QString name, QString surname, QDate dateOfBirth,
                                       int gender, int race)
{
    // The base class refuses a missing folder, reports a folder that is already taken, finds the
    // row again by folder and emits patientAdded. An invalid dateOfBirth is stored as NULL.
    return addPatientRow(
        folder,
        "INSERT INTO patient (folder, name, surname, date_of_birth, gender, race) "
        "VALUES (:folder, :name, :surname, :date_of_birth, :gender, :race);",
        {{":folder", folder}, {":name", name}, {":surname", surname}, {":date_of_birth", dateValue(dateOfBirth)},
         {":gender", gender}, {":race", race}});
}

UpdateResult KestruneDatabase::updatePatient(int id, QString folder, QString name, QString surname,
                                             QDate dateOfBirth, int gender, int race)
{
    // Every column is overwritten, so callers pass the full current values. :id selects the row,
    // and the base class refuses an id that is not stored.
    return updatePatientRow(
        id,
        "UPDATE patient SET folder=:folder, name=:name, surname=:surname, date_of_birth=:date_of_birth, "
        "gender=:gender, race=:race WHERE id=:id;",
        {{":id", id}, {":folder", folder}, {":name", name}, {":surname", surname},
         {":date_of_birth", dateValue(dateOfBirth)}, {":gender", gender}, {":race", race}});
}

AddResult KestruneDatabase::addSession(int patientId, QDate date)
{
    // A missing patient and a clash of patient and date get fixed messages; any other failure
    // keeps the engine's own text.
    const auto outcome = writer::run(
        *this, "INSERT INTO session (patient_id, date) VALUES (:pid, :date);",
        {{":pid", patientId}, {":date", dateValue(date)}},
        {{"FOREIGN KEY constraint failed", "Can't add session for non-existant patient"},
         {"UNIQUE constraint failed: session.patient_id, session.date",
          "Patient can only have one session every x days"}});
    // The reread uses the unique patient-and-date pair. No change signal is emitted for sessions.
    return writer::finishAdd(
        outcome, [&] { return getSession(patientId, date); }, "Failed to retrieve ID of session after adding",
        "Session added successfully");
}

UpdateResult KestruneDatabase::updateSession(int id, int patientId, QDate date)
{
    // Checked before writing because an UPDATE whose id matches nothing still succeeds. An empty
    // map from a failed read also ends here with this message.
    if (getSession(id).isEmpty())
        return {false, QStringLiteral("Session does not exist")};
    // Moving a session onto a date the patient already has fails on UNIQUE(patient_id, date).
    const auto outcome = writer::run(
        *this, "UPDATE session SET patient_id=:pid, date=:date WHERE id=:id;",
        {{":id", id}, {":pid", patientId}, {":date", dateValue(date)}},
        {{"UNIQUE constraint failed: session.patient_id, session.date", "Patient can only have one session a day"},
         {"FOREIGN KEY constraint failed", "Can't update session to non-existant patient"}});
    return writer::finishUpdate(outcome, "Session updated successfully");
}

AddResult KestruneDatabase::addResult(int sessionId, QString filename, QTime time, double ri, double pi,
                                      double sdRatio, double heartRate, double sysShift, double diaShift,
                                      QString markers, int markerMode, QString note, QString examiner,
                                      QString institution, QString probeSerial, QString swVersion,
                                      double frequency, double power, int side, QString site)
{
    // A null filename could never be found again by getResult(filename), so it is refused before
    // writing; an empty but non-null string passes.
    if (filename.isNull())
        return {false, kInvalidId, QString::fromLatin1(kResultNotRead)};
    // Placeholders are bound by name, so the binding list need not follow the column order. :psv
    // and :edv carry sysShift and diaShift, and :fhr carries heartRate. An invalid time binds as
    // NULL, which the NOT NULL time column rejects; that failure keeps the engine's own text.
    const auto outcome = writer::run(
        *this,
        "INSERT INTO result (session_id, filename, time, resistance_index, pulsatility_index, sd_ratio, "
        "heart_rate, sys_shift, dia_shift, markers, markermode, note, examiner, institution, probe_sn, "
        "sw_version, frequency, power, side, site) "
        "VALUES (:sid, :file, :time, :ri, :pi, :sdr, :fhr, :psv, :edv, :mk, :mkm, :nstr, :op, :instit, :prsn, "
        ":swver, :freq, :pow, :side, :site);",
        {{":sid", sessionId}, {":file", filename}, {":time", writer::timeValue(time)}, {":ri", ri}, {":pi", pi},
         {":sdr", sdRatio}, {":fhr", heartRate}, {":psv", sysShift}, {":edv", diaShift}, {":mk", markers},
         {":mkm", markerMode}, {":nstr", note}, {":op", examiner}, {":instit", institution},
         {":prsn", probeSerial}, {":swver", swVersion}, {":freq", frequency}, {":pow", power}, {":side", side},
         {":site", site}},
        {{"FOREIGN KEY constraint", "Can't add result for non-existant session"},
         {"UNIQUE constraint failed: result.filename", "Another result already exists with the same filename"}});
    // Found again by the unique filename when the driver gives no id. resultAdded is emitted only
    // once an id is known.
    return writer::finishAdd(
        outcome, [&] { return getResult(filename); }, kResultNotRead, "Result added successfully",
        [this] { emit resultAdded(); });
}

UpdateResult KestruneDatabase::updateResult(int id, double ri, double pi, double sdRatio, double heartRate,
                                            double sysShift, double diaShift, QString markers, int markerMode,
                                            QString note, int side, QString site)
{
    // Refused when the read returns nothing, whether the row is missing or the read failed,
    // because the UPDATE itself would succeed on no row.
    if (getResult(id).isEmpty())
        return {false, QStringLiteral("Result does not exist")};
    // Only the measurement, marker, note, side and site columns change; session, filename, time
    // and exam details stay as they were added. With an empty error table, every failure returns
    // the engine's own text.
    const auto outcome = writer::run(
        *this,
        "UPDATE result SET resistance_index=:ri, pulsatility_index=:pi, sd_ratio=:sd, heart_rate=:hr, "
        "sys_shift=:psv, dia_shift=:edv, markers=:mk, markermode=:mkm, note=:note, side=:side, site=:site "
        "WHERE id=:id;",
        {{":id", id}, {":ri", ri}, {":pi", pi}, {":sd", sdRatio}, {":hr", heartRate}, {":psv", sysShift},
         {":edv", diaShift}, {":mk", markers}, {":mkm", markerMode}, {":note", note}, {":side", side},
         {":site", site}},
        {});
    return writer::finishUpdate(outcome, "Result updated successfully");
}

namespace {

// Shared by addHistory() and updateHistory(), so a placeholder renamed here must be renamed in
// both statements. Values are bound by name, so the order of the list does not matter.
QVector<writer::Binding> historyBindings(int sessionId, double weight, double height, int exercise, int diet,
                                         int smokingCig, int smokingYrs, int alcohol, int bpSys, int bpDia,
                                         int heartRate, int respRate, double temperature, double glucose,
                                         double ldl, double hdl, const QString& medication, int generalExam,
                                         int conditions, int symptoms, int events)
{
    return {{":sid", sessionId}, {":w", weight},         {":h", height},        {":ex", exercise},
            {":di", diet},       {":smc", smokingCig},   {":smy", smokingYrs},  {":alc", alcohol},
            {":sys", bpSys},     {":dia", bpDia},        {":hr", heartRate},    {":rr", respRate},
            {":tmp", temperature}, {":gl", glucose},     {":ldl", ldl},         {":hdl", hdl},
            {":med", medication}, {":gen", generalExam}, {":con", conditions},  {":sym", symptoms},
            {":ev", events}};
}

} // namespace

AddResult KestruneDatabase::addHistory(int sessionId, double weight, double height, int exercise, int diet,
                                       int smokingCig, int smokingYrs, int alcohol, int bpSys, int bpDia,
                                       int heartRate, int respRate, double temperature, double glucose,
                                       double ldl, double hdl, QString medication, int generalExam,
                                       int conditions, int symptoms, int events)
{
    // The unique substring stops at the colon, so any unique clash gives the one-history message.
    // Among the inserted columns only session_id is unique.
    const auto outcome = writer::run(
        *this,
        "INSERT INTO cvhistory (session_id, weight, height, exercise, diet, smoking_cig, smoking_yrs, alcohol, "
        "bp_sys, bp_dia, heart_rate, resp_rate, temperature, glucose, ldl, hdl, medication, general_exam, "
        "conditions, symptoms, events) "
        "VALUES (:sid, :w, :h, :ex, :di, :smc, :smy, :alc, :sys, :dia, :hr, :rr, :tmp, :gl, :ldl, :hdl, :med, "
        ":gen, :con, :sym, :ev);",
        historyBindings(sessionId, weight, height, exercise, diet, smokingCig, smokingYrs, alcohol, bpSys, bpDia,
                        heartRate, respRate, temperature, glucose, ldl, hdl, medication, generalExam, conditions,
                        symptoms, events),
        {{"FOREIGN KEY constraint", "Can't add history for non-existant session"},
         {"UNIQUE constraint failed:", "Another history already exists for the same session"}});
    // Reread by session, which is unique in cvhistory. historyAdded follows only once an id is
    // known.
    return writer::finishAdd(
        outcome, [&] { return getSessionsHistory(sessionId); }, "Failed to retrieve ID of history after adding",
        "History added successfully", [this] { emit historyAdded(); });
}

UpdateResult KestruneDatabase::updateHistory(int id, int sessionId, double weight, double height, int exercise,
                                             int diet, int smokingCig, int smokingYrs, int alcohol, int bpSys,
                                             int bpDia, int heartRate, int respRate, double temperature,
                                             double glucose, double ldl, double hdl, QString medication,
                                             int generalExam, int conditions, int symptoms, int events)
{
    // Same guard as the other updates: an UPDATE that matches no id would succeed without changing
    // anything.
    if (getHistory(id).isEmpty())
        return {false, QStringLiteral("History does not exist")};
    QVector<writer::Binding> bindings =
        historyBindings(sessionId, weight, height, exercise, diet, smokingCig, smokingYrs, alcohol, bpSys, bpDia,
                        heartRate, respRate, temperature, glucose, ldl, hdl, medication, generalExam, conditions,
                        symptoms, events);
    // Appended after the shared list because only the update needs the row id.
    bindings.append({":id", id});
    // Reassigning the history to a session that already has one fails on UNIQUE(session_id) and
    // gets the one-set message.
    const auto outcome = writer::run(
        *this,
        "UPDATE cvhistory SET session_id=:sid, weight=:w, height=:h, exercise=:ex, diet=:di, smoking_cig=:smc, "
        "smoking_yrs=:smy, alcohol=:alc, bp_sys=:sys, bp_dia=:dia, heart_rate=:hr, resp_rate=:rr, "
        "temperature=:tmp, glucose=:gl, ldl=:ldl, hdl=:hdl, medication=:med, general_exam=:gen, "
        "conditions=:con, symptoms=:sym, events=:ev WHERE id=:id;",
        bindings,
        {{"UNIQUE constraint failed:", "A session can only have one set of history"},
         {"FOREIGN KEY constraint failed", "Can't update history to non-existant session"}});
    return writer::finishUpdate(outcome, "History updated successfully");
}
