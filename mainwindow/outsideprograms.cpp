/*
 * Builds the file name and absolute path of a program that sits beside this one. The ".exe" suffix
 * is added only on Windows. A relative folder or an empty base name yields an empty path.
 */
#include "mainwindow/outsideprograms.h"

#include <QDir>

QString outsideProgramFileName(const QString& baseName)
{
#ifdef Q_OS_WIN
    return baseName + QStringLiteral(".exe");
#else
    return baseName;
#endif
}

QString outsideProgramPath(const QString& folder, const QString& baseName)
{
    if (!QDir::isAbsolutePath(folder) || baseName.isEmpty())
        return QString();
    return QDir::cleanPath(folder + QLatin1Char('/') + outsideProgramFileName(baseName));
}
