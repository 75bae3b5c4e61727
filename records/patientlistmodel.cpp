/*
 * Reads every stored patient for a searchable list. refresh() loads six patient columns through
 * ReadQueryModel in descending name order, and gives the columns translated titles only after the
 * load succeeds.
 */
#include "records/patientlistmodel.h"

#include "database/dopplerdatabase.h"

#include <QCoreApplication>
#include <QSqlError>

PatientListModel::PatientListModel(DopplerDatabase* db)
    : ReadQueryModel(db)
{
}

PatientListModel::~PatientListModel() = default;

bool PatientListModel::refresh()
{
    if (!load(QStringLiteral("SELECT p.id, p.name, p.surname, p.folder, p.idnumber, p.hprn "
                             "FROM patient AS p ORDER BY p.name DESC")))
        return false;

    // QT_TRANSLATE_NOOP only marks these texts for translation; the loop below looks each one up
    // at run time in the same "PatientListModel" context.
    const char* const titles[] = {
        QT_TRANSLATE_NOOP("PatientListModel", "Patient ID"),
        QT_TRANSLATE_NOOP("PatientListModel", "Name"),
        QT_TRANSLATE_NOOP("PatientListModel", "Surname"),
        QT_TRANSLATE_NOOP("PatientListModel", "Folder"),
        QT_TRANSLATE_NOOP("PatientListModel", "ID/Passport No."),
        QT_TRANSLATE_NOOP("PatientListModel", "HPRN No."),
    };
    for (int column = 0; column < 6; ++column)
        setHeaderData(column, Qt::Horizontal,
                      QCoreApplication::translate("PatientListModel", titles[column]));
    return true;
}
