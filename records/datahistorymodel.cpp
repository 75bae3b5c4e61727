/*
 * Runs one of two fixed queries through ReadQueryModel and then gives the loaded columns the
 * register's titles, so both views share one set of headings.
 */
#include "records/datahistorymodel.h"

#include "records/registercolumns.h"

namespace {

// A result stored without a time has an empty time text (or none in old rows); COALESCE
// keeps such a result's date, which a bare concatenation with NULL would lose.
const char kResultsQuery[] =
    "SELECT s.date || ' ' || COALESCE(r.time, ''), p.folder, p.name, p.surname, p.idnumber, p.hprn, "
    "p.date_of_birth, s.expected_date_of_delivery, s.symphysis_fundal, p.prevexam, r.resistance_index, "
    "r.heart_rate, r.pulsatility_index, r.sd_ratio, r.outcome, r.note FROM result AS r JOIN session AS s "
    "ON s.id=r.session_id JOIN patient AS p ON p.id=s.patient_id ORDER BY s.date DESC";

// EXCEPT compares whole rows, so a session drops out when any of its results yields the same ten
// values. As a set operation it also merges identical rows into one.
const char kSessionsWithoutResultQuery[] =
    "SELECT s.date, p.folder, p.name, p.surname, p.idnumber, p.hprn, p.date_of_birth, "
    "s.expected_date_of_delivery, s.symphysis_fundal, p.prevexam FROM patient AS p JOIN session AS s "
    "ON s.patient_id=p.id EXCEPT SELECT s.date, p.folder, p.name, p.surname, p.idnumber, p.hprn, "
    "p.date_of_birth, s.expected_date_of_delivery, s.symphysis_fundal, p.prevexam FROM result AS r "
    "JOIN session AS s ON s.id=r.session_id JOIN patient AS p ON p.id=s.patient_id ORDER BY s.date DESC";

} // namespace

DataHistoryModel::DataHistoryModel(DopplerDatabase* db)
    : ReadQueryModel(db)
{
}

DataHistoryModel::~DataHistoryModel() = default;

bool DataHistoryModel::refreshResults()
{
    return loadRegisterRows(QString::fromLatin1(kResultsQuery));
}

bool DataHistoryModel::refreshSessionsWithoutResult()
{
    return loadRegisterRows(QString::fromLatin1(kSessionsWithoutResultQuery));
}

bool DataHistoryModel::loadRegisterRows(const QString& sql)
{
    if (!load(sql))
        return false;
    // Only titles whose source column exists in the loaded query are set, so the ten-column query
    // skips the titles of the results' later columns.
    for (const RegisterColumn& column : kRegisterColumns) {
        if (column.sourceColumn >= 0 && column.sourceColumn < columnCount())
            setHeaderData(column.sourceColumn, Qt::Horizontal, column.title, Qt::EditRole);
    }
    // Set after the loop so that this title wins over any register title for column 9.
    if (columnCount() > 9)
        setHeaderData(9, Qt::Horizontal, QStringLiteral("Previous Exam"), Qt::EditRole);
    return true;
}
