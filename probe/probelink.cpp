/*
 * A connection panel whose buttons emit requests for a link, a mode or a disconnection, while
 * other code reports the outcome back through USBconnected, BTconnected and the port-opened and
 * port-closed slots, which only update labels, flags and button states. Checking the USB or
 * Bluetooth toggle disables the other transport's settings group, so one transport is active at a
 * time. The settings dialog is built on first use with no parent, is owned here, and its
 * settingsChanged is relayed as this panel's own signal.
 */
#include "probe/probelink.h"

#include "probe/settingsdialog.h"
#include "ui_probelink.h"

Probelink::Probelink(QWidget* parent)
    : QWidget(parent)
    , ui(new Ui::Probelink)
{
    ui->setupUi(this);
}

Probelink::~Probelink()
{
    // The dialog is created without a parent, so it is deleted here; when it was never opened
    // m_settings is still null and the delete does nothing.
    delete m_settings;
    delete ui;
}

SettingsDialog* Probelink::settingsDialog()
{
    if (!m_settings) {
        m_settings = new SettingsDialog();
        // The dialog's signal is relayed, so listeners connect to the panel and never need the
        // dialog to exist yet.
        connect(m_settings, &SettingsDialog::settingsChanged, this, &Probelink::settingsChanged);
    }
    return m_settings;
}

SettingsDialog::Settings Probelink::getSettings()
{
    // Goes through settingsDialog(), so the first call builds the dialog and walks the devices.
    return settingsDialog()->settings();
}

void Probelink::USBconnected(bool strm, bool coms)
{
    ui->labUSB_strm->setText(strm ? tr("Stream") : tr("NC"));
    ui->labUSB_coms->setText(coms ? tr("Comms") : tr("NC"));
    // USB counts as connected only when both the stream and the comms side are up, for example
    // (true, false) gives false.
    m_usbConnected = strm && coms;
}

void Probelink::BTconnected(bool stat)
{
    ui->labBT_conn->setText(stat ? tr("Connected") : tr("NC"));
    m_btConnected = stat;
}

void Probelink::on_btnUSB_clicked(bool checked)
{
    // Checking USB locks the Bluetooth group and opens the USB options; unchecking reverses both
    // and asks for the link to close.
    ui->widget_settingsBT->setEnabled(!checked);
    ui->widget_settingsUSB_opts->setEnabled(checked);
    if (checked) {
        emit changeMode(OperationMode::USB);
        emit connectUSBAuto();
    } else {
        emit closeLink();
    }
}

void Probelink::on_btnBT_clicked(bool checked)
{
    ui->widget_settingsUSB->setEnabled(!checked);
    ui->widget_settingsBT_opts->setEnabled(checked);
    if (checked) {
        emit changeMode(OperationMode::BT);
        emit connectBT();
    } else {
        emit closeLink();
    }
}

// Sets the same widget state as a checked USB button but only changes the mode; it asks for no
// connection.
void Probelink::USB_selected()
{
    ui->widget_settingsBT->setEnabled(false);
    ui->widget_settingsUSB_opts->setEnabled(true);
    emit changeMode(OperationMode::USB);
}

void Probelink::BT_selected()
{
    ui->widget_settingsUSB->setEnabled(false);
    ui->widget_settingsBT_opts->setEnabled(true);
    emit changeMode(OperationMode::BT);
}

// While the port is open, connect and configure are locked and only disconnect can be pressed;
// when it closes, the reverse.
void Probelink::setPortButtons(bool open)
{
    ui->btnUSB_ManCon->setEnabled(!open);
    ui->btnBT_Conn->setEnabled(!open);
    ui->btnBT_Config->setEnabled(!open);
    ui->btnUSB_Config->setEnabled(!open);
    ui->btnBT_Dis->setEnabled(open);
    ui->btnUSB_ManDis->setEnabled(open);
}

void Probelink::handle_portOpened()
{
    setPortButtons(true);
}

void Probelink::handle_portClosed()
{
    setPortButtons(false);
}

void Probelink::on_btnUSB_Auto_clicked()
{
    // Automatic connection greys out the manual options until the manual button enables them
    // again.
    ui->widget_settingsUSB_ManOpts->setEnabled(false);
    emit connectUSBAuto();
}

void Probelink::on_btnUSB_ManCon_clicked()
{
    // The audio device index is the one captured when settings were last applied, or the defaults
    // if they never were.
    emit connectUSBMan(getSettings().audioDeviceIndex);
}

void Probelink::on_btnUSB_ManDis_clicked()
{
    emit closeLink();
}

void Probelink::on_btnBT_Dis_clicked()
{
    emit closeLink();
}

void Probelink::on_btnUSB_Config_clicked()
{
    settingsDialog()->showSettings();
}

void Probelink::on_btnBT_Config_clicked()
{
    settingsDialog()->showSettings();
}

void Probelink::on_btnUSB_Man_clicked()
{
    ui->widget_settingsUSB_ManOpts->setEnabled(true);
    ui->btnUSB_ManCon->setEnabled(true);
    ui->btnUSB_ManDis->setEnabled(true);
    ui->btnUSB_Config->setEnabled(true);
}

void Probelink::on_btnBT_Conn_clicked()
{
    emit connectBT();
}
