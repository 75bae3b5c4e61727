/*
 * Fills a dialog's combo boxes from fixed serial line options, the serial ports found and the
 * audio back end's devices, and keeps a Settings snapshot that is the only thing other code reads.
 * The snapshot is taken at construction and again on Apply, which then emits settingsChanged.
 * showSettings refills every list on each opening and restores the applied selections by index.
 * The "Custom" entries carry no item data, which is how the policy slots detect them and make
 * their box editable.
 */
#include "probe/settingsdialog.h"

#include "ui_settingsdialog.h"

#include "platform/audio/audiobackend.h"
#include "probe/probe.h"
#include "platform/serial/serialports.h"

#include <QIntValidator>
#include <QLineEdit>

namespace {

const QString kNotAvailable = QStringLiteral("N/A");

QString orNotAvailable(const QString& text)
{
    return text.isEmpty() ? kNotAvailable : text;
}

// Identifiers are shown in hex without a prefix, so 0x0403 shows as "403"; 0 means none and shows
// as N/A.
QString identifier(quint16 id)
{
    return id == 0 ? kNotAvailable : QString::number(id, 16);
}

}  // namespace

SettingsDialog::SettingsDialog(QWidget* parent)
    : QDialog(parent), m_ui(new Ui::SettingsDialog), m_intValidator(new QIntValidator(0, 4000000, this))
{
    m_ui->setupUi(this);
    m_ui->baudRateBox->setInsertPolicy(QComboBox::NoInsert);
    connect(m_ui->applyButton, &QPushButton::clicked, this, &SettingsDialog::apply);
    // These connections are made before the lists are filled, so clearing and refilling fire them:
    // index -1 on clear, then 0 on the first item, which leaves the boxes non-editable.
    connect(m_ui->serialPortInfoListBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &SettingsDialog::showPortInfo);
    connect(m_ui->baudRateBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &SettingsDialog::checkCustomBaudRatePolicy);
    connect(m_ui->serialPortInfoListBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &SettingsDialog::checkCustomDevicePathPolicy);
    fillPortsParameters();
    fillPortsInfo();
    fillAudioDevices();
    // Takes a snapshot of the defaults, so settings() is usable before the dialog is ever applied:
    // first port, 9600 baud, 8 data bits, no parity, one stop bit, no flow control, first audio
    // device.
    updateSettings();
}

SettingsDialog::~SettingsDialog()
{
    delete m_ui;
}

SettingsDialog::Settings SettingsDialog::settings() const
{
    return m_currentSettings;
}

void SettingsDialog::showSettings()
{
    fillPortsParameters();
    fillPortsInfo();
    fillAudioDevices();
    // Refilling resets each box to its default, so applied choices are put back by index; before
    // any apply the defaults are taken again instead.
    if (m_applied) {
        m_ui->serialPortInfoListBox->setCurrentIndex(m_currentSettings.portIndex);
        m_ui->baudRateBox->setCurrentIndex(m_currentSettings.baudRateIndex);
        m_ui->dataBitsBox->setCurrentIndex(m_currentSettings.dataBitsIndex);
        m_ui->parityBox->setCurrentIndex(m_currentSettings.parityIndex);
        m_ui->stopBitsBox->setCurrentIndex(m_currentSettings.stopBitsIndex);
        m_ui->flowControlBox->setCurrentIndex(m_currentSettings.flowControlIndex);
        m_ui->inputAudioDeviceBox->setCurrentIndex(m_currentSettings.audioDeviceIndex);
    } else {
        updateSettings();
    }
    show();
}

void SettingsDialog::showPortInfo(int idx)
{
    if (idx == -1)
        return;
    // The item data is the list built in fillPortsInfo: 0 the name, 1 to 6 the details; the Custom
    // entry has none, so every label shows N/A.
    const QStringList list = m_ui->serialPortInfoListBox->itemData(idx).toStringList();
    const auto item = [&list](int i) { return list.size() > i ? list.at(i) : kNotAvailable; };
    m_ui->descriptionLabel->setText(tr("Description: %1").arg(item(1)));
    m_ui->manufacturerLabel->setText(tr("Manufacturer: %1").arg(item(2)));
    m_ui->serialNumberLabel->setText(tr("Serial number: %1").arg(item(3)));
    m_ui->locationLabel->setText(tr("Location: %1").arg(item(4)));
    m_ui->vidLabel->setText(tr("Vendor Identifier: %1").arg(item(5)));
    m_ui->pidLabel->setText(tr("Product Identifier: %1").arg(item(6)));
}

void SettingsDialog::apply()
{
    // The snapshot is taken before the signal, so listeners that call settings() get the new
    // values; m_applied makes later openings restore them.
    updateSettings();
    hide();
    m_applied = true;
    emit settingsChanged();
}

void SettingsDialog::checkCustomBaudRatePolicy(int idx)
{
    // Only the Custom entry lacks item data; it becomes editable, is cleared and accepts integers
    // only.
    const bool isCustom = !m_ui->baudRateBox->itemData(idx).isValid();
    m_ui->baudRateBox->setEditable(isCustom);
    if (isCustom) {
        m_ui->baudRateBox->clearEditText();
        m_ui->baudRateBox->lineEdit()->setValidator(m_intValidator);
    }
}

void SettingsDialog::checkCustomDevicePathPolicy(int idx)
{
    const bool isCustom = !m_ui->serialPortInfoListBox->itemData(idx).isValid();
    m_ui->serialPortInfoListBox->setEditable(isCustom);
    if (isCustom)
        m_ui->serialPortInfoListBox->clearEditText();
}

void SettingsDialog::fillPortsParameters()
{
    m_ui->baudRateBox->clear();
    for (int rate : {9600, 19200, 38400, 115200, 230400, 460800, 921600})
        m_ui->baudRateBox->addItem(QString::number(rate), rate);
    m_ui->baudRateBox->addItem(tr("Custom"));

    m_ui->dataBitsBox->clear();
    m_ui->dataBitsBox->addItem(QStringLiteral("5"), QSerialPort::Data5);
    m_ui->dataBitsBox->addItem(QStringLiteral("6"), QSerialPort::Data6);
    m_ui->dataBitsBox->addItem(QStringLiteral("7"), QSerialPort::Data7);
    m_ui->dataBitsBox->addItem(QStringLiteral("8"), QSerialPort::Data8);
    // Index 3 is 8 data bits; the other boxes keep their first entry as the default.
    m_ui->dataBitsBox->setCurrentIndex(3);

    m_ui->parityBox->clear();
    m_ui->parityBox->addItem(tr("None"), QSerialPort::NoParity);
    m_ui->parityBox->addItem(tr("Even"), QSerialPort::EvenParity);
    m_ui->parityBox->addItem(tr("Odd"), QSerialPort::OddParity);
    m_ui->parityBox->addItem(tr("Mark"), QSerialPort::MarkParity);
    m_ui->parityBox->addItem(tr("Space"), QSerialPort::SpaceParity);

    m_ui->stopBitsBox->clear();
    m_ui->stopBitsBox->addItem(QStringLiteral("1"), QSerialPort::OneStop);
    m_ui->stopBitsBox->addItem(QStringLiteral("1.5"), QSerialPort::OneAndHalfStop);
    m_ui->stopBitsBox->addItem(QStringLiteral("2"), QSerialPort::TwoStop);

    m_ui->flowControlBox->clear();
    m_ui->flowControlBox->addItem(tr("None"), QSerialPort::NoFlowControl);
    m_ui->flowControlBox->addItem(tr("RTS/CTS"), QSerialPort::HardwareControl);
    m_ui->flowControlBox->addItem(tr("XON/XOFF"), QSerialPort::SoftwareControl);
}

void SettingsDialog::fillPortsInfo()
{
    m_ui->serialPortInfoListBox->clear();
    for (const SerialPortDescription& p : SerialPorts::available()) {
        const QStringList list{p.portName,
                               orNotAvailable(p.description),
                               orNotAvailable(p.manufacturer),
                               orNotAvailable(p.serialNumber),
                               p.systemLocation,
                               identifier(p.vendorIdentifier),
                               identifier(p.productIdentifier)};
        m_ui->serialPortInfoListBox->addItem(list.first(), list);
    }
    // Custom is always the last port entry, after every port found.
    m_ui->serialPortInfoListBox->addItem(tr("Custom"));
}

void SettingsDialog::fillAudioDevices()
{
    m_ui->inputAudioDeviceBox->clear();
    // The device list is refreshed before the back end is read, so the count reflects devices
    // present now.
    Probe::refreshDevices();
    AudioBackend& audio = AudioSystem::backend();
    const int count = audio.deviceCount();
    for (int i = 0; i < count; ++i) {
        const auto info = audio.deviceInfo(i);
        // One entry is added per back-end index, even one with no info, so the combo index stays
        // equal to the back-end device index stored in audioDeviceIndex.
        m_ui->inputAudioDeviceBox->addItem(info ? info->name : QString());
    }
}

void SettingsDialog::updateSettings()
{
    m_currentSettings.name = m_ui->serialPortInfoListBox->currentText();
    m_currentSettings.portIndex = m_ui->serialPortInfoListBox->currentIndex();

    if (!m_ui->baudRateBox->currentData().isValid()) {
        // A Custom rate is read from the typed text; text that is not a number gives 0, and
        // "250000" gives 250000.
        m_currentSettings.baudRate = m_ui->baudRateBox->currentText().toInt();
    } else {
        m_currentSettings.baudRate = m_ui->baudRateBox->currentData().toInt();
    }
    m_currentSettings.stringBaudRate = QString::number(m_currentSettings.baudRate);
    m_currentSettings.baudRateIndex = m_ui->baudRateBox->currentIndex();

    m_currentSettings.dataBits =
        static_cast<QSerialPort::DataBits>(m_ui->dataBitsBox->currentData().toInt());
    m_currentSettings.stringDataBits = m_ui->dataBitsBox->currentText();
    m_currentSettings.dataBitsIndex = m_ui->dataBitsBox->currentIndex();

    m_currentSettings.parity = static_cast<QSerialPort::Parity>(m_ui->parityBox->currentData().toInt());
    m_currentSettings.stringParity = m_ui->parityBox->currentText();
    m_currentSettings.parityIndex = m_ui->parityBox->currentIndex();

    m_currentSettings.stopBits =
        static_cast<QSerialPort::StopBits>(m_ui->stopBitsBox->currentData().toInt());
    m_currentSettings.stringStopBits = m_ui->stopBitsBox->currentText();
    m_currentSettings.stopBitsIndex = m_ui->stopBitsBox->currentIndex();

    m_currentSettings.flowControl =
        static_cast<QSerialPort::FlowControl>(m_ui->flowControlBox->currentData().toInt());
    m_currentSettings.stringFlowControl = m_ui->flowControlBox->currentText();
    m_currentSettings.flowControlIndex = m_ui->flowControlBox->currentIndex();

    m_currentSettings.localEchoEnabled = m_ui->localEchoCheckBox->isChecked();
    // The index is stored rather than a name, and it is meaningful only against the back end's
    // current device list.
    m_currentSettings.audioDeviceIndex = m_ui->inputAudioDeviceBox->currentIndex();
}
