// The registry read from its text file, and the stand-in platform's device list.

#include "platform/registry/registry.h"
#include "platform/serial/serialports.h"
#include "platform/registry/standindevices.h"

#include <QTemporaryDir>
#include <QtTest>

class TestRegistry : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void enumSubKey_data();
    void enumSubKey();
    void values();
    void comPortMapsToDevicePath();
    void unreadableFileFailsEnumeration();
    void deviceListRoundTrip();

private:
    QTemporaryDir m_dir;
};

void TestRegistry::initTestCase()
{
    qputenv("PELORIAN_PLATFORM_DIR", QFile::encodeName(m_dir.path()));
    QFile file(Registry::filePath());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("Windows Registry Editor Version 5.00\n\n"
               "[HKEY_LOCAL_MACHINE\\SYSTEM\\Enum\\BTHENUM\\Dev_A\\inst1]\n"
               "\"FriendlyName\"=\"Probe \\\"A\\\"\"\n"
               "\"HardwareID\"=\"BTHENUM\\\\Dev_A\"\n"
               "[HKEY_LOCAL_MACHINE\\SYSTEM\\Enum\\BTHENUM\\Svc_VID&1\\x]\n"
               "[HKEY_LOCAL_MACHINE\\SYSTEM\\Enum\\BTHENUM\\Dev_A\\inst2]\n"
               "[HKEY_LOCAL_MACHINE\\HARDWARE\\DEVICEMAP\\SERIALCOMM]\n"
               "\"/dev/pts/9\"=\"COM7\"\n");
}

void TestRegistry::enumSubKey_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("name");
    QTest::newRow("first") << "SYSTEM\\Enum\\BTHENUM" << 0 << 1 << "Dev_A";
    QTest::newRow("second_in_order_of_appearance") << "SYSTEM\\Enum\\BTHENUM\\" << 1 << 1 << "Svc_VID&1";
    QTest::newRow("past_the_end") << "SYSTEM\\Enum\\BTHENUM" << 2 << -1 << "";
    QTest::newRow("instances_merged") << "SYSTEM\\Enum\\BTHENUM\\Dev_A" << 1 << 1 << "inst2";
    QTest::newRow("leaf") << "SYSTEM\\Enum\\BTHENUM\\Dev_A\\inst1" << 0 << -1 << "";
    QTest::newRow("missing_key") << "SYSTEM\\Nothing" << 0 << 0 << "";
    QTest::newRow("root_prefix") << "HKEY_LOCAL_MACHINE\\SYSTEM\\Enum" << 0 << 1 << "BTHENUM";
}

void TestRegistry::enumSubKey()
{
    QFETCH(QString, key);
    QFETCH(int, index);
    QFETCH(int, result);
    QFETCH(QString, name);
    QString found;
    QCOMPARE(Registry::enumSubKey(key, index, &found), result);
    QCOMPARE(found, name);
}

void TestRegistry::values()
{
    const QString key = QStringLiteral("SYSTEM\\Enum\\BTHENUM\\Dev_A\\inst1");
    QCOMPARE(*Registry::readString(key, QStringLiteral("FriendlyName")), QStringLiteral("Probe \"A\""));
    QCOMPARE(*Registry::readString(key, QStringLiteral("HardwareID")), QStringLiteral("BTHENUM\\Dev_A"));
    QVERIFY(!Registry::readString(key, QStringLiteral("PortName")));
    QVERIFY(Registry::keyExists(QStringLiteral("SYSTEM\\Enum")));
    QVERIFY(!Registry::keyExists(QStringLiteral("SYSTEM\\En")));
}

void TestRegistry::comPortMapsToDevicePath()
{
    QCOMPARE(Registry::devicePathForPort(QStringLiteral("com7")), QStringLiteral("/dev/pts/9"));
    QCOMPARE(SerialPorts::devicePath(QStringLiteral("COM7")), QStringLiteral("/dev/pts/9"));
    QCOMPARE(SerialPorts::devicePath(QStringLiteral("COM8")), QStringLiteral("COM8"));
}

void TestRegistry::unreadableFileFailsEnumeration()
{
    qputenv("PELORIAN_REGISTRY_INI", QFile::encodeName(m_dir.filePath(QStringLiteral("missing.ini"))));
    QString name = QStringLiteral("unchanged");
    QCOMPARE(Registry::enumSubKey(QStringLiteral("SYSTEM"), 0, &name), -2);
    QCOMPARE(name, QStringLiteral("unchanged"));
    qunsetenv("PELORIAN_REGISTRY_INI");
}

void TestRegistry::deviceListRoundTrip()
{
    StandInDevices devices;
    devices.usbDevices.append({0x04D8, 0xE615});
    devices.serialPorts.append({"/dev/pts/3", "Pelorian USB Serial", "NOLU", "S1", "/dev/pts/3", 0x04D8, 0xE615});
    devices.audioInputName = QStringLiteral("Line In (Pelorian Probe)");
    devices.audioSampleRate = 32000;
    QVERIFY(devices.save());
    const StandInDevices read = StandInDevices::load();
    QCOMPARE(read.usbDevices.size(), 1);
    QCOMPARE(read.usbDevices[0].productId, quint16(0xE615));
    QCOMPARE(read.serialPorts[0].description, QStringLiteral("Pelorian USB Serial"));
    QCOMPARE(read.audioInputName, devices.audioInputName);
    bool listed = false;
    for (const SerialPortDescription& p : SerialPorts::available())
        listed = listed || (p.portName == QLatin1String("/dev/pts/3") && p.vendorIdentifier == 0x04D8);
    QVERIFY(listed);
}

QTEST_MAIN(TestRegistry)
#include "tst_registry.moc"
