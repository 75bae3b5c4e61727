#pragma once

#include <QColor>
#include <QRegExp>
#include <QString>

// Input rules shared by the patient dialogs. The folder number becomes part of recording and
// report file names, so its expression admits no path separator.
inline QRegExp folderExpression()
{
    return QRegExp(QStringLiteral("[. \\-_0-9A-Za-z]+"), Qt::CaseSensitive);
}

/// Style sheet that tints a field whose value is missing.
inline QString tintStyle(const QColor& colour)
{
    return QStringLiteral("background-color: %1;").arg(colour.name());
}
