#include "platform/serial/serialports.h"

#include "platform/registry/registry.h"
#include "platform/registry/standindevices.h"

#include <QSerialPortInfo>

#include <atomic>

namespace SerialPorts {

namespace {
// Atomic so that listings may be read from another thread; it rises once per call to available,
// before any walk.
std::atomic<int> g_listings{0};
} // namespace

int listings()
{
    return g_listings.load();
}

QList<SerialPortDescription> available()
{
    ++g_listings;
    QList<SerialPortDescription> ports;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        SerialPortDescription d;
        d.portName = info.portName();
        d.description = info.description();
        d.manufacturer = info.manufacturer();
        d.serialNumber = info.serialNumber();
        d.systemLocation = info.systemLocation();
        d.vendorIdentifier = info.hasVendorIdentifier() ? info.vendorIdentifier() : 0;
        d.productIdentifier = info.hasProductIdentifier() ? info.productIdentifier() : 0;
        ports.append(d);
    }
    // devices.ini is re-read at each listing; a missing or refused file adds no ports.
    for (const StandInSerialPort& p : StandInDevices::load().serialPorts)
        ports.append({p.portName, p.description, p.manufacturer, p.serialNumber, p.systemLocation,
                      p.vendorId, p.productId});
    return ports;
}

QString devicePath(const QString& portName)
{
#ifdef Q_OS_WIN
    return portName;
#else
    // When the name is unmapped or the registry file is unreadable, the name comes back as given.
    const QString mapped = Registry::devicePathForPort(portName);
    return mapped.isEmpty() ? portName : mapped;
#endif
}

}  // namespace SerialPorts
