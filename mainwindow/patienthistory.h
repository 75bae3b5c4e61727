#pragma once

#include <QSqlDatabase>
#include <QString>

#include <utility>
#include <vector>

/// (gestational age in weeks.days, RI) of every stored result of the patient with exactly this
/// name, surname and folder, newest session first; empty when the query fails (logged).
/// Reads the database library's connection; GUI thread.
std::vector<std::pair<double, float>> storedResultsOfPatient(const QSqlDatabase& db, const QString& name,
                                                             const QString& surname, const QString& folder);
