// The port names of the Windows build: COM1..COM4 open \\.\COMn, and a
// binding may name any port of the system by its name, COM10 and above
// among them; anything else is a path as it stands.
#include <gtest/gtest.h>

#include "platform/port_registry.h"
#include "platform/serial_device.h"

namespace {

TEST(WindowsPorts, PortNamesOpenTheirDevicesAndOtherTextsAreTakenAsTheyStand)
{
    EXPECT_EQ(DefaultSerialDevice(1), "\\\\.\\COM1");
    EXPECT_EQ(DefaultSerialDevice(4), "\\\\.\\COM4");
    const struct {
        const char* text;
        const char* device;
    } cases[] = {
        {"COM3", "\\\\.\\COM3"},
        {"com12", "\\\\.\\COM12"},
        {"COM256", "\\\\.\\COM256"},
        {"\\\\.\\CNCA0", "\\\\.\\CNCA0"},
        {"COM", "COM"},
        {"COM1x", "COM1x"},
        {"Z:\\tmp\\ttyS9", "Z:\\tmp\\ttyS9"},
    };
    for (const auto& c : cases) EXPECT_EQ(SerialDeviceNamed(c.text), c.device) << c.text;

    PortRegistry ports;
    EXPECT_EQ(ports.DeviceOf("COM2"), "\\\\.\\COM2");
    ASSERT_TRUE(ports.BindFromText("COM2=COM17"));
    EXPECT_EQ(ports.DeviceOf("COM2"), "\\\\.\\COM17");
    EXPECT_FALSE(ports.BindFromText("COM5=COM1"));  // the program's own names are COM1..COM4
}

TEST(WindowsPorts, APortThatIsNotThereFailsToOpenWithItsReason)
{
    PortRegistry ports;
    ASSERT_TRUE(ports.BindFromText("COM1=COM250"));
    EXPECT_FALSE(ports.Present("COM1"));
    uint32_t error = 0;
    EXPECT_EQ(ports.Open("COM1", &error), nullptr);
    EXPECT_EQ(error, 2u);  // ERROR_FILE_NOT_FOUND
    EXPECT_EQ(ports.WhyLastOpenFailed().rfind("COM250: no such port. The ports here: COM1", 0), 0u)
        << ports.WhyLastOpenFailed();
}

}  // namespace
