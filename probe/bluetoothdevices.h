#pragma once
// Paired Bluetooth devices and their serial ports, read from the registry's BTHENUM tree.
// GUI thread.

#include <QList>
#include <QString>

struct BluetoothDeviceInfo {
    QString name;     // "FriendlyName"
    QString address;  // twelve hexadecimal digits from "HardwareID"
    int comPort = 0;  // 0: no serial port service found
};

/// The BTHENUM key under HKEY_LOCAL_MACHINE.
extern const QString kBluetoothEnumKey;

/// Devices whose name contains nameFilter (case-insensitive; empty keeps every device).
QList<BluetoothDeviceInfo> listPairedBluetoothDevices(QString nameFilter);
/// The COM port number of the device's serial port service, 0 when none.
int findBluetoothComPort(QString address);
/// 1: the subkey name at index, followed by a backslash, was stored in subKeyName; -1: no subkey
/// at index; 0: the key cannot be opened; -2: any other failure. subKeyName changes only on 1.
int enumRegistrySubKey(QString keyPath, QString& subKeyName, int index);
