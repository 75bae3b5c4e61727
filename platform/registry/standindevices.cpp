#include "platform/registry/standindevices.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QSettings>

#include <cstdio>

QString standInPlatformDirectory()
{
    const QByteArray dir = qgetenv("PELORIAN_PLATFORM_DIR");
    if (!dir.isEmpty())
        return QString::fromLocal8Bit(dir);
    return QDir::temp().filePath(QStringLiteral("pelorian-platform"));
}

QString StandInDevices::filePath()
{
    return QDir(standInPlatformDirectory()).filePath(QStringLiteral("devices.ini"));
}

StandInDevices StandInDevices::load()
{
    StandInDevices d;
    if (!QFile::exists(filePath()))
        return d;
    QSettings ini(filePath(), QSettings::IniFormat);
    const int usbCount = ini.beginReadArray(QStringLiteral("usb"));
    for (int i = 0; i < usbCount; ++i) {
        ini.setArrayIndex(i);
        d.usbDevices.append({static_cast<quint16>(ini.value("vendor").toString().toUInt(nullptr, 16)),
                             static_cast<quint16>(ini.value("product").toString().toUInt(nullptr, 16))});
    }
    ini.endArray();
    const int portCount = ini.beginReadArray(QStringLiteral("serial"));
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
    d.audioInputName = ini.value(QStringLiteral("audio/input")).toString();
    d.audioSocketPath = ini.value(QStringLiteral("audio/socket")).toString();
    d.audioSampleRate = ini.value(QStringLiteral("audio/rate")).toDouble();
    return d;
}

bool StandInDevices::save() const
{
    QDir().mkpath(standInPlatformDirectory());
    const QString temporary = filePath() + QStringLiteral(".new");
    QFile::remove(temporary);
    {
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
        ini.sync();
        if (ini.status() != QSettings::NoError)
            return false;
    }
    // rename() replaces the old file in one step, so a reader never sees half a file.
    return ::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(filePath()).constData()) == 0;
}
