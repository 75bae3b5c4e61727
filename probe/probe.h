#pragma once
// The probe's connection manager: finds the probe's audio codec or Bluetooth link, opens the audio
// stream and hands two-channel audio to its receiver in blocks of the size asked for; supervises
// the connection and reconnects. GUI thread, except streamCallback and the block hand-off in USB
// and original-probe mode, which run on the audio back end's thread.

#include "app/prompter.h"
#include "platform/audio/audiobackend.h"
#include "probe/modeselectdialog.h"
#include "probe/operationmode.h"
#include "probe/settingsdialog.h"

#include <QIODevice>
#include <QMutex>
#include <QPointer>

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class ProbeComms;
class Probelink;
class QSerialPort;
class QTimer;

class Probe : public QIODevice {
    Q_OBJECT

public:
    /// `prompter` tells the user why a connection failed.
    explicit Probe(int mode, QObject* parent = nullptr, Prompter& prompter = Prompter::standard());
    ~Probe() override;

    bool isConnected() const { return m_connected; }
    bool isStreaming() const { return m_streaming; }
    /// Hides the connection panel, adds it to the widget's layout (which takes ownership), shows it.
    void setProbelinkParent(QWidget* widget);
    /// The window the connection dialog and its failure boxes belong to.
    void setDialogWindow(QWidget* window);
    void showModeSelectDialog();
    /// Product -1 accepts any product of the vendor.
    static bool isUSBDevicePresent(int vendorId, int productId);
    /// Re-enumerates the audio devices. Refused (false) while any audio stream runs.
    static bool refreshDevices();
    /// The audio back end's stream callback; user data is the probe. Audio thread.
    static int streamCallback(const void* input, void* output, unsigned long frameCount,
                              const AudioStreamTimeInfo* timeInfo, unsigned long statusFlags,
                              void* userData);

    Probelink* probelink() const;
    /// The mode-selection dialog, made on first use: building it costs the start a visible
    /// moment, and most starts never show it.
    ModeSelectDialog* modeSelectDialog();
    std::uint32_t streamRate() const { return m_sampleRate; }

    static constexpr int kMinBlockSize = 64;
    static constexpr int kConnectRetryMs = 700;
    static constexpr int kStatusIntervalMs = 5000;
    static constexpr int kReadingsIntervalMs = 12000;
    static constexpr int kBluetoothConnectTimeoutMs = 10000;
    static constexpr int kMaxRetries = 20;

signals:
    void samplesReady();
    void settingsUpdated();
    void logMsg(QString msg);
    void portStatusChanged(bool connected);
    void probeConnected(OperationMode mode);
    void connecting();

public slots:
    bool initialiseProbe(int index);
    bool initialiseProbe();
    int initialiseProbeAuto();
    int findAudioDevice(QString name, bool input);
    bool isAudioDeviceConnected(QString name, bool input);
    void ShowDeviceDetails(bool mode);
    int runBatchQtQProcessDetached(QByteArray BatchFile);
    int runBatchQtQProcessWaited(QByteArray BatchFile);
    int runProcessBatLines(QByteArray BatchFile);
    void setSamplingFrequency(int freq);
    bool startStreaming(OnInputReceivedFunction onInputReceivedCallback, uint numSamples,
                        void* userdata);
    bool stopStreaming();
    void closeConnection();
    void attemptReconnection();
    void cancelConnectingProcess();
    ProbeComms* controller();
    void changeMode(OperationMode mode);
    OperationMode getMode();
    void selectUSBMode();
    void selectBTMode();
    void selectOrigMode();

protected:
    qint64 readData(char* data, qint64 maxlen) override;
    qint64 writeData(const char* data, qint64 len) override;

private slots:
    void makeCallback();
    void connectToBTport(SettingsDialog::Settings settings);
    void tryUSBConnect();
    void updateProbeStatus();
    void updateProbeReadings();
    void handle_synchronised();

private:
    enum class StreamKind { Input, Duplex };
    AudioError openStream(StreamKind kind);
    void closeStream(bool logNotInitialised);
    bool streamValid() const;
    void applyModeSettings(OperationMode mode);
    /// Enters the retry cycle: emits connecting and starts the retry timer with a count of 0.
    void startRetrying();
    bool originalCodecPresent();
    void failConnecting(const QString& detail);
    /// Whether the examiner cancelled in the mode-selection dialog (never, while it was not made).
    bool modeSelectCancelled() const;
    void closeModeSelectDialog();

    std::vector<std::int16_t> m_channel1;
    std::vector<std::int16_t> m_channel2;
    std::vector<std::int16_t> m_block1;  // the blocks handed out, sized once per startStreaming
    std::vector<std::int16_t> m_block2;
    std::atomic<std::uint32_t> m_sampleRate{32000};
    AudioStreamHandle m_stream = kNoAudioStream;
    std::uint64_t m_streamGeneration = 0;
    std::shared_ptr<QSerialPort> m_port;
    ProbeComms* m_comms = nullptr;
    QPointer<Probelink> m_probelink;
    /// Made by modeSelectDialog() on first use; owned here, but a child of the window given to
    /// setDialogWindow, whose end may come first.
    QPointer<ModeSelectDialog> m_modeSelectDialog;
    QPointer<QWidget> m_dialogWindow;
    Prompter* m_prompter = nullptr;
    std::optional<SettingsDialog::Settings> m_lastBTPort;
    int m_inputDevice = kAudioNoDevice;
    int m_outputDevice = kAudioNoDevice;
    std::atomic<OnInputReceivedFunction> m_callback{nullptr};
    std::atomic<std::uint32_t> m_blockSize{256};
    std::atomic<void*> m_userData{nullptr};
    std::atomic<bool> m_connected{false};
    std::atomic<bool> m_streaming{false};
    bool m_synchronised = false;
    bool m_cancel = false;
    bool m_btConnecting = false;
    bool m_awaitingBTSettings = false;  // the Bluetooth settings dialog is open, no port yet
    QTimer* m_readingsTimer = nullptr;
    QTimer* m_statusTimer = nullptr;
    QTimer* m_retryTimer = nullptr;
    std::atomic<OperationMode> m_mode{OperationMode::USB};
    std::uint32_t m_toneFrame = 0;
    double m_tonePhaseStep = 0.0;
    QMutex m_bufferMutex;
    std::shared_ptr<QMutex> m_commsMutex;
    QMetaObject::Connection m_sampleSource;
    int m_retryCount = 0;
    bool m_lastProbeStatus = false;
    bool m_audioInitialised = false;
};
