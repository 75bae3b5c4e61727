/*
 * Provides the connection-mode chooser that Probe runs. The USB and original-probe buttons switch
 * to a waiting page and signal the mode. Bluetooth lists the paired devices and, once one is
 * chosen, emits fixed serial settings for its COM port. Probe reports back through connectSuccess
 * or connectFail, and m_cancelled tells a user's cancel apart from those closes.
 */
#include "probe/modeselectdialog.h"

#include "probe/bluetoothdevices.h"
#include "ui_modeselectdialog.h"

#include <QApplication>

#include <exception>

ModeSelectDialog::ModeSelectDialog(QWidget* parent, Prompter& prompter)
    : QDialog(parent)
    , ui(new Ui::ModeSelectDialog)
    , m_prompter(prompter)
{
    ui->setupUi(this);
    ui->widget_init->show();
    ui->widget_USBinfo->hide();
    ui->widget_BTinfo->hide();
    adjustSize();
    // Processing pending events lets the page change paint before any slow work that follows.
    QApplication::processEvents();
}

ModeSelectDialog::~ModeSelectDialog()
{
    delete ui;
}

void ModeSelectDialog::reset()
{
    ui->widget_init->show();
    ui->widget_USBinfo->hide();
    ui->widget_BTinfo->hide();
    adjustSize();
    QApplication::processEvents();
    // reset clears the cancel flag, so an earlier cancel does not carry over into the next run.
    m_cancelled = false;
}

void ModeSelectDialog::connectSuccess()
{
    // A failure box still open would now say the opposite of the connection status.
    m_prompter.withdraw(errorParent(), tr("Cannot connect to probe."));
    close();
}

void ModeSelectDialog::connectFail(QString detail)
{
    m_prompter.critical(errorParent(), tr("Connection Error"),
                        tr("Cannot connect to probe.\n") + detail);
    close();
}

QWidget* ModeSelectDialog::errorParent()
{
    // Failures also come from reconnections while this dialog is hidden: then the box stands
    // over the window this dialog belongs to (centred on it), not at a hidden dialog's place.
    if (isVisible() || !parentWidget())
        return this;
    // window() climbs to the top-level widget, so the box is centred on the main window rather
    // than on an inner panel.
    return parentWidget()->window();
}

void ModeSelectDialog::showWaitingPage()
{
    ui->widget_init->hide();
    ui->widget_USBinfo->show();
    ui->widget_USBinfo->adjustSize();
    QApplication::processEvents();
}

void ModeSelectDialog::on_btnUSBMode_clicked()
{
    showWaitingPage();
    emit USBmodeSelected();
}

void ModeSelectDialog::on_btnOrigMode_clicked()
{
    showWaitingPage();
    emit ORIGmodeSelected();
}

void ModeSelectDialog::on_btnCancelUSB_clicked()
{
    // Probe reads this flag through isCancelled after the modal run ends.
    m_cancelled = true;
    close();
}

void ModeSelectDialog::on_btnCancelBT_clicked()
{
    m_cancelled = true;
    close();
}

void ModeSelectDialog::on_btnBTMode_clicked()
{
    ui->comboBox_BTport->clear();
    QList<BluetoothDeviceInfo> devices;
    try {
        // A failure while reading the registry surfaces here as an exception, and the user gets a
        // box instead.
        devices = listPairedBluetoothDevices(QString());
    } catch (const std::exception&) {
        m_prompter.critical(this, tr("Error"),
                            tr("Please ensure Bluetooth is available and turned on."));
        return;
    }
    for (int i = 0; i < devices.size(); ++i)
        ui->comboBox_BTport->insertItem(i, devices[i].name);
    ui->widget_BTinfo->setEnabled(true);
    ui->btn_BTconnect->setEnabled(true);
    ui->comboBox_BTport->setEnabled(true);
    ui->widget_init->hide();
    ui->widget_BTinfo->show();
    ui->label_BTBusy->hide();
    ui->widget_BTinfo->adjustSize();
    QApplication::processEvents();
    if (devices.isEmpty()) {
        m_prompter.critical(this, tr("Error"),
                            tr("There are no paired Bluetooth devices, please pair first."));
        close();
    }
    emit BTmodeSelected();
}

void ModeSelectDialog::on_btn_BTconnect_clicked()
{
    ui->label_BTBusy->show();
    ui->btn_BTconnect->setEnabled(false);
    ui->comboBox_BTport->setEnabled(false);
    ui->widget_BTinfo->adjustSize();
    QApplication::processEvents();
    const QList<BluetoothDeviceInfo> devices = listPairedBluetoothDevices(QString());
    const int current = ui->comboBox_BTport->currentIndex();
    // An empty list or no current selection ends the attempt with the connection-error box.
    if (devices.isEmpty() || current < 0 || current >= devices.size()) {
        m_prompter.critical(errorParent(), tr("Connection Error"),
                            tr("Cannot connect to probe.\n") + tr("Bluetooth device not found."));
        close();
        return;
    }
    SettingsDialog::Settings s;
    // For example, comPort 5 gives the port name "COM5".
    s.name = QStringLiteral("COM") + QString::number(devices[current].comPort);
    s.baudRate = 460800;
    s.stringBaudRate = QStringLiteral("460800");
    s.dataBits = QSerialPort::Data8;
    s.stringDataBits = QStringLiteral("8");
    s.parity = QSerialPort::NoParity;
    s.stringParity = QStringLiteral("None");
    s.stopBits = QSerialPort::OneStop;
    s.stringStopBits = QStringLiteral("1");
    s.flowControl = QSerialPort::NoFlowControl;
    s.stringFlowControl = QStringLiteral("None");
    s.localEchoEnabled = false;
    // No audio device is chosen because, in Bluetooth mode, audio arrives over the same serial
    // link.
    s.audioDeviceIndex = -1;
    emit BTconnectToPort(s);
}
