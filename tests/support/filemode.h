#pragma once

#include <QFile>
#include <QString>

#include <sys/stat.h>

/// The permission bits of the file or folder at `path` in octal, as "0600", or "missing";
/// what a test compares with the mode that a file naming a patient or the clinic must have.
inline QString fileMode(const QString& path)
{
    struct stat s;
    if (::stat(QFile::encodeName(path).constData(), &s) != 0)
        return QStringLiteral("missing");
    return QStringLiteral("0%1").arg(s.st_mode & 07777, 3, 8, QLatin1Char('0'));
}
