#include "records/recordingfilename.h"

#include "signal/clock.h"
#include "signal/gestationalage.h"

#include <QTime>

QString fileNamePart(const QString& text)
{
    QString part;
    part.reserve(text.size());
    for (const QChar c : text) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.category() == QChar::Other_Control)
            continue;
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
