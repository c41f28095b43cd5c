// Two adapters told apart on Windows: the ids and serial number read from
// the hardware and instance ids the device manager gives.
#include <gtest/gtest.h>

#include "platform/usb_ids.h"

namespace {

TEST(UsbIds, VendorProductAndSerialFromWhatWindowsSays)
{
    struct Case {
        const char* hardwareId;
        const char* instanceId;
        UsbIds expected;
    };
    const Case cases[] = {
        {"USB\\VID_0403&PID_6001&REV_0600", "USB\\VID_0403&PID_6001\\A50285BI", {"0403", "6001", "A50285BI"}},
        // FTDI's own bus driver: the serial with the port's letter.
        {"FTDIBUS\\COMPORT&VID_0403&PID_6001",
         "FTDIBUS\\VID_0403+PID_6001+A50285BIA\\0000",
         {"0403", "6001", "A50285BIA"}},
        // No serial number of its own: Windows made one up.
        {"USB\\VID_067B&PID_2303&REV_0300", "USB\\VID_067B&PID_2303\\5&2C3B1A4&0&1", {"067b", "2303", ""}},
        // A port on the motherboard is no USB device.
        {"ACPI\\PNP0501", "ACPI\\PNP0501\\1", {"", "", ""}},
        {"USB\\VID_12&PID_6001", "USB\\VID_12&PID_6001\\X", {"", "", ""}},
    };
    for (const Case& c : cases) {
        const UsbIds ids = UsbIdsOfWindowsDevice(c.hardwareId, c.instanceId);
        EXPECT_EQ(ids.vendorId, c.expected.vendorId) << c.instanceId;
        EXPECT_EQ(ids.productId, c.expected.productId) << c.instanceId;
        EXPECT_EQ(ids.serial, c.expected.serial) << c.instanceId;
    }
}

}  // namespace
