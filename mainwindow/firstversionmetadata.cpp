#include "mainwindow/firstversionmetadata.h"

#include <QIODevice>
#include <QStringList>
#include <QtEndian>

#include <array>
#include <cmath>

namespace {

constexpr int kRiffHeaderBytes = 20;
constexpr int kSearchStarts = 500;

// The ten sub-chunks every first-version block holds, in the order they are looked for.
constexpr std::array<const char*, 10> kIds = {"ICRD", "IART", "IDOB", "ITCH", "IGAS",
                                              "IREC", "ISFM", "IEDD", "ICOP", "ISFT"};

bool hasInfoTag(const QByteArray& header)
{
    // "INFO" within bytes 12 to 19, with no zero byte before it from byte 12 on.
    const QByteArray tagArea = header.mid(12, 8);
    const int zero = tagArea.indexOf('\0');
    return tagArea.left(zero < 0 ? tagArea.size() : zero).contains("INFO");
}

// The first place where a search started at 0..499 and running to the next zero byte (or the
// block's end) finds `id`; -1 when none does. Starts inside a zero-free run already searched
// cannot find anything new, so the next start is the byte after that run.
int findId(const QByteArray& area, const QByteArray& id)
{
    int start = 0;
    while (start < kSearchStarts && start < area.size()) {
        int end = area.indexOf('\0', start);
        if (end < 0)
            end = area.size();
        const int at = area.indexOf(id, start);
        if (at >= 0 && at + id.size() <= end)
            return at;
        start = end + 1;
    }
    return -1;
}

// Latin-1 text from 8 bytes after the id up to the next zero byte, never past the block.
QString valueAt(const QByteArray& area, int idAt)
{
    const int from = idAt + 8;
    if (from >= area.size())
        return QString();
    int end = area.indexOf('\0', from);
    if (end < 0)
        end = area.size();
    return QString::fromLatin1(area.constData() + from, end - from);
}

QDate firstVersionDate(const QString& text)
{
    const QString head = text.left(10);
    const QDate slashed = QDate::fromString(head, QStringLiteral("dd/MM/yyyy"));
    return slashed.isValid() ? slashed : QDate::fromString(head, QStringLiteral("dd MM yyyy"));
}

} // namespace

FirstVersionInfo parseFirstVersionInfo(const QByteArray& header)
{
    FirstVersionInfo info;
    if (header.size() < kRiffHeaderBytes) {
        info.status = FirstVersionInfo::Truncated;
        return info;
    }
    const qint64 riffSize = qFromLittleEndian<qint32>(header.constData() + 4);
    if (riffSize - 12 < 10 || !hasInfoTag(header)) {
        info.status = FirstVersionInfo::NoInfoBlock;
        return info;
    }
    if (header.size() < kFirstVersionHeaderBytes) {
        info.status = FirstVersionInfo::Truncated;
        return info;
    }
    const QByteArray area = header.mid(kRiffHeaderBytes, kFirstVersionHeaderBytes - kRiffHeaderBytes);
    std::array<QString, kIds.size()> values;
    for (std::size_t i = 0; i < kIds.size(); ++i) {
        const int at = findId(area, QByteArray(kIds[i]));
        if (at < 0) {
            info.status = FirstVersionInfo::MissingField;
            info.missingId = QString::fromLatin1(kIds[i]);
            return info;
        }
        values[i] = valueAt(area, at);
    }
    info.status = FirstVersionInfo::Ok;
    info.sessionDate = firstVersionDate(values[0]);
    const QStringList names = values[1].split(QLatin1Char(' '));
    info.name = names.value(0);
    info.surname = names.size() >= 2 ? names.at(1) : QString();
    info.dateOfBirth = firstVersionDate(values[2]);
    info.folder = values[5];
    info.folder.remove(QLatin1Char(' '));
    info.folder.remove(QLatin1Char('_'));
    // "inf" and "nan" read as numbers, but no height is infinite: they count as missing.
    bool number = false;
    const double height = values[6].toDouble(&number);
    info.symphysisFundal = number && std::isfinite(height) ? height : 0.0;
    info.edd = firstVersionDate(values[7]);
    return info;
}

FirstVersionInfo readFirstVersionInfo(QIODevice& device)
{
    return parseFirstVersionInfo(device.read(kFirstVersionHeaderBytes));
}

void applyFirstVersionInfo(const FirstVersionInfo& info, PatientDetails& patient)
{
    patient.id = 0;
    patient.folder = info.folder;
    patient.name = info.name;
    patient.surname = info.surname;
    patient.dateOfBirth = info.dateOfBirth;
    patient.sessionDate = info.sessionDate;
    patient.edd = info.edd;
    patient.symphysisFundal = info.symphysisFundal;
    patient.estimationMethod = EstimationNotAvailable;
}

QString firstVersionTimeText(const QString& fileName)
{
    return fileName.left(qMax(0, fileName.size() - 4)).right(6);
}

QTime firstVersionTime(const QString& fileName)
{
    return QTime::fromString(firstVersionTimeText(fileName), QStringLiteral("hhmmss"));
}
