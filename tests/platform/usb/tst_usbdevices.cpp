// USB presence: the stand-in platform's devices alongside libusb's list.

#include "platform/registry/standindevices.h"
#include "platform/usb/usbdevices.h"

#include <QTemporaryDir>
#include <QtTest>

class TestUsbDevices : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void presence_data();
    void presence();

private:
    QTemporaryDir m_dir;
};

void TestUsbDevices::initTestCase()
{
    // The variable is set before UsbDevices::initialise and before save(), so both use the
    // temporary directory; m_dir lasts for the whole test case.
    qputenv("PELORIAN_PLATFORM_DIR", QFile::encodeName(m_dir.path()));
    UsbDevices::initialise();
    StandInDevices devices;
    devices.usbDevices.append({0x04D8, 0xE615});
    QVERIFY(devices.save());
}

void TestUsbDevices::cleanupTestCase()
{
    // Pairs with UsbDevices::initialise in initTestCase.
    UsbDevices::release();
}

void TestUsbDevices::presence_data()
{
    QTest::addColumn<int>("vendor");
    QTest::addColumn<int>("product");
    QTest::addColumn<bool>("present");
    QTest::newRow("exact") << 0x04D8 << 0xE615 << true;
    // A product of -1 is expected to match any product of the vendor.
    QTest::newRow("any_product") << 0x04D8 << -1 << true;
    QTest::newRow("other_product") << 0x04D8 << 0x0000 << false;
    // Only the vendor differs from the saved device, so this row shows that the vendor is compared
    // too.
    QTest::newRow("other_vendor") << 0x14D8 << 0xE615 << false;
}

void TestUsbDevices::presence()
{
    QFETCH(int, vendor);
    QFETCH(int, product);
    QFETCH(bool, present);
    QCOMPARE(UsbDevices::isPresent(vendor, product), present);
}

QTEST_MAIN(TestUsbDevices)
#include "tst_usbdevices.moc"
