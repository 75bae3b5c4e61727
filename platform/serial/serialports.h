#pragma once
// The serial ports of the system: Qt's list plus the stand-in platform's ports (pseudo-terminals,
// which Qt does not list). GUI thread.

#include <QList>
#include <QString>

struct SerialPortDescription {
    QString portName;
    QString description;
    QString manufacturer;
    QString serialNumber;
    QString systemLocation;
    quint16 vendorIdentifier = 0;  // 0: none
    quint16 productIdentifier = 0;
};

namespace SerialPorts {

/// Qt's ports first, then the stand-in's, each in its own order.
QList<SerialPortDescription> available();

/// How many times this process has listed the ports so far. Each listing walks the system's
/// devices, so a start lists them at most once.
int listings();

/// What a port name opens: a Windows name such as "COM7" maps to the device path that the
/// registry's SERIALCOMM table gives for it; any other name is returned unchanged.
QString devicePath(const QString& portName);

}  // namespace SerialPorts
