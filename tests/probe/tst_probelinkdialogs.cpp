// The connection panel, the serial settings dialog, the connection-mode dialog and the registry
// scan of paired Bluetooth devices, driven offscreen.

#include "platform/registry/standindevices.h"
#include "probe/bluetoothdevices.h"
#include "probe/modeselectdialog.h"
#include "probe/probelink.h"
#include "probe/settingsdialog.h"
#include "tests/support/scriptedprompter.h"

#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

namespace {

// Start of every registry section header the helpers write: a bracketed key path under the
// Bluetooth enumerator. Each header built from it is closed with "]" and a newline.
const char* const kRoot = "[HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Enum\\BTHENUM\\";
const char* const kService = "{00001101-0000-1000-8000-00805f9b34fb}_VID&0001005d_PID&223b";

// Writes two section headers for one device: its device key, then its instance subkey. Value lines
// follow the second header, so they belong to the instance key. A null name or hardware ID leaves
// that value line out entirely, which is how the rows model incomplete entries; an empty but
// non-null string would still write the line. For example, address "00AA" gives "...Dev_00AA]" and
// "...Dev_00AA\8&1&0&BluetoothDevice_00AA]".
QString deviceKeys(const QString& address, const QString& name, const QString& hardwareId)
{
    QString text = QString::fromLatin1(kRoot) + "Dev_" + address + "]\n";
    text += QString::fromLatin1(kRoot) + "Dev_" + address + "\\8&1&0&BluetoothDevice_" + address + "]\n";
    if (!name.isNull())
        text += "\"FriendlyName\"=\"" + name + "\"\n";
    if (!hardwareId.isNull())
        text += "\"HardwareID\"=\"" + hardwareId + "\"\n";
    return text;
}

// Writes one service key whose Device Parameters subkey holds PortName. The address sits in the
// instance name just before "_C00000000", which is what lets a lookup tie the port to a device.
// The port text is written verbatim, so rows can pass malformed names such as "LPT1" or "com12x".
QString serviceKey(const QString& service, const QString& address, const QString& port)
{
    return QString::fromLatin1(kRoot) + service + "\\8&2&0&" + address + "_C00000000\\Device Parameters]\n"
           + "\"PortName\"=\"" + port + "\"\n";
}

template <typename T>
T* child(QObject* parent, const char* name)
{
    // Looks a widget up by its object name; a name that is not present gives null.
    return parent->findChild<T*>(QLatin1String(name));
}

}  // namespace

class TestProbeLinkDialogs : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void pairedDevices_data();
    void pairedDevices();
    void comPortLookup_data();
    void comPortLookup();
    void hundredPairedDevicesListFast();
    void settingsDefaultsOnApply();
    void settingsCustomEntries();
    void panelIndicatorsAndButtons();
    void modeDialogBluetoothConnect();
    void modeDialogWithoutPairedDevices();
    void modeDialogUsbPageAndCancel();

private:
    void writeRegistry(const QString& text);
    QTemporaryDir m_dir;
};

void TestProbeLinkDialogs::initTestCase()
{
    // Set once, before any test builds a dialog or reads the registry, so every later lookup
    // resolves into the temporary directory.
    qputenv("PELORIAN_PLATFORM_DIR", QFile::encodeName(m_dir.path()));
}

void TestProbeLinkDialogs::init()
{
    QFile::remove(StandInDevices::filePath());
    writeRegistry(QString());
}

void TestProbeLinkDialogs::writeRegistry(const QString& text)
{
    // Truncates and rewrites the file on every call. A failed open records the failure and returns
    // from this helper only.
    QFile file(m_dir.filePath(QStringLiteral("registry.ini")));
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text.toUtf8());
}

void TestProbeLinkDialogs::pairedDevices_data()
{
    QTest::addColumn<QString>("registry");
    QTest::addColumn<QStringList>("names");
    // A valid device that rows append after a faulty one. An expected list of just "Probe A" shows
    // that the faulty entry is skipped while the walk carries on to the next device.
    const QString ok = deviceKeys("001A7DDA7113", "Probe A", "BTHENUM\\\\Dev_001A7DDA7113");
    QTest::newRow("one") << ok << QStringList{"Probe A"};
    QTest::newRow("missing_name") << deviceKeys("00AA", QString(), "BTHENUM\\\\Dev_00AA") + ok << QStringList{"Probe A"};
    QTest::newRow("missing_hardware_id") << deviceKeys("00AA", "Probe B", QString()) + ok << QStringList{"Probe A"};
    QTest::newRow("hardware_id_without_dev") << deviceKeys("00AA", "Probe B", "BTHENUM\\\\XYZ") + ok
                                             << QStringList{"Probe A"};
    // A 50-character name is left out of the list; the rows show only that 50 is over the limit.
    QTest::newRow("name_too_long") << deviceKeys("00AA", QString(50, 'n'), "BTHENUM\\\\Dev_00AA") + ok
                                   << QStringList{"Probe A"};
    // A device key with no instance subkey, followed by a good device, yields an empty list: the
    // walk stops at the broken entry instead of skipping it.
    QTest::newRow("device_without_instance_ends_walk")
        << QString::fromLatin1(kRoot) + "Dev_00AA]\n" + ok << QStringList{};
    QTest::newRow("no_registry_file") << QString() << QStringList{};
}

void TestProbeLinkDialogs::pairedDevices()
{
    QFETCH(QString, registry);
    QFETCH(QStringList, names);
    writeRegistry(registry);
    QStringList listed;
    // Collects names only, in listing order, so the comparison checks both the filtering and the
    // order.
    for (const BluetoothDeviceInfo& d : listPairedBluetoothDevices(QString()))
        listed << d.name;
    QCOMPARE(listed, names);
}

void TestProbeLinkDialogs::comPortLookup_data()
{
    QTest::addColumn<QString>("registry");
    QTest::addColumn<QString>("address");
    QTest::addColumn<int>("port");
    const QString dev = deviceKeys("001A7DDA7113", "Probe A", "BTHENUM\\\\Dev_001A7DDA7113");
    // The colon-separated, lower-case address still matches the bare upper-case address in the
    // key, and "COM7" gives 7. In the next rows, "com12x" gives 12, so the prefix is matched
    // regardless of case and trailing characters are dropped. A first service without a COM name
    // is passed over, and no service at all gives 0.
    QTest::newRow("colons_and_case") << dev + serviceKey(kService, "001A7DDA7113", "COM7") << "00:1a:7d:da:71:13" << 7;
    QTest::newRow("lower_case_com") << dev + serviceKey(kService, "001A7DDA7113", "com12x") << "001A7DDA7113" << 12;
    QTest::newRow("first_without_com_skipped")
        << dev + serviceKey("{A}_VID&1", "001A7DDA7113", "LPT1") + serviceKey("{B}_VID&2", "001A7DDA7113", "COM9")
        << "001A7DDA7113" << 9;
    QTest::newRow("no_service") << dev << "001A7DDA7113" << 0;
}

void TestProbeLinkDialogs::comPortLookup()
{
    QFETCH(QString, registry);
    QFETCH(QString, address);
    QFETCH(int, port);
    writeRegistry(registry);
    QCOMPARE(findBluetoothComPort(address), port);
}

// With 100 devices, each with one service key, the 3-second bound catches a port lookup whose cost
// multiplies with the number of devices.
void TestProbeLinkDialogs::hundredPairedDevicesListFast()
{
    // Each device's port is looked up by walking every key again: the file is parsed once for all.
    QString registry;
    for (int n = 1; n <= 100; ++n) {
        // Pads n to four digits, for example n = 42 gives "001A7DDA0042", so every address is
        // distinct and has the same length; device n gets port COMn.
        const QString address = QStringLiteral("001A7DDA%1").arg(n, 4, 10, QLatin1Char('0'));
        registry += deviceKeys(address, QStringLiteral("Probe %1").arg(n), "BTHENUM\\\\Dev_" + address)
                    + serviceKey(kService, address, QStringLiteral("COM%1").arg(n));
    }
    writeRegistry(registry);
    QElapsedTimer clock;
    clock.start();
    const QList<BluetoothDeviceInfo> devices = listPairedBluetoothDevices(QString());
    QVERIFY2(clock.elapsed() < 3000, qPrintable(QString::number(clock.elapsed()) + " ms"));
    QCOMPARE(devices.size(), 100);
    // Checking both ends confirms the list follows file order and that each device gets its own
    // port rather than a neighbour's.
    QCOMPARE(devices.first().comPort, 1);
    QCOMPARE(devices.last().name, QStringLiteral("Probe 100"));
    QCOMPARE(devices.last().comPort, 100);
}

void TestProbeLinkDialogs::settingsDefaultsOnApply()
{
    StandInDevices devices;
    // Only the port name, the system location and a vendor ID are set. It is saved before the
    // dialog is built, so the dialog's port list includes it.
    devices.serialPorts.append({"/dev/ttyTEST0", QString(), QString(), QString(), "/dev/ttyTEST0", 0x04D8, 0});
    QVERIFY(devices.save());
    SettingsDialog dialog;
    auto* ports = child<QComboBox>(&dialog, "serialPortInfoListBox");
    const int ours = ports->findText(QStringLiteral("/dev/ttyTEST0"));
    QVERIFY(ours >= 0);
    const QStringList data = ports->itemData(ours).toStringList();
    // Element 0 of the item data is skipped. The empty description, manufacturer and serial fields
    // show "N/A", the location shows the path, vendor ID 0x04D8 shows as lower-case hex "4d8", and
    // product ID 0 shows "N/A", so zero counts as absent.
    QCOMPARE(data.mid(1), (QStringList{"N/A", "N/A", "N/A", "/dev/ttyTEST0", "4d8", "N/A"}));
    QSignalSpy changed(&dialog, &SettingsDialog::settingsChanged);
    // Settings are read only after Apply, which emits settingsChanged exactly once.
    child<QPushButton>(&dialog, "applyButton")->click();
    QCOMPARE(changed.count(), 1);
    const SettingsDialog::Settings s = dialog.settings();
    QCOMPARE(s.portIndex, 0);
    QCOMPARE(s.name, ports->itemText(0));
    QCOMPARE(s.baudRate, 9600);
    QCOMPARE(s.dataBits, QSerialPort::Data8);
    QCOMPARE(s.stringDataBits, QStringLiteral("8"));
    QCOMPARE(s.parity, QSerialPort::NoParity);
    QCOMPARE(s.stopBits, QSerialPort::OneStop);
    QCOMPARE(s.flowControl, QSerialPort::NoFlowControl);
    QVERIFY(s.localEchoEnabled);
}

void TestProbeLinkDialogs::settingsCustomEntries()
{
    SettingsDialog dialog;
    auto* baud = child<QComboBox>(&dialog, "baudRateBox");
    // A listed rate is taken from the item text: 230400 becomes the integer baud rate.
    baud->setCurrentIndex(baud->findText(QStringLiteral("230400")));
    child<QPushButton>(&dialog, "applyButton")->click();
    QCOMPARE(dialog.settings().baudRate, 230400);

    // Choosing "Custom" makes the box editable. Text typed into it is taken on Apply without
    // pressing Enter, and fills both the integer and string baud rates.
    baud->setCurrentIndex(baud->findText(QStringLiteral("Custom")));
    QVERIFY(baud->isEditable());
    QTest::keyClicks(baud->lineEdit(), QStringLiteral("250000"));
    child<QPushButton>(&dialog, "applyButton")->click();
    QCOMPARE(dialog.settings().baudRate, 250000);
    QCOMPARE(dialog.settings().stringBaudRate, QStringLiteral("250000"));

    auto* ports = child<QComboBox>(&dialog, "serialPortInfoListBox");
    // The last port entry is the editable custom one; with no real port behind it, all six info
    // labels end in ": N/A".
    ports->setCurrentIndex(ports->count() - 1);
    QVERIFY(ports->isEditable());
    for (const char* label : {"descriptionLabel", "manufacturerLabel", "serialNumberLabel", "locationLabel",
                              "vidLabel", "pidLabel"})
        QVERIFY(child<QLabel>(&dialog, label)->text().endsWith(QStringLiteral(": N/A")));
}

void TestProbeLinkDialogs::panelIndicatorsAndButtons()
{
    Probelink panel;
    // Both flags must be true for the USB link to count as connected. With only the first set, the
    // stream label reads "Stream", the comms label reads "NC", and isUSBConnected is false.
    panel.USBconnected(true, false);
    QCOMPARE(child<QLabel>(&panel, "labUSB_strm")->text(), QStringLiteral("Stream"));
    QCOMPARE(child<QLabel>(&panel, "labUSB_coms")->text(), QStringLiteral("NC"));
    QVERIFY(!panel.isUSBConnected());
    panel.USBconnected(true, true);
    QVERIFY(panel.isUSBConnected());

    QSignalSpy mode(&panel, &Probelink::changeMode);
    QSignalSpy autoConnect(&panel, &Probelink::connectUSBAuto);
    // One click of the USB button emits changeMode and connectUSBAuto once each and disables the
    // Bluetooth settings. Manual enables the manual options; Auto emits connectUSBAuto again and
    // disables them. The button is then clicked again before the Bluetooth part, and nothing is
    // counted from that click.
    child<QToolButton>(&panel, "btnUSB")->click();
    QCOMPARE(mode.count(), 1);
    QCOMPARE(autoConnect.count(), 1);
    QVERIFY(!child<QWidget>(&panel, "widget_settingsBT")->isEnabled());
    child<QRadioButton>(&panel, "btnUSB_Man")->click();
    QVERIFY(child<QWidget>(&panel, "widget_settingsUSB_ManOpts")->isEnabled());
    child<QRadioButton>(&panel, "btnUSB_Auto")->click();
    QCOMPARE(autoConnect.count(), 2);
    QVERIFY(!child<QWidget>(&panel, "widget_settingsUSB_ManOpts")->isEnabled());
    child<QToolButton>(&panel, "btnUSB")->click();

    QSignalSpy close(&panel, &Probelink::closeLink);
    QSignalSpy bt(&panel, &Probelink::connectBT);
    // The Bluetooth button toggles: the first click emits connectBT and disables the USB settings,
    // and the second emits closeLink and enables them again.
    child<QToolButton>(&panel, "btnBT")->click();
    QCOMPARE(bt.count(), 1);
    QVERIFY(!child<QWidget>(&panel, "widget_settingsUSB")->isEnabled());
    child<QToolButton>(&panel, "btnBT")->click();
    QCOMPARE(close.count(), 1);
    QVERIFY(child<QWidget>(&panel, "widget_settingsUSB")->isEnabled());

    panel.BTconnected(true);
    QCOMPARE(child<QLabel>(&panel, "labBT_conn")->text(), QStringLiteral("Connected"));
    QVERIFY(panel.isBTConnected());
}

void TestProbeLinkDialogs::modeDialogBluetoothConnect()
{
    // One paired device with its COM7 service, so the Bluetooth page lists exactly that probe.
    writeRegistry(deviceKeys("001A7DDA7113", "Probe A", "BTHENUM\\\\Dev_001A7DDA7113")
                  + serviceKey(kService, "001A7DDA7113", "COM7"));
    ModeSelectDialog dialog;
    // The dialog must be shown, because isVisible on a child is false while its window is hidden,
    // and the busy-label checks rely on it.
    dialog.show();
    QSignalSpy btMode(&dialog, &ModeSelectDialog::BTmodeSelected);
    QSignalSpy port(&dialog, &ModeSelectDialog::BTconnectToPort);
    child<QPushButton>(&dialog, "btnBTMode")->click();
    QCOMPARE(btMode.count(), 1);
    QCOMPARE(child<QComboBox>(&dialog, "comboBox_BTport")->itemText(0), QStringLiteral("Probe A"));
    QVERIFY(!child<QLabel>(&dialog, "label_BTBusy")->isVisible());
    // Connect emits BTconnectToPort with settings built from the registry: port COM7, baud 460800
    // and audio device -1. Afterwards the busy label shows and Connect stays disabled until reset
    // and a fresh Bluetooth selection enable it again.
    child<QPushButton>(&dialog, "btn_BTconnect")->click();
    QCOMPARE(port.count(), 1);
    const auto s = port.first().first().value<SettingsDialog::Settings>();
    QCOMPARE(s.name, QStringLiteral("COM7"));
    QCOMPARE(s.baudRate, 460800);
    QCOMPARE(s.audioDeviceIndex, -1);
    QVERIFY(child<QLabel>(&dialog, "label_BTBusy")->isVisible());
    QVERIFY(!child<QPushButton>(&dialog, "btn_BTconnect")->isEnabled());
    dialog.reset();
    child<QPushButton>(&dialog, "btnBTMode")->click();
    QVERIFY(child<QPushButton>(&dialog, "btn_BTconnect")->isEnabled());
    QVERIFY(!child<QLabel>(&dialog, "label_BTBusy")->isVisible());
}

void TestProbeLinkDialogs::modeDialogWithoutPairedDevices()
{
    ScriptedPrompter prompter;
    // The scripted prompter records each prompt as "title|text" instead of showing a box. With no
    // paired devices, BTmodeSelected is still emitted, then the error is reported and the dialog
    // hides.
    ModeSelectDialog dialog(nullptr, prompter);
    dialog.show();
    QSignalSpy btMode(&dialog, &ModeSelectDialog::BTmodeSelected);
    child<QPushButton>(&dialog, "btnBTMode")->click();
    QCOMPARE(btMode.count(), 1);
    QCOMPARE(prompter.asked(),
             QStringList{"Error|There are no paired Bluetooth devices, please pair first."});
    QVERIFY(!dialog.isVisible());
}

void TestProbeLinkDialogs::modeDialogUsbPageAndCancel()
{
    ModeSelectDialog dialog;
    dialog.show();
    QSignalSpy usb(&dialog, &ModeSelectDialog::USBmodeSelected);
    // USB mode replaces the initial page with the USB info page. Cancel marks the dialog cancelled
    // and hides it, and reset clears the flag.
    child<QPushButton>(&dialog, "btnUSBMode")->click();
    QCOMPARE(usb.count(), 1);
    QVERIFY(child<QWidget>(&dialog, "widget_USBinfo")->isVisible());
    QVERIFY(!child<QWidget>(&dialog, "widget_init")->isVisible());
    child<QPushButton>(&dialog, "btnCancelUSB")->click();
    QVERIFY(dialog.isCancelled());
    QVERIFY(!dialog.isVisible());
    dialog.reset();
    QVERIFY(!dialog.isCancelled());
}

QTEST_MAIN(TestProbeLinkDialogs)
#include "tst_probelinkdialogs.moc"
