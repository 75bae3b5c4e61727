#pragma once

#include "database/readquerymodel.h"

/// The register's rows, read from the database library's connection: either the results
/// joined with their sessions and patients, or the sessions that have no result. Every
/// refresh runs its query afresh and loads all rows. GUI thread only.
class DataHistoryModel : public ReadQueryModel
{
public:
    /// `db` is not owned and may be null (the model then stays empty, and every refresh succeeds).
    explicit DataHistoryModel(DopplerDatabase* db);
    ~DataHistoryModel() override;

    /// Columns: 0 session date and result time "yyyy-MM-dd HH:mm:ss" (the time may be
    /// empty), then folder, name, surname, ID number, HPRN, date of birth, EDD, SF,
    /// previous examination, RI, heart rate, PI, S/D ratio, outcome, note. False when the read
    /// failed: the model is then empty and readError() says why.
    bool refreshResults();
    /// The first ten columns of refreshResults, column 0 being the session date alone.
    bool refreshSessionsWithoutResult();

private:
    bool loadRegisterRows(const QString& sql);
};
