/*
 * Reads each stored resistance index of one patient by joining result to session to patient,
 * newest session first. Each row's session date and expected delivery date are turned into a
 * gestational age. A failed read returns the library's error and no points; a successful read may
 * return none.
 */
#include "mainwindow/patienthistory.h"

#include "database/dopplerdatabase.h"
#include "signal/gestationalage.h"

#include <QSqlQuery>
#include <QSqlRecord>

EarlierResults storedResultsOfPatient(DopplerDatabase& db, const QString& name,
                                      const QString& surname, const QString& folder)
{
    EarlierResults results;
    QSqlQuery query(db.database());
    query.prepare(QStringLiteral(
        "SELECT s.date, s.expected_date_of_delivery, r.resistance_index FROM result AS r "
        "JOIN session AS s ON r.session_id = s.id JOIN patient AS p ON s.patient_id = p.id "
        "WHERE p.name = :name AND p.surname = :surname AND p.folder = :folder ORDER BY s.date DESC"));
    query.bindValue(QStringLiteral(":name"), name);
    query.bindValue(QStringLiteral(":surname"), surname);
    query.bindValue(QStringLiteral(":folder"), folder);
    // On failure the points stay empty, so readError is the only way a caller can tell a failed
    // read from a patient with no results.
    if (!db.execRead(query)) {
        results.readError = db.lastReadError();
        return results;
    }
    const QSqlRecord record = query.record();
    // Columns are looked up by name once, before the loop, so the row reads do not depend on their
    // order in the SELECT.
    const int dateColumn = record.indexOf(QStringLiteral("date"));
    const int eddColumn = record.indexOf(QStringLiteral("expected_date_of_delivery"));
    const int riColumn = record.indexOf(QStringLiteral("resistance_index"));
    while (query.next()) {
        const double ga = gestationalAge(query.value(dateColumn).toDate(),
                                         query.value(eddColumn).toDate());
        results.points.emplace_back(ga, query.value(riColumn).toFloat());
    }
    return results;
}
