#pragma once
// What the stand-in platform finds attached: written by the simulated probe (tools/probesim) into
// devices.ini of the platform folder, read by the USB, serial and audio stand-ins. The file is
// re-read at each query so that plugging and unplugging take effect at once.

#include <QList>
#include <QString>

/// The stand-in platform's folder: $PELORIAN_PLATFORM_DIR, else "pelorian-platform" in the
/// temporary folder.
QString standInPlatformDirectory();

struct StandInSerialPort {
    QString portName;  // what QSerialPort opens (a device path here)
    QString description;
    QString manufacturer;
    QString serialNumber;
    QString systemLocation;
    quint16 vendorId = 0;
    quint16 productId = 0;
};

struct StandInUsbDevice {
    quint16 vendorId = 0;
    quint16 productId = 0;
};

struct StandInDevices {
    QList<StandInUsbDevice> usbDevices;
    QList<StandInSerialPort> serialPorts;
    QString audioInputName;    // empty: no audio input attached
    QString audioSocketPath;   // local socket delivering interleaved 16-bit stereo
    double audioSampleRate = 0.0;

    /// The attached devices now; nothing when devices.ini is missing or unreadable.
    static StandInDevices load();
    /// Writes devices.ini atomically (the simulated probe's side). False on failure.
    bool save() const;
    static QString filePath();
};
