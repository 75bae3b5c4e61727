#pragma once
// The simulated probe: a pseudo-terminal that behaves as the probe's firmware (USB command mode at
// 115200 baud, or the Bluetooth data mode with 16 kHz 8-bit audio frames), registered with the
// stand-in platform so that Pelorian finds it: in USB mode it lists its codec (0x04D8/0xE615), its
// serial port and its audio input, whose samples it serves on a local socket; in Bluetooth mode it
// is a paired device whose serial port "COM<n>" maps to the pseudo-terminal. In ORIG mode it is the
// original probe, a USB audio codec alone (0x08BB/0x29C2, "USB Audio CODEC", two channels in and
// out): no terminal, no commands, the same audio on the socket. GUI thread.

#include "tools/probesim/dopplersignal.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QString>

#include <memory>
#include <vector>

class QSocketNotifier;
class QTimer;

class ProbeSimulator : public QObject {
    Q_OBJECT

public:
    enum class Mode { USB, BT, ORIG };

    struct Faults {
        bool shortParam = false;      // "param:" records of 20 values
        bool splitReplies = false;    // every reply arrives in two parts
        bool oversizeReplies = false; // replies far beyond the link's limits
        bool lowDataRate = false;     // Bluetooth: a quarter of the frames
        bool errorToAll = false;      // "ERR" to every command
        bool silence = false;         // audio of zeros
    };

    struct Options {
        Mode mode = Mode::USB;
        DopplerSignal::Settings signal;
        QString serialNumber = QStringLiteral("PLR-000123");
        QString bluetoothName = QStringLiteral("Pelorian BT Probe");
        QString bluetoothAddress = QStringLiteral("001A7DDA7113");
        int comPort = 7;
    };

    explicit ProbeSimulator(const Options& options, QObject* parent = nullptr);
    ~ProbeSimulator() override;

    /// Opens the pseudo-terminal (not in ORIG mode) and the audio socket (not in BT mode) and
    /// registers the probe. False when one cannot open or the stand-in folder is refused.
    bool plug();
    /// Closes the terminal and the audio socket and withdraws the registration (the pairing of a
    /// Bluetooth probe stays).
    void unplug();
    bool isPlugged() const { return m_plugged; }

    Faults& faults() { return m_faults; }
    /// The pseudo-terminal; empty in ORIG mode.
    QString devicePath() const { return m_devicePath; }
    /// Commands received, without "RECDM " and line ends, in order.
    const QStringList& commands() const { return m_commands; }
    /// Audio frames sent so far (Bluetooth), or sample pairs served (USB).
    quint64 framesSent() const { return m_framesSent; }
    const Options& options() const { return m_options; }

    /// In the stand-in folder, which it creates; empty when the folder is refused.
    static QString audioSocketPath();

signals:
    void commandReceived(QString command);

private:
    void handleMasterReadable();
    void handleCommandGap();
    void handleAudioTick();
    void handleAudioClient();
    QByteArray replyTo(const QString& command);
    QByteArray statusRecord() const;
    void sendReply(const QByteArray& reply);
    void writeMaster(const QByteArray& bytes);
    bool openTerminal();
    void closeTerminal();
    void registerDevices();
    void withdrawDevices();
    void writeRegistry(bool withPort);
    bool openAudioServer();
    void closeAudio();
    std::uint8_t audioByte(std::int16_t sample) const;

    Options m_options;
    Faults m_faults;
    DopplerSignal m_signal;
    bool m_plugged = false;
    int m_master = -1;
    int m_slaveKeeper = -1;  // keeps the terminal's settings while no client has it open
    QString m_devicePath;
    QSocketNotifier* m_notifier = nullptr;
    QByteArray m_commandBytes;
    QTimer* m_commandGap = nullptr;
    QStringList m_commands;
    QByteArray m_pendingReplies;  // Bluetooth: replies waiting for the next frame boundary
    QByteArray m_replyRest;       // Bluetooth: the second half of a split reply
    QTimer* m_audioTimer = nullptr;
    QElapsedTimer m_clock;
    quint64 m_framesSent = 0;
    quint64 m_framesDue = 0;
    int m_audioServer = -1;
    int m_audioClient = -1;
    QSocketNotifier* m_audioNotifier = nullptr;
    std::vector<std::int16_t> m_audioScratch;
    int m_txLevelAdc = 2000;
    double m_txFreqMHz = 5.0;
};
