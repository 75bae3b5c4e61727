/*
 * Runs a model's reads through DopplerDatabase::execRead. A failed read leaves the model empty,
 * with a StatementError that carries the database's read error, and a successful one loads every
 * row.
 */
#include "database/readquerymodel.h"

#include "database/dopplerdatabase.h"

#include <QSqlError>
#include <QSqlQuery>

ReadQueryModel::ReadQueryModel(DopplerDatabase* db, QObject* parent)
    : QSqlQueryModel(parent)
    , db(db)
{
}

ReadQueryModel::~ReadQueryModel() = default;

QString ReadQueryModel::readError() const
{
    return lastError().isValid() ? DopplerDatabase::errorText(lastError()) : QString();
}

bool ReadQueryModel::load(const QString& statement)
{
    if (!db) {
        clear();
        return true;
    }
    QSqlQuery query(db->database());
    if (!db->execRead(query, statement)) {
        clear();
        setLastError(QSqlError(QString(), db->lastReadError(), QSqlError::StatementError));
        return false;
    }
    setQuery(query);
    // QSqlQueryModel fetches in batches; looping until canFetchMore is false loads them all.
    while (canFetchMore())
        fetchMore();
    return true;
}
