#include "platform/registry/standindevices.h"

#include "platform/privatefiles/privatefiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSet>
#include <QSettings>
#include <QStandardPaths>

#include <algorithm>
#include <cstdio>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// The user's runtime folder is private to the user (mode 0700); Qt makes one when the session
// has none. Looked up once: Qt warns at every look-up without a session folder.
QString defaultBase()
{
#ifdef Q_OS_WIN
    // Being static, the location is looked up once per process, so a later change to the session's
    // environment is not seen.
    static const QString base = QStandardPaths::writableLocation(
        QStandardPaths::GenericDataLocation);
#else
    static const QString base = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
#endif
    return base;
}

} // namespace

QString standInPlatformDirectory()
{
    // The variable wins over the runtime folder, but its folder still has to pass
    // isTrustedStandInFolder inside standInPlatformFile before any file in it is used.
    const QByteArray dir = qgetenv("PELORIAN_PLATFORM_DIR");
    if (!dir.isEmpty())
        return QString::fromLocal8Bit(dir);
    const QString base = defaultBase();
    return base.isEmpty() ? QString() : QDir(base).filePath(QStringLiteral("pelorian-platform"));
}

namespace {

// One look at the folder: false when it is missing; otherwise *refusal says why it cannot be
// trusted, or is empty.
bool inspectFolder(const QString& dir, QString* refusal)
{
    // Cleared first so that both a missing folder (false returned) and a trusted one leave it
    // empty, which standInFolderRefusal relies on.
    refusal->clear();
#ifdef Q_OS_UNIX
    struct stat s;
    // stat follows links, so a link is judged by the owner and mode of the folder it leads to.
    if (::stat(QFile::encodeName(dir).constData(), &s) != 0)
        return false;
    // Only the first failing check is reported. For example, a folder with mode 0775 has S_IWGRP
    // set and is refused with "mode 0775", printed as four zero-padded octal digits.
    if (!S_ISDIR(s.st_mode))
        *refusal = QStringLiteral("it is not a folder");
    else if (s.st_uid != ::geteuid())
        *refusal = QStringLiteral("it belongs to another user (uid %1)").arg(s.st_uid);
    else if (s.st_mode & (S_IWGRP | S_IWOTH))
        *refusal = QStringLiteral("others may write to it (mode %1)")
                       .arg(s.st_mode & 07777, 4, 8, QLatin1Char('0'));
    return true;
#else
    // The user's data folder is the user's own; the file system's access lists are not asked.
    const QFileInfo info(dir);
    // Here only existence and kind are checked; owner and permissions are not.
    if (!info.exists())
        return false;
    if (!info.isDir())
        *refusal = QStringLiteral("it is not a folder");
    return true;
#endif
}

} // namespace

QString standInFolderRefusal(const QString& dir)
{
    QString refusal;
    // The boolean is ignored because a missing folder and a trusted one both leave the refusal
    // empty.
    inspectFolder(dir, &refusal);
    return refusal;
}

bool isTrustedStandInFolder(const QString& dir)
{
    QString refusal;
    if (!inspectFolder(dir, &refusal))
        return false;
    if (refusal.isEmpty())
        return true;
    // The text holds both the folder and the reason, so each folder and reason pair is logged
    // once.
    logStandInOnce(QStringLiteral("Stand-in platform folder %1 not used: %2").arg(dir, refusal));
    return false;
}

QString standInPlatformFile(const QString& name, bool create)
{
    const QString dir = standInPlatformDirectory();
    if (dir.isEmpty()) {
        logStandInOnce(QStringLiteral("Stand-in platform: the user has no runtime folder"));
        return QString();
    }
    // Only a missing folder is made, and only with create; an existing folder is never changed.
    // The trust check below still runs on the folder in both cases.
    if (create && !QFileInfo::exists(dir) && !makePrivateFolder(dir)) {
        logStandInOnce(QStringLiteral("Stand-in platform folder %1 cannot be made").arg(dir));
        return QString();
    }
    return isTrustedStandInFolder(dir) ? QDir(dir).filePath(name) : QString();
}

void logStandInOnce(const QString& text)
{
    // The set only grows, one entry per distinct text, and the mutex lets any thread log. The "%s"
    // format keeps a percent sign inside a path from being read as a directive.
    static QMutex mutex;
    static QSet<QString> logged;
    QMutexLocker lock(&mutex);
    if (logged.contains(text))
        return;
    logged.insert(text);
    qWarning("%s", qPrintable(text));
}

QString StandInDevices::filePath()
{
    return standInPlatformFile(QStringLiteral("devices.ini"));
}

StandInDevices StandInDevices::load()
{
    StandInDevices d;
    const QString path = filePath();
    const QFileInfo info(path);
    if (path.isEmpty() || !info.isFile())
        return d;
    // The size is checked before QSettings parses anything, so an oversized file is never parsed.
    if (info.size() > kMaxFileBytes) {
        logStandInOnce(
            QStringLiteral("%1 not read: larger than %2 bytes").arg(path).arg(kMaxFileBytes));
        return d;
    }
    QSettings ini(path, QSettings::IniFormat);
    // beginReadArray returns the count written in the file; capping it means a file claiming 1000
    // entries yields only the first 64.
    const int usbCount = std::min(ini.beginReadArray(QStringLiteral("usb")), kMaxListed);
    for (int i = 0; i < usbCount; ++i) {
        ini.setArrayIndex(i);
        // The IDs are stored as hexadecimal text without a prefix: "1a86" gives 0x1a86. Text that
        // does not parse gives 0, and the cast keeps only the low 16 bits.
        d.usbDevices.append({static_cast<quint16>(ini.value("vendor").toString().toUInt(nullptr, 16)),
                             static_cast<quint16>(ini.value("product").toString().toUInt(nullptr, 16))});
    }
    ini.endArray();
    const int portCount = std::min(ini.beginReadArray(QStringLiteral("serial")), kMaxListed);
    for (int i = 0; i < portCount; ++i) {
        ini.setArrayIndex(i);
        StandInSerialPort p;
        p.portName = ini.value("name").toString();
        p.description = ini.value("description").toString();
        p.manufacturer = ini.value("manufacturer").toString();
        p.serialNumber = ini.value("serialNumber").toString();
        p.systemLocation = ini.value("location").toString();
        p.vendorId = static_cast<quint16>(ini.value("vendor").toString().toUInt(nullptr, 16));
        p.productId = static_cast<quint16>(ini.value("product").toString().toUInt(nullptr, 16));
        d.serialPorts.append(p);
    }
    ini.endArray();
    // A missing key reads as an empty string, 0.0 or false, which matches the field defaults.
    d.audioInputName = ini.value(QStringLiteral("audio/input")).toString();
    d.audioSocketPath = ini.value(QStringLiteral("audio/socket")).toString();
    d.audioSampleRate = ini.value(QStringLiteral("audio/rate")).toDouble();
    d.audioDuplex = ini.value(QStringLiteral("audio/duplex")).toBool();
    return d;
}

bool StandInDevices::save() const
{
    // With create set, the first save also makes the folder.
    const QString path = standInPlatformFile(QStringLiteral("devices.ini"), true);
    if (path.isEmpty())
        return false;
    // The temporary file sits in the same folder, so the rename stays on one file system. A
    // leftover from an earlier attempt is removed so that QSettings does not merge its old keys.
    const QString temporary = path + QStringLiteral(".new");
    QFile::remove(temporary);
    {
        // The scope ends the QSettings object before the rename.
        QSettings ini(temporary, QSettings::IniFormat);
        ini.beginWriteArray(QStringLiteral("usb"), usbDevices.size());
        for (int i = 0; i < usbDevices.size(); ++i) {
            ini.setArrayIndex(i);
            ini.setValue("vendor", QString::number(usbDevices[i].vendorId, 16));
            ini.setValue("product", QString::number(usbDevices[i].productId, 16));
        }
        ini.endArray();
        ini.beginWriteArray(QStringLiteral("serial"), serialPorts.size());
        for (int i = 0; i < serialPorts.size(); ++i) {
            const StandInSerialPort& p = serialPorts[i];
            ini.setArrayIndex(i);
            ini.setValue("name", p.portName);
            ini.setValue("description", p.description);
            ini.setValue("manufacturer", p.manufacturer);
            ini.setValue("serialNumber", p.serialNumber);
            ini.setValue("location", p.systemLocation);
            ini.setValue("vendor", QString::number(p.vendorId, 16));
            ini.setValue("product", QString::number(p.productId, 16));
        }
        ini.endArray();
        ini.setValue(QStringLiteral("audio/input"), audioInputName);
        ini.setValue(QStringLiteral("audio/socket"), audioSocketPath);
        ini.setValue(QStringLiteral("audio/rate"), audioSampleRate);
        ini.setValue(QStringLiteral("audio/duplex"), audioDuplex);
        // If the write fails, false is returned and devices.ini is left as it was.
        ini.sync();
        if (ini.status() != QSettings::NoError)
            return false;
    }
    // rename() replaces the old file in one step, so a reader never sees half a file.
    return ::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(path).constData())
        == 0;
}
