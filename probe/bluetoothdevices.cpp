/*
 * Lists the paired Bluetooth devices recorded under the registry's BTHENUM key, and finds the COM
 * port of a device's serial service. Every walk goes through enumRegistrySubKey, whose names end
 * in a backslash so that key paths are built by plain concatenation. listPairedBluetoothDevices
 * reads each device's first instance for its name and hardware identifier, then calls
 * findBluetoothComPort once per device. findBluetoothComPort rescans the whole tree each time: it
 * gathers the service keys first, then looks for the device's address among their instances.
 */
#include "probe/bluetoothdevices.h"

#include "platform/registry/registry.h"

#include <optional>

const QString kBluetoothEnumKey = QStringLiteral("SYSTEM\\CurrentControlSet\\Enum\\BTHENUM\\");

namespace {

// Enumeration ends at the first missing index; this bounds it when every index fails alike.
constexpr int kMaxSubKeys = 4096;

// A value read into a 100-byte buffer as NUL-terminated UTF-16: longer values count as missing.
std::optional<QString> readValue(const QString& key, const QString& name)
{
    const std::optional<QString> value = Registry::readString(key, name);
    if (!value || (value->size() + 1) * 2 > 100)
        return std::nullopt;
    return value;
}

}  // namespace

int enumRegistrySubKey(QString keyPath, QString& subKeyName, int index)
{
    QString name;
    const int result = Registry::enumSubKey(keyPath, index, &name);
    if (result != 1)
        return result;
    // A name of 260 characters or more is reported as the catch-all failure -2, and subKeyName is
    // left untouched.
    if (name.size() >= 260)
        return -2;
    // The trailing backslash lets callers join paths directly, as in kBluetoothEnumKey + deviceKey
    // + instance; simplified() also trims the name and collapses runs of whitespace.
    subKeyName = (name + QLatin1Char('\\')).simplified();
    return 1;
}

QList<BluetoothDeviceInfo> listPairedBluetoothDevices(QString nameFilter)
{
    QList<BluetoothDeviceInfo> devices;
    for (int i = 0; i < kMaxSubKeys; ++i) {
        QString deviceKey;
        const int r = enumRegistrySubKey(kBluetoothEnumKey, deviceKey, i);
        // Both -1 (no subkey at this index) and 0 (the key cannot be opened) end the walk, while
        // -2 only skips this index.
        if (r == -1 || r == 0)
            break;
        if (r != 1 || !deviceKey.contains(QLatin1String("Dev_")))
            continue;
        QString instance;
        // Only instance 0 of each device is read.
        if (enumRegistrySubKey(kBluetoothEnumKey + deviceKey, instance, 0) != 1)
            break;
        const QString key = kBluetoothEnumKey + deviceKey + instance;
        const std::optional<QString> name = readValue(key, QStringLiteral("FriendlyName"));
        // An empty nameFilter is contained in every name, so it keeps every device whose
        // FriendlyName could be read.
        if (!name || !name->contains(nameFilter, Qt::CaseInsensitive))
            continue;
        const std::optional<QString> hardwareId = readValue(key, QStringLiteral("HardwareID"));
        if (!hardwareId)
            continue;
        // Without "Dev_" the identifier holds no address; such a device is passed over.
        const int dev = hardwareId->indexOf(QLatin1String("Dev_"));
        if (dev < 0)
            continue;
        const QString address = hardwareId->right(dev + 4);
        // Each device costs a further full scan of the tree, done by findBluetoothComPort.
        devices.append({*name, address, findBluetoothComPort(address)});
    }
    return devices;
}

int findBluetoothComPort(QString address)
{
    // The address is normalised for matching: "aa:bb:cc:dd:ee:ff" becomes "AABBCCDDEEFF".
    address = address.toUpper().remove(QLatin1Char(':')).remove(QLatin1Char(' '));
    QStringList services;
    for (int i = 0; i < kMaxSubKeys; ++i) {
        QString name;
        const int r = enumRegistrySubKey(kBluetoothEnumKey, name, i);
        if (r == -1 || r == 0)
            break;
        // Only keys whose names contain "_VID&" are kept as candidate serial services.
        if (r == 1 && name.contains(QLatin1String("_VID&")))
            services.append(name);
    }
    // Continuing that example, an instance matches when its name contains "&AABBCCDDEEFF_".
    const QString wanted = QLatin1Char('&') + address + QLatin1Char('_');
    for (const QString& service : services) {
        for (int j = 0; j < kMaxSubKeys; ++j) {
            QString instance;
            const int r = enumRegistrySubKey(kBluetoothEnumKey + service, instance, j);
            if (r == -1 || r == 0)
                break;
            if (r != 1 || !instance.contains(wanted))
                continue;
            const std::optional<QString> port = readValue(
                kBluetoothEnumKey + service + instance + QStringLiteral("Device Parameters"),
                QStringLiteral("PortName"));
            if (port) {
                QString upper = port->toUpper();
                if (upper.contains(QLatin1String("COM"))) {
                    upper.remove(QLatin1String("COM"));
                    int digits = 0;
                    while (digits < upper.size() && upper[digits].isDigit())
                        ++digits;
                    // Only the digits that follow "COM" are parsed: "COM12" gives 12, and a name
                    // without digits gives 0.
                    return upper.left(digits).toInt();
                }
            }
            // The first matching instance ends the search of this service, whether or not it held
            // a port name.
            break;
        }
    }
    // 0 is returned when no service has an instance with this address.
    return 0;
}
