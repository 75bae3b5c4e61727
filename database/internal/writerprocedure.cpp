/*
 * Carries out every writer statement in one fixed way. run() binds and executes the statement,
 * then finishAdd() or finishUpdate() turns its outcome into the result handed to callers, calling
 * the change notification only on success.
 */
#include "database/internal/writerprocedure.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QTime>

namespace writer {

StatementOutcome run(DopplerDatabase& database, const char* sql, const QVector<Binding>& bindings,
                     const QVector<ErrorText>& errorTexts)
{
    StatementOutcome outcome;
    const QSqlDatabase db = database.database();
    // Checked first because a query on a closed connection reports no reason; database() has
    // already tried to reopen the file.
    if (!db.isOpen()) {
        outcome.message = database.openError();
        return outcome;
    }
    QSqlQuery query(db);
    query.prepare(QString::fromLatin1(sql));
    for (const Binding& binding : bindings)
        query.bindValue(QLatin1String(binding.first), binding.second);
    outcome.succeeded = query.exec() && query.isActive();
    if (outcome.succeeded) {
        outcome.insertedId = query.lastInsertId();
        return outcome;
    }
    const QString error = query.lastError().text();
    outcome.message = error;
    // Entries are tried in table order and the first match wins, so a more specific substring must
    // come before a broader one.
    for (const ErrorText& entry : errorTexts) {
        if (error.contains(QLatin1String(entry.substring))) {
            outcome.message = QString::fromLatin1(entry.message);
            break;
        }
    }
    return outcome;
}

AddResult finishAdd(const StatementOutcome& outcome, const std::function<QVariantMap()>& reread,
                    const char* retrieveFailed, const char* succeeded, const std::function<void()>& notify)
{
    if (!outcome.succeeded)
        return {false, DopplerDatabase::kInvalidId, outcome.message};
    // A missing or unconvertible insert id becomes 0, which equals kInvalidId and triggers the
    // reread. For example, a driver that gives no id yields 0, and the reread then finds the row
    // by its unique key.
    int id = outcome.insertedId.toInt();
    if (id == DopplerDatabase::kInvalidId)
        id = reread().value(QStringLiteral("id")).toInt();
    if (id == DopplerDatabase::kInvalidId)
        return {false, DopplerDatabase::kInvalidId, QString::fromLatin1(retrieveFailed)};
    if (notify)
        notify();
    return {true, id, QString::fromLatin1(succeeded)};
}

UpdateResult finishUpdate(const StatementOutcome& outcome, const char* succeeded,
                          const std::function<void()>& notify)
{
    if (!outcome.succeeded)
        return {false, outcome.message};
    if (notify)
        notify();
    return {true, QString::fromLatin1(succeeded)};
}

QVariant dateValue(const QDate& date)
{
    return date.isValid() ? QVariant(date.toString(QStringLiteral("yyyy-MM-dd"))) : QVariant(QString());
}

QVariant timeValue(const QTime& time)
{
    return time.isValid() ? QVariant(time.toString(QStringLiteral("HH:mm:ss"))) : QVariant(QString());
}

} // namespace writer
