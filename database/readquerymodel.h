#pragma once

#include "database/peloriandatabaseexport.h"

#include <QSqlQueryModel>
#include <QString>

class DopplerDatabase;

/// A query model that reads through the database library: the read is run with
/// DopplerDatabase::execRead, so that a connection that could not be opened is opened again
/// and a read that failed is never shown as an empty table. GUI thread only.
class PELORIANDATABASE_EXPORT ReadQueryModel : public QSqlQueryModel
{
    Q_OBJECT

public:
    /// `db` is not owned and must outlive the model; without one the model stays empty.
    explicit ReadQueryModel(DopplerDatabase* db, QObject* parent = nullptr);
    ~ReadQueryModel() override;

    /// Why the last load failed ("database is locked"); empty when it ran.
    QString readError() const;

protected:
    /// Runs `statement` and fetches every row, so that sorting and filtering in a proxy cover
    /// all of them. False when it failed: the model is then empty and readError() says why.
    /// Without a database the model is emptied and the load succeeds.
    bool load(const QString& statement);

private:
    DopplerDatabase* db;
};
