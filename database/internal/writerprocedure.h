#pragma once

#include "database/dopplerdatabase.h"

#include <QString>
#include <QVariant>
#include <QVector>

#include <functional>
#include <utility>

// The one procedure every writer follows: one statement with named placeholders, success
// when the query is active afterwards, failures turned into fixed messages by substring.
namespace writer {

using Binding = std::pair<const char*, QVariant>;

/// A substring of the engine's error text and the message that replaces the whole text.
struct ErrorText
{
    const char* substring;
    const char* message;
};

struct StatementOutcome
{
    bool succeeded = false;
    QVariant insertedId;
    QString message;
};

/// Runs `sql` with the bindings on the database's connection (opened again first when its last
/// open failed; otherwise the message is why it is not open). On failure the message is the first
/// table entry whose substring occurs in the full error text (case-sensitive), else that text
/// itself.
StatementOutcome run(DopplerDatabase& database, const char* sql, const QVector<Binding>& bindings,
                     const QVector<ErrorText>& errorTexts);

/// The result of an add: the inserted row's id, found again by `reread` only when the
/// driver gave none. `notify` (the change signal) runs on success only, before returning.
AddResult finishAdd(const StatementOutcome& outcome, const std::function<QVariantMap()>& reread,
                    const char* retrieveFailed, const char* succeeded,
                    const std::function<void()>& notify = {});

UpdateResult finishUpdate(const StatementOutcome& outcome, const char* succeeded,
                          const std::function<void()>& notify = {});

/// Dates as "yyyy-MM-dd"; an invalid or null date binds as NULL.
QVariant dateValue(const QDate& date);
/// Times as "HH:mm:ss" (whole seconds); an invalid time binds as NULL.
QVariant timeValue(const QTime& time);

} // namespace writer
