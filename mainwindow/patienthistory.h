#pragma once

#include <QString>

#include <utility>
#include <vector>

class DopplerDatabase;

/// The earlier results of a patient, or why they could not be read.
struct EarlierResults {
    /// (gestational age in weeks.days, RI), newest session first.
    std::vector<std::pair<double, float>> points;
    /// Why the read failed ("database is locked"); empty when it ran, with or without results.
    QString readError;
};

/// Every stored result of the patient with exactly this name, surname and folder, read
/// through the database library. GUI thread.
EarlierResults storedResultsOfPatient(DopplerDatabase& db, const QString& name,
                                      const QString& surname, const QString& folder);
