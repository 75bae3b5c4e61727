#pragma once
// Serial settings dialog of the connection panel: port, line parameters and, for a manual USB
// connection, the audio input device. GUI thread only.

#include <QDialog>
#include <QSerialPort>

namespace Ui {
class SettingsDialog;
}
class QIntValidator;

class SettingsDialog : public QDialog {
    Q_OBJECT

public:
    /// The serial-link settings record, copied by value.
    struct Settings {
        QString name;
        qint32 baudRate = 0;
        QString stringBaudRate;
        QSerialPort::DataBits dataBits = QSerialPort::Data8;
        QString stringDataBits;
        QSerialPort::Parity parity = QSerialPort::NoParity;
        QString stringParity;
        QSerialPort::StopBits stopBits = QSerialPort::OneStop;
        QString stringStopBits;
        QSerialPort::FlowControl flowControl = QSerialPort::NoFlowControl;
        QString stringFlowControl;
        bool localEchoEnabled = false;
        qint32 portIndex = 0;
        qint32 baudRateIndex = 0;
        qint32 dataBitsIndex = 0;
        qint32 parityIndex = 0;
        qint32 stopBitsIndex = 0;
        qint32 flowControlIndex = 0;
        qint32 audioDeviceIndex = 0;  // the audio back end's device index
    };

    explicit SettingsDialog(QWidget* parent = nullptr);
    ~SettingsDialog() override;

    Settings settings() const;
    void showSettings();
    void updateSettings();
    void fillPortsParameters();
    void fillPortsInfo();
    void fillAudioDevices();

signals:
    void settingsChanged();

private slots:
    void showPortInfo(int idx);
    void apply();
    void checkCustomBaudRatePolicy(int idx);
    void checkCustomDevicePathPolicy(int idx);

private:
    Ui::SettingsDialog* m_ui;
    Settings m_currentSettings;
    QIntValidator* m_intValidator;
    bool m_applied = false;
};

Q_DECLARE_METATYPE(SettingsDialog::Settings)
