#pragma once
// A USB adapter's vendor and product ids and serial number, as Windows'
// device manager spells them: the hardware id ("USB\VID_0403&PID_6001&REV_0600",
// "FTDIBUS\COMPORT&VID_0403&PID_6001") and the instance id, whose last part
// is the serial number when the device has one ("USB\VID_0403&PID_6001\A50285BI",
// "FTDIBUS\VID_0403+PID_6001+A50285BIA\0000"); a generated one ("5&2C3B1A4&0&1")
// is none. Portable, so that it is tested where the tests run.
#include <string>

struct UsbIds {
    std::string vendorId, productId;  // "0403", lower case; empty: not a USB device
    std::string serial;
};

UsbIds UsbIdsOfWindowsDevice(const std::string& hardwareId, const std::string& instanceId);
