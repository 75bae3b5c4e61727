#include "platform/usb/usbdevices.h"

#include "platform/registry/standindevices.h"

#include <libusb.h>

namespace {

int g_users = 0;
bool g_libusbReady = false;

bool presentOnBus(int vendorId, int productId)
{
    if (!g_libusbReady)
        return false;
    libusb_device** list = nullptr;
    const ssize_t count = libusb_get_device_list(nullptr, &list);
    if (count < 0)
        return false;
    bool found = false;
    for (ssize_t i = 0; i < count && !found; ++i) {
        libusb_device_descriptor d;
        if (libusb_get_device_descriptor(list[i], &d) != 0)
            continue;
        // A productId of -1 matches any product of the vendor.
        found = d.idVendor == vendorId && (productId == -1 || d.idProduct == productId);
    }
    // The second argument unreferences the devices as the list is freed.
    libusb_free_device_list(list, 1);
    return found;
}

}  // namespace

namespace UsbDevices {

bool initialise()
{
    // The count rises even when libusb_init fails, so each initialise() needs its release()
    // whatever it returned.
    if (g_users++ == 0)
        g_libusbReady = libusb_init(nullptr) == 0;
    return g_libusbReady;
}

void release()
{
    if (g_users == 0)
        return;
    if (--g_users == 0 && g_libusbReady) {
        libusb_exit(nullptr);
        g_libusbReady = false;
    }
}

bool isPresent(int vendorId, int productId)
{
    if (presentOnBus(vendorId, productId))
        return true;
    // Reached when libusb is not ready or the device is not on the bus.
    for (const StandInUsbDevice& d : StandInDevices::load().usbDevices)
        if (d.vendorId == vendorId && (productId == -1 || d.productId == productId))
            return true;
    return false;
}

}  // namespace UsbDevices
