/*
 * Splits at the last dot, so "a.b.wav" keeps stem "a.b" and tries "a.b_2.wav" next. A name without
 * a dot gets no extension.
 */
#include "mainwindow/recordingname.h"

QString uniqueRecordingName(const QString& name, const std::function<bool(const QString&)>& taken)
{
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    const QString stem = dot < 0 ? name : name.left(dot);
    const QString extension = dot < 0 ? QString() : name.mid(dot);
    QString candidate = name;
    for (int n = 2; taken(candidate); ++n)
        candidate = QStringLiteral("%1_%2%3").arg(stem).arg(n).arg(extension);
    return candidate;
}
