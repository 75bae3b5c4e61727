/*
 * Chooses the database key: the environment variable when it is set and non-empty, otherwise the
 * build's default.
 */
#include "database/internal/databasekey.h"

#include "database/internal/databasekeyconfig.h"

QString databaseKey()
{
    const QString fromEnvironment = qEnvironmentVariable("PELORIAN_DATABASE_KEY");
    return fromEnvironment.isEmpty() ? QStringLiteral(PELORIAN_DATABASE_KEY_DEFAULT) : fromEnvironment;
}
