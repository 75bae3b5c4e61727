#pragma once

#include "database/readquerymodel.h"

/// Every stored patient, for the patient dialog's searchable list. Columns: 0 id, 1 name,
/// 2 surname, 3 folder, 4 ID/passport number, 5 HPRN number. GUI thread only.
class PatientListModel : public ReadQueryModel
{
public:
    explicit PatientListModel(DopplerDatabase* db);
    ~PatientListModel() override;

    /// Re-reads the whole table; all rows are fetched so that sorting and filtering in a
    /// proxy cover every patient. False when the read failed: the list is then empty and
    /// readError() says why.
    bool refresh();
};
