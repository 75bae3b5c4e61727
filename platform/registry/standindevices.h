#pragma once
// What the stand-in platform finds attached: written by the simulated probe (tools/probesim) into
// devices.ini of the platform folder, read by the USB, serial and audio stand-ins. The file is
// re-read at each query so that plugging and unplugging take effect at once.
// Whoever can write the folder can present a probe and feed it audio, so the folder must be the
// user's own: the files of any other folder are not read.

#include <QList>
#include <QString>

/// The stand-in platform's folder: $PELORIAN_PLATFORM_DIR, else "pelorian-platform" in the
/// user's runtime folder (the user's data folder on Windows). Empty when there is none.
/// Read and write its files through standInPlatformFile.
QString standInPlatformDirectory();

/// Why dir cannot be trusted with the stand-in's files (it belongs to another user, others may
/// write to it, it is not a folder), or empty when it can. A missing folder reads as empty.
QString standInFolderRefusal(const QString& dir);

/// True when dir exists and is trusted; a refusal is logged (once per folder and reason).
bool isTrustedStandInFolder(const QString& dir);

/// The path of a file in the stand-in platform's folder; empty when the folder is refused, or
/// is missing and create is false. With create, a missing folder is made, writable by the user alone.
QString standInPlatformFile(const QString& name, bool create = false);

/// Logs a warning about the stand-in's files once per process (the checks run at every query).
void logStandInOnce(const QString& text);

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
    bool audioDuplex = false;  // the codec also plays (two output channels)

    /// The attached devices now; nothing when devices.ini is missing, unreadable, refused or larger
    /// than kMaxFileBytes. At most kMaxListed devices of each kind are read.
    static StandInDevices load();
    /// Writes devices.ini atomically (the simulated probe's side). False on failure.
    bool save() const;
    /// Empty when the folder is missing or refused.
    static QString filePath();

    static constexpr int kMaxListed = 64;
    static constexpr qint64 kMaxFileBytes = 64 * 1024;
};
