#include "mainwindow/patienthistory.h"

#include "signal/gestationalage.h"

#include <QDebug>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

std::vector<std::pair<double, float>> storedResultsOfPatient(const QSqlDatabase& db, const QString& name,
                                                             const QString& surname, const QString& folder)
{
    std::vector<std::pair<double, float>> points;
    QSqlQuery query(db);
    query.prepare(QStringLiteral(
        "SELECT s.date, s.expected_date_of_delivery, r.resistance_index FROM result AS r "
        "JOIN session AS s ON r.session_id = s.id JOIN patient AS p ON s.patient_id = p.id "
        "WHERE p.name = :name AND p.surname = :surname AND p.folder = :folder ORDER BY s.date DESC"));
    query.bindValue(QStringLiteral(":name"), name);
    query.bindValue(QStringLiteral(":surname"), surname);
    query.bindValue(QStringLiteral(":folder"), folder);
    if (!query.exec()) {
        qDebug() << "Error: Query execution failed -" << query.lastError().text();
        return points;
    }
    const QSqlRecord record = query.record();
    const int dateColumn = record.indexOf(QStringLiteral("date"));
    const int eddColumn = record.indexOf(QStringLiteral("expected_date_of_delivery"));
    const int riColumn = record.indexOf(QStringLiteral("resistance_index"));
    while (query.next()) {
        const double ga = gestationalAge(query.value(dateColumn).toDate(), query.value(eddColumn).toDate());
        points.emplace_back(ga, query.value(riColumn).toFloat());
    }
    return points;
}
