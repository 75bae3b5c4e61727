#include "database/writetransaction.h"

#include "database/dopplerdatabase.h"

#include <QSqlError>
#include <QSqlQuery>

WriteTransaction::WriteTransaction(DopplerDatabase& database)
    : connection(database.database())
{
    if (!connection.isOpen())
        failure = database.openError();
    else
        held = run("BEGIN IMMEDIATE");
}

WriteTransaction::~WriteTransaction()
{
    rollback();
}

bool WriteTransaction::isHeld() const
{
    return held;
}

bool WriteTransaction::commit()
{
    if (held && run("COMMIT"))
        held = false;
    return !held && failure.isEmpty();
}

void WriteTransaction::rollback()
{
    // A failed rollback leaves the error of the step that made it necessary.
    const QString kept = failure;
    if (held)
        run("ROLLBACK");
    failure = kept;
    held = false;
}

QString WriteTransaction::error() const
{
    return failure;
}

bool WriteTransaction::run(const char* statement)
{
    // Each step answers for itself: a commit that succeeds after a refused one is a success.
    failure.clear();
    if (!connection.isOpen()) {
        failure = QStringLiteral("database not open");
        return false;
    }
    QSqlQuery query(connection);
    if (query.exec(QString::fromLatin1(statement)))
        return true;
    failure = DopplerDatabase::errorText(query.lastError());
    return false;
}
