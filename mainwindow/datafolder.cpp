/*
 * Builds the database file path and the recordings folder path inside a data folder, joined by the
 * platform's native separator.
 */
#include "mainwindow/datafolder.h"

#include <QDir>

QString databasePath(const QString& folder)
{
    return folder + QDir::separator() + QStringLiteral("pelorian") + QStringLiteral(".sqlite3");
}

QString audioFilesPath(const QString& folder)
{
    return folder + QDir::separator() + QStringLiteral("AudioFiles");
}
