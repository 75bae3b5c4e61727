#pragma once
// The connection panel of the advanced probe controls: USB (automatic or manual) and Bluetooth
// groups with their link indicators. It only asks; Probe connects. GUI thread only.

#include "probe/operationmode.h"
#include "probe/settingsdialog.h"

#include <QWidget>

namespace Ui {
class Probelink;
}

class Probelink : public QWidget {
    Q_OBJECT

public:
    explicit Probelink(QWidget* parent = nullptr);
    ~Probelink() override;

    SettingsDialog::Settings getSettings();
    bool isUSBConnected() const { return m_usbConnected; }
    bool isBTConnected() const { return m_btConnected; }
    /// Made on first use: it lists the serial ports and audio devices as it is built, a walk
    /// over the system's devices that a start on the original probe never needs.
    SettingsDialog* settingsDialog();

signals:
    /// Relayed from the settings dialog's settingsChanged.
    void settingsChanged();
    void changeMode(OperationMode mode);
    void connectUSBAuto();
    void closeLink();
    void connectUSBMan(int auddev);
    void connectBT();

public slots:
    void USBconnected(bool strm, bool coms);
    void BTconnected(bool stat);
    void on_btnUSB_clicked(bool checked);
    void on_btnBT_clicked(bool checked);
    void USB_selected();
    void BT_selected();
    /// Follow the command port opening and closing: connect or disconnect may be pressed.
    void handle_portOpened();
    void handle_portClosed();

private slots:
    void on_btnUSB_Auto_clicked();
    void on_btnUSB_ManCon_clicked();
    void on_btnUSB_ManDis_clicked();
    void on_btnBT_Dis_clicked();
    void on_btnUSB_Config_clicked();
    void on_btnBT_Config_clicked();
    void on_btnUSB_Man_clicked();
    void on_btnBT_Conn_clicked();

private:
    void setPortButtons(bool open);

    Ui::Probelink* ui;
    SettingsDialog* m_settings = nullptr;
    bool m_usbConnected = false;
    bool m_btConnected = false;
};
