#pragma once

#include "database/readquerymodel.h"

/// Every stored result with its patient and session, as the result history lists it. Columns:
/// patient id, session id, result id, name, surname, "yyyy-MM-dd HH:mm:ss", file name, folder,
/// RI. All rows are loaded at once. GUI thread only.
class ResultHistoryModel : public ReadQueryModel
{
public:
    enum Column {
        PatientId = 0,
        SessionId = 1,
        ResultId = 2,
        Name = 3,
        Surname = 4,
        DateTime = 5,
        FileName = 6,
        Folder = 7,
        ResistanceIndex = 8,
    };

    /// `database` is not owned and must outlive the model.
    explicit ResultHistoryModel(DopplerDatabase* database);
    ~ResultHistoryModel() override;

    /// Runs the history query again; false when it failed: the model is then empty and
    /// readError() says why.
    bool refresh();
};
