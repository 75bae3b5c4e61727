#pragma once
// Presence of USB devices by vendor and product identifier: libusb's device list (descriptors
// only) plus the stand-in platform's devices. GUI thread.

namespace UsbDevices {

/// Initialises libusb's default context; false when it cannot (then only the stand-in is asked).
bool initialise();
/// Releases the default context taken by initialise().
void release();
/// True when a device with the vendor and product is attached; productId -1 accepts any product.
bool isPresent(int vendorId, int productId);

}  // namespace UsbDevices
