#pragma once

#include <QSqlQueryModel>

class DopplerDatabase;

/// The result-history table: a query model over the database library's connection.
/// GUI thread only.
class ResultHistoryModel : public QSqlQueryModel
{
public:
    /// `db` is not owned and outlives the model.
    explicit ResultHistoryModel(DopplerDatabase* db);
    ~ResultHistoryModel() override;

    /// Runs the history query again and loads all of its rows.
    void refresh();

private:
    DopplerDatabase* db;
};
