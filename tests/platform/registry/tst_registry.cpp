// The registry read from its text file, and the stand-in platform's device list and folder: only a
// folder of the user's own is read, and what its files ask for is bounded.

#include "platform/registry/registry.h"
#include "platform/serial/serialports.h"
#include "platform/registry/standindevices.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

// Tests the registry reader and the StandInDevices list against files in temporary folders,
// steered only through environment variables. initTestCase points the platform folder at m_dir and
// the runtime folder at m_runtime, then writes the fixture registry at Registry::filePath().
// Several tests point PELORIAN_REGISTRY_INI at another file, or PELORIAN_PLATFORM_DIR at another
// folder, and set it back at their end so later tests read the fixture again. Because the
// environment and the files in m_dir are shared by the whole run, test order matters:
// deviceListRoundTrip leaves a devices.ini that later tests truncate or remove.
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
    void rewriteOfTheSameSizeIsSeen();
    void hugeArraySizesAnswerFast();
    void oversizedFilesAreNotRead();
    void untrustedFolderIsNotRead_data();
    void untrustedFolderIsNotRead();
    void defaultFolderIsTheUsersOwn();

private:
    QTemporaryDir m_dir;
    QTemporaryDir m_runtime;  // the session's runtime folder (mode 0700, as the session makes it)
};

void TestRegistry::initTestCase()
{
    QVERIFY(m_runtime.isValid());
    // Set before any path is resolved, so defaultFolderIsTheUsersOwn can expect the default folder
    // to sit inside m_runtime.
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime.path()));
    qputenv("PELORIAN_PLATFORM_DIR", QFile::encodeName(m_dir.path()));
    // Resolved only after both variables are set, so the fixture lands inside m_dir. Dev_A is
    // split over two sections with Svc_VID&1 between them, which enumSubKey_data relies on. The
    // escaped quotes in FriendlyName are checked by values().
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

// Result codes as the rows expect them: 1 when a subkey is found, -1 when the key exists but has
// no subkey at that index, and 0 when the key is absent. A trailing backslash and a leading
// HKEY_LOCAL_MACHINE are both accepted. Under BTHENUM the subkeys come in order of first
// appearance: Dev_A, then Svc_VID&1. The second Dev_A section is merged rather than listed again,
// so index 2 is past the end.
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
    // Starts empty, so rows that find nothing also check that the out-parameter was left
    // untouched.
    QString found;
    QCOMPARE(Registry::enumSubKey(key, index, &found), result);
    QCOMPARE(found, name);
}

void TestRegistry::values()
{
    const QString key = QStringLiteral("SYSTEM\\Enum\\BTHENUM\\Dev_A\\inst1");
    // The escaped quotes and the doubled backslash in the file come back unescaped.
    QCOMPARE(*Registry::readString(key, QStringLiteral("FriendlyName")), QStringLiteral("Probe \"A\""));
    QCOMPARE(*Registry::readString(key, QStringLiteral("HardwareID")), QStringLiteral("BTHENUM\\Dev_A"));
    // A value absent from an existing key gives an empty result rather than an empty string.
    QVERIFY(!Registry::readString(key, QStringLiteral("PortName")));
    QVERIFY(Registry::keyExists(QStringLiteral("SYSTEM\\Enum")));
    // Matching is by whole path component: "SYSTEM\\En" is a prefix of "SYSTEM\\Enum" but not a
    // key.
    QVERIFY(!Registry::keyExists(QStringLiteral("SYSTEM\\En")));
}

void TestRegistry::comPortMapsToDevicePath()
{
    // The lookup ignores case in the port name. SerialPorts::devicePath returns an unmapped name
    // such as COM8 unchanged.
    QCOMPARE(Registry::devicePathForPort(QStringLiteral("com7")), QStringLiteral("/dev/pts/9"));
    QCOMPARE(SerialPorts::devicePath(QStringLiteral("COM7")), QStringLiteral("/dev/pts/9"));
    QCOMPARE(SerialPorts::devicePath(QStringLiteral("COM8")), QStringLiteral("COM8"));
}

void TestRegistry::unreadableFileFailsEnumeration()
{
    // -2 is the answer for a registry file that cannot be read. It differs from 0 (missing key),
    // and it leaves the out-parameter as it was.
    qputenv("PELORIAN_REGISTRY_INI", QFile::encodeName(m_dir.filePath(QStringLiteral("missing.ini"))));
    QString name = QStringLiteral("unchanged");
    QCOMPARE(Registry::enumSubKey(QStringLiteral("SYSTEM"), 0, &name), -2);
    QCOMPARE(name, QStringLiteral("unchanged"));
    qunsetenv("PELORIAN_REGISTRY_INI");
}

void TestRegistry::deviceListRoundTrip()
{
    // save() writes into the folder named by PELORIAN_PLATFORM_DIR, here m_dir. The saved file
    // stays there for later tests.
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
    // Checks that SerialPorts::available() includes the serial ports listed in the saved file,
    // with their vendor id.
    for (const SerialPortDescription& p : SerialPorts::available())
        listed = listed || (p.portName == QLatin1String("/dev/pts/3") && p.vendorIdentifier == 0x04D8);
    QVERIFY(listed);
}

void TestRegistry::rewriteOfTheSameSizeIsSeen()
{
    // Two writes within one tick of the file system's clock keep size and time alike.
    const QString path = m_dir.filePath(QStringLiteral("rewritten.ini"));
    qputenv("PELORIAN_REGISTRY_INI", QFile::encodeName(path));
    // COM7 and COM8 have the same length, so every rewrite keeps the file's size. Each lookup must
    // still see the current contents, so a cache keyed on size and modification time alone would
    // fail the second pass.
    for (const char* port : {"COM7", "COM8", "COM7"}) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QByteArray("[HKEY_LOCAL_MACHINE\\HARDWARE\\DEVICEMAP\\SERIALCOMM]\n\"/dev/pts/9\"=\"") + port + "\"\n");
        file.close();
        QCOMPARE(Registry::devicePathForPort(QString::fromLatin1(port)), QStringLiteral("/dev/pts/9"));
    }
    qunsetenv("PELORIAN_REGISTRY_INI");
}

void TestRegistry::hugeArraySizesAnswerFast()
{
    QFile file(StandInDevices::filePath());
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Both array sizes are INT_MAX while only entry 1 has values. load() must cut each list to
    // kMaxListed instead of walking two billion indices, which the two-second bound checks. Entry
    // 1 keeps its values.
    file.write("[usb]\n1\\vendor=4d8\n1\\product=e615\nsize=2147483647\n"
               "[serial]\n1\\name=/dev/pts/3\nsize=2147483647\n"
               "[audio]\ninput=Line In\n");
    file.close();
    QElapsedTimer clock;
    clock.start();
    const StandInDevices devices = StandInDevices::load();
    QVERIFY2(clock.elapsed() < 2000, qPrintable(QString::number(clock.elapsed()) + " ms"));
    QCOMPARE(devices.usbDevices.size(), StandInDevices::kMaxListed);
    QCOMPARE(devices.usbDevices[0].productId, quint16(0xE615));
    QCOMPARE(devices.serialPorts.size(), StandInDevices::kMaxListed);
    QCOMPARE(devices.audioInputName, QStringLiteral("Line In"));
    // Removed so later tests start without a devices.ini in m_dir.
    QFile::remove(StandInDevices::filePath());
}

void TestRegistry::oversizedFilesAreNotRead()
{
    const QString devicesPath = StandInDevices::filePath();
    QFile devices(devicesPath);
    QVERIFY(devices.open(QIODevice::WriteOnly | QIODevice::Truncate));
    devices.write("[audio]\ninput=Line In\n");
    // The header plus kMaxFileBytes of padding puts the file just over the limit. load() warns and
    // returns an empty list, so even the valid audio line is not read.
    devices.write(QByteArray(int(StandInDevices::kMaxFileBytes), '#'));
    devices.close();
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("devices.ini not read: larger than"));
    QVERIFY(StandInDevices::load().audioInputName.isEmpty());
    QFile::remove(devicesPath);

    const QString registryPath = m_dir.filePath(QStringLiteral("huge.ini"));
    QFile registry(registryPath);
    QVERIFY(registry.open(QIODevice::WriteOnly));
    registry.write("[HKEY_LOCAL_MACHINE\\SYSTEM]\n");
    // The test relies on 5 MiB being over the registry reader's limit. The enumSubKey call below
    // also checks that a null out-parameter is accepted.
    registry.write(QByteArray(5 * 1024 * 1024, '#'));
    registry.close();
    qputenv("PELORIAN_REGISTRY_INI", QFile::encodeName(registryPath));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("huge.ini not read: larger than"));
    QCOMPARE(Registry::enumSubKey(QStringLiteral("SYSTEM"), 0, nullptr), -2);
    qunsetenv("PELORIAN_REGISTRY_INI");
    QFile::remove(registryPath);
}

// refusal is a regular expression fragment, hence the escaped parentheses. Write access by group
// or others is refused, including the sticky mode 1777. Read access for others (0755) is accepted.
void TestRegistry::untrustedFolderIsNotRead_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("otherOwner");
    QTest::addColumn<QString>("refusal");  // empty: trusted
    QTest::newRow("owner_only_0700") << 0700 << false << "";
    QTest::newRow("others_read_0755") << 0755 << false << "";
    QTest::newRow("group_writable_0770") << 0770 << false << "others may write to it \\(mode 0770\\)";
    QTest::newRow("world_writable_0777") << 0777 << false << "others may write to it";
    QTest::newRow("sticky_like_tmp_1777") << 01777 << false << "others may write to it \\(mode 1777\\)";
    QTest::newRow("another_users_0700") << 0700 << true << "belongs to another user";
}

// Each row builds a folder holding a devices.ini and a registry.ini, then gives it the row's mode
// and, if asked, another owner. When the folder is refused, load, the registry lookup and save
// must all behave as if it held nothing, and a warning naming the reason is expected.
void TestRegistry::untrustedFolderIsNotRead()
{
    QFETCH(int, mode);
    QFETCH(bool, otherOwner);
    QFETCH(QString, refusal);
    // Someone else made the folder first and put a probe and a registry into it.
    QTemporaryDir dir;
    const QString platform = dir.filePath(QStringLiteral("platform"));
    QVERIFY(QDir().mkdir(platform));
    QFile devices(platform + QStringLiteral("/devices.ini"));
    QVERIFY(devices.open(QIODevice::WriteOnly));
    devices.write("[usb]\n1\\vendor=4d8\n1\\product=e615\nsize=1\n[audio]\ninput=Line In\n");
    devices.close();
    QFile registry(platform + QStringLiteral("/registry.ini"));
    QVERIFY(registry.open(QIODevice::WriteOnly));
    registry.write("[HKEY_LOCAL_MACHINE\\HARDWARE\\DEVICEMAP\\SERIALCOMM]\n\"/dev/pts/4\"=\"COM4\"\n");
    registry.close();
    // The mode is applied only after both files are written, since a mode taken from the row could
    // otherwise block writing them.
    QCOMPARE(::chmod(QFile::encodeName(platform).constData(), mode_t(mode)), 0);
    // Changing the owner normally needs root, so that row skips elsewhere. The skip happens before
    // PELORIAN_PLATFORM_DIR is changed.
    if (otherOwner && ::chown(QFile::encodeName(platform).constData(), 65534, 65534) != 0)
        QSKIP("only root can give a folder to another user");
    qputenv("PELORIAN_PLATFORM_DIR", QFile::encodeName(platform));
    const bool trusted = refusal.isEmpty();
    if (!trusted)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Stand-in platform folder .*platform not used: .*" + refusal));
    QCOMPARE(standInFolderRefusal(platform).isEmpty(), trusted);
    QCOMPARE(StandInDevices::load().usbDevices.size(), trusted ? 1 : 0);
    QCOMPARE(StandInDevices::load().audioInputName.isEmpty(), !trusted);
    QCOMPARE(Registry::devicePathForPort(QStringLiteral("COM4")), trusted ? QStringLiteral("/dev/pts/4") : QString());
    QCOMPARE(StandInDevices().save(), trusted);
    // Restored so the tests that follow use m_dir again.
    qputenv("PELORIAN_PLATFORM_DIR", QFile::encodeName(m_dir.path()));
}

void TestRegistry::defaultFolderIsTheUsersOwn()
{
    // With the variable unset, the folder falls back to "pelorian-platform" inside
    // XDG_RUNTIME_DIR, which initTestCase set to m_runtime.
    qunsetenv("PELORIAN_PLATFORM_DIR");
    const QString expected = m_runtime.filePath(QStringLiteral("pelorian-platform"));
    QCOMPARE(standInPlatformDirectory(), expected);
    StandInDevices devices;
    devices.audioInputName = QStringLiteral("Line In");
    QVERIFY(devices.save());
    QCOMPARE(StandInDevices::filePath(), expected + QStringLiteral("/devices.ini"));
    struct stat s;
    QCOMPARE(::stat(QFile::encodeName(expected).constData(), &s), 0);
    // Masking with 07777 keeps the setuid, setgid and sticky bits, so the folder save() created
    // must be exactly 0700. It must also be owned by the effective user.
    QCOMPARE(int(s.st_mode & 07777), 0700);
    QCOMPARE(s.st_uid, ::geteuid());
    QCOMPARE(StandInDevices::load().audioInputName, QStringLiteral("Line In"));
    qputenv("PELORIAN_PLATFORM_DIR", QFile::encodeName(m_dir.path()));
}

QTEST_MAIN(TestRegistry)
#include "tst_registry.moc"
