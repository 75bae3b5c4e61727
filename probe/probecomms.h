#pragma once
// The probe's command link over one serial port (USB command port at 115200 baud, or the
// Bluetooth port at 460800 baud that also carries the audio). Commands are queued and leave one
// per 200 ms; replies are parsed into CParameters. Lives in the GUI thread: every slot is for the
// GUI thread except setSamplingFrequency/getSamplingFrequency, which the audio output thread may
// call (the rate is atomic and samplingFreqChanged reaches its receivers queued).

#include "probe/bluetoothframer.h"
#include "probe/console.h"
#include "probe/cparameters.h"
#include "probe/settingsdialog.h"

#include <QByteArray>
#include <QDateTime>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QSerialPort>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

class FreqCalibDialog;
class QTimer;

class ProbeComms : public QObject {
    Q_OBJECT

public:
    explicit ProbeComms(std::shared_ptr<QSerialPort> port);
    ~ProbeComms() override;

    /// Share of the mutex that guards the Bluetooth sample vector.
    std::shared_ptr<QMutex> getMutex() const { return m_mutex; }
    /// Interleaved 16-bit samples of data mode, channel 1 first. Lock getMutex() around any use.
    std::vector<std::int16_t>& bluetoothSamples() { return m_btSamples; }
    /// Puts the console into the parent's layout.
    void setConsole(QWidget* parent);
    Console* console() const { return m_console; }
    FreqCalibDialog* freqCalibDialog() const { return m_calibDialog; }
    /// Commands waiting for the transmit timer (tests and diagnostics).
    QStringList pendingCommands() const { return m_queue; }

    static constexpr int kCommandBufferSize = 300;  // with its terminating zero
    static constexpr int kNumberTextMax = 14;
    static constexpr int kReplyBufferMax = 4096;    // command-mode reply bytes before a reset
    static constexpr int kTransmitIntervalMs = 200;

signals:
    void commsError(QString msg);
    void powerON(bool pwr);
    void charging(bool);
    void portOpened();
    void portClosed();
    void portMsg(QString msg);
    void logMsg(QString msg);
    void BTPower(bool pwr);
    void BTStatus(bool spp, bool a2dp);
    void paramsRefreshed();
    void synchronised();
    void probeBusy(bool busy);
    void cmdError(bool);
    void samplesReady();
    void samplingFreqChanged();

public slots:
    void synchronise();
    void updateTime(QDateTime dt);
    bool setTXLevel(int level);
    int getTXLevel();
    void turnON(ControlMode state);
    void turnONBoost(bool on);
    bool setDesiredTXLevel(int level);
    bool setMatchLevel(int level);
    bool setFrequency(double freq);
    double getFrequency();
    void turnONClock(bool on);
    void setClockSource(bool src);
    void powerCLC(bool on);
    void swapCLC();
    bool setSamplingFrequency(int val);
    int getSamplingFrequency();
    bool setRefFrequency(double freq);
    double getRefFrequency();
    void turnONRefFrequency(bool on);
    void startFreqCalibration(double startfreq = 3.8, double endfreq = 7.2, double step = 0.1);
    void measFreqResponse();
    void stopFreqCalibration();
    void saveSettings();
    void loadSettings();
    void setMode(ProbeMode mode);
    ProbeMode getMode();
    void getDeviceInfo();
    void sleepProbe();
    void resetProbe();
    QString getProbeSerialNo();
    double getAcousticPower();
    QString getTargetPassword();
    std::vector<double> getReadings();
    double getBatteryPercentage();
    bool isUSBConnected();
    bool isCharging();
    double getTemp();
    double ADCvalToTempDeg(int ADCval);
    void refreshReadings();
    void initBluetoothModule();
    void resetBT();
    bool setBTname(QString name);
    bool isBTConnected();
    bool isBTStreaming();
    bool isBTCommsConnected();
    bool getBTPower();
    void setBTPower(bool checked);
    bool requestBTStatus();
    QString getBTCOMPortNo();
    bool connectBT();
    bool disconnectBT();
    CParameters getCopyofParams();
    bool setTimeout(double val);
    bool openSerialPort(SettingsDialog::Settings p);
    bool autoConnect();
    void closeSerialPort();
    void clearConsole();
    bool checkPortStatus();
    void writeData(QByteArray data);
    void readData();
    void handleError(QSerialPort::SerialPortError error);
    void transmitCmds();
    void measureDataRate();
    bool isBluetoothDataRateLow();
    void beginMeasuringDataRate();
    void stopMeasuringDataRate();
    void parseCmdResponse();
    bool sendCmd(const char* cmd);
    bool sendCmd(const char* cmd, QString arg);
    bool sendCmd(const char* cmd, double arg);
    bool sendCmd(const char* cmd, int arg);

private:
    void initialise();
    bool sendText(const QByteArray& text);
    bool sendNumber(const char* cmd, const QByteArray& number);
    void announceOpened(const QString& stamp);
    void portLost();
    void readCommandMode(const QByteArray& bytes);
    void readDataMode(const QByteArray& bytes);

    std::shared_ptr<QSerialPort> m_port;
    std::shared_ptr<QMutex> m_mutex;
    std::vector<std::int16_t> m_btSamples;
    CParameters m_params;
    std::atomic<std::uint16_t> m_samplingFreqKHz{16};
    QByteArray m_replyBuffer;
    BluetoothFramer m_framer;
    QStringList m_queue;
    QTimer* m_transmitTimer = nullptr;
    QTimer* m_sweepTimer = nullptr;
    QTimer* m_dataRateTimer = nullptr;
    QPointer<Console> m_console;
    FreqCalibDialog* m_calibDialog = nullptr;

    double m_sweepStart = 0.0;
    double m_sweepEnd = 0.0;
    double m_sweepStep = 0.0;
    double m_sweepFreq = 0.0;
    int m_sweepTicks = 0;

    std::uint32_t m_dataRateBytes = 0;
    int m_lowRateSeconds = 0;
};

Q_DECLARE_METATYPE(ProbeMode)
Q_DECLARE_METATYPE(ControlMode)
