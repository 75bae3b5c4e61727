/*
 * Loads every result row, joined to its session and patient, into a read-only table model, newest
 * session date first. It then gives the nine columns translatable headers. Nothing is loaded until
 * refresh is called, and each call reruns the query.
 */
#include "mainwindow/resulthistorymodel.h"

#include <QCoreApplication>

#include <array>

namespace {

// The selected columns must stay in the order of the Column enum and the headers array. The
// session date and result time are joined with one space into a single column.
const char* const kHistoryQuery =
    "SELECT p.id, s.id, r.id, p.name, p.surname, s.date || ' ' || r.time, r.filename, p.folder, "
    "r.resistance_index FROM result AS r JOIN session AS s ON s.id=r.session_id JOIN patient AS p "
    "ON p.id=s.patient_id ORDER BY s.date DESC";

} // namespace

ResultHistoryModel::ResultHistoryModel(DopplerDatabase* database)
    : ReadQueryModel(database)
{
}

ResultHistoryModel::~ResultHistoryModel() = default;

bool ResultHistoryModel::refresh()
{
    // On a failed load this returns before any header is set.
    if (!load(QString::fromLatin1(kHistoryQuery)))
        return false;
    // QT_TRANSLATE_NOOP only marks these strings for extraction. The loop below translates them at
    // run time under the same context.
    static const std::array<const char*, 9> headers = {
        QT_TRANSLATE_NOOP("ResultHistoryModel", "Patient ID"),
        QT_TRANSLATE_NOOP("ResultHistoryModel", "Session ID"),
        QT_TRANSLATE_NOOP("ResultHistoryModel", "Result ID"),
        QT_TRANSLATE_NOOP("ResultHistoryModel", "Name"),
        QT_TRANSLATE_NOOP("ResultHistoryModel", "Surname"),
        QT_TRANSLATE_NOOP("ResultHistoryModel", "Date Time"),
        QT_TRANSLATE_NOOP("ResultHistoryModel", "Filename"),
        QT_TRANSLATE_NOOP("ResultHistoryModel", "Folder"),
        QT_TRANSLATE_NOOP("ResultHistoryModel", "RI"),
    };
    for (int column = 0; column < int(headers.size()); ++column)
        setHeaderData(column, Qt::Horizontal,
                      QCoreApplication::translate("ResultHistoryModel", headers[std::size_t(column)]));
    return true;
}
