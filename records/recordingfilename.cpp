/*
 * Turns free text into file-name parts and builds names and paths for recordings.
 * recordingFileName joins the patient's folder, a date and a time text. fileInFolder accepts only
 * names that fileNamePart leaves unchanged. uniqueRecordingName counts upward until the caller's
 * `taken` test refuses a candidate.
 */
#include "records/recordingfilename.h"

#include "signal/clock.h"
#include "signal/gestationalage.h"

#include <QDir>
#include <QTime>

QString fileNamePart(const QString& text)
{
    // ":" matters beyond Windows too: Qt reads a path that starts with it as a resource.
    static const QString refused = QStringLiteral("/\\:*?\"<>|");
    QString part;
    part.reserve(text.size());
    for (const QChar c : text) {
        if (refused.contains(c) || c.category() == QChar::Other_Control)
            continue;
        // Only dots at the very start are dropped, and that holds after refused characters too:
        // "/..rec" gives "rec".
        if (part.isEmpty() && c == QLatin1Char('.'))
            continue;
        part.append(c);
    }
    return part;
}

QString recordingFileName(const PatientDetails& patient, const QString& extension)
{
    return recordingFileName(patient, currentDate(), QTime::currentTime().toString(QStringLiteral("HHmmss")),
                             extension);
}

QString recordingFileName(const PatientDetails& patient, const QDate& date, const QString& timeText,
                          const QString& extension)
{
    // A patient with details but an empty folder gives a name beginning with "_"; a folder "AB
    // 12.3" becomes "AB_123".
    QString folder = QStringLiteral("No_Name");
    if (!isEmpty(patient)) {
        folder = patient.folder;
        folder.replace(QLatin1Char(' '), QLatin1Char('_'));
        folder.remove(QLatin1Char('.'));
        folder = fileNamePart(folder);
    }
    return QStringLiteral("%1_%2_%3.%4")
        .arg(folder, date.toString(QStringLiteral("yyyyMMdd")), fileNamePart(timeText), extension);
}

QString fileInFolder(const QString& folder, const QString& name)
{
    // fileNamePart turns "../x" into "x", so such a name is refused with an empty path.
    if (name.isEmpty() || fileNamePart(name) != name)
        return QString();
    // Joined by hand: QDir::filePath takes a name that looks absolute in place of the folder.
    return QDir::cleanPath(QDir(folder).absolutePath()) + QLatin1Char('/') + name;
}

QString uniqueRecordingName(const QString& name, const std::function<bool(const QString&)>& taken)
{
    // The last dot splits off the extension: "rec.wav" tries "rec.wav", then "rec_2.wav", then
    // "rec_3.wav". A name without a dot gets "_2" at its end.
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    const QString stem = dot < 0 ? name : name.left(dot);
    const QString extension = dot < 0 ? QString() : name.mid(dot);
    QString candidate = name;
    for (int n = 2; taken(candidate); ++n)
        candidate = QStringLiteral("%1_%2%3").arg(stem).arg(n).arg(extension);
    return candidate;
}
