// The serial devices present, read from a made-up /sys and /dev: a USB
// adapter with its stable name, a real UART another program has locked, and
// what is left out; and "auto", which takes the one USB adapter or refuses.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/port_registry.h"
#include "platform/posix/serial_ports.h"

namespace fs = std::filesystem;

namespace {

// Builds a small copy of the kernel's folders under a temporary root and points SerialRoots into
// it, so the results don't depend on the devices of the machine running the tests.
class SerialPortsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps test processes running side by side out of each other's tree.
        // Whatever an earlier run left under the same id is removed first.
        root = fs::temp_directory_path() / ("kestrane-sys-" + std::to_string(getpid()));
        fs::remove_all(root);
        roots = {(root / "sys").string(), (root / "dev").string(), (root / "lock").string(), (root / "proc").string()};
        // The driver folders must exist for the driver links made later to lead anywhere, and
        // Write makes no folders of its own.
        for (const char* dir : {"sys/class/tty", "sys/bus/usb-serial/drivers/ftdi_sio", "sys/bus/usb/drivers/cdc_acm",
                                "sys/bus/pnp/drivers/serial", "dev/serial/by-id", "lock", "proc"}) {
            fs::create_directories(root / dir);
        }
        AddUsbAdapter("ttyUSB0", "1-1", "usb-serial/drivers/ftdi_sio",
                      {"0403", "6001", "FTDI", "FT232R USB UART", "A50285BI"});
        // The link's target is relative to the folder it stands in: from dev/serial/by-id, two
        // levels up is dev, so it leads to dev/ttyUSB0.
        fs::create_directory_symlink("../../ttyUSB0",
                                     root / "dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0");
        AddTty("ttyS0", "pnp0/00:04", "pnp/drivers/serial", "4");
        // The pid is padded with blanks to ten characters, so a reader has to skip them.
        Write("lock/LCK..ttyS0", "         1\n");             // pid 1 is always there
        AddTty("ttyS1", "platform/serial8250", "", "0");      // no UART behind it
        fs::create_directories(root / "sys/class/tty/tty0");  // a virtual terminal: no device
    }
    void TearDown() override { fs::remove_all(root); }

    struct Usb {
        std::string vendor, product, manufacturer, productName, serial;
    };

    // The path must be relative, as an absolute one would replace root in the join, and its folder
    // must exist, as a stream that fails to open says nothing. The temporary stream closes at the
    // end of the statement, so the text is on disk for the next step.
    void Write(const fs::path& file, const std::string& text) { std::ofstream(root / file) << text; }

    // /sys/class/tty/NAME/device links to the device's folder, whose driver link names the driver.
    void AddTty(const std::string& name, const std::string& deviceUnderDevices, const std::string& driverUnderBus,
                const std::string& type)
    {
        const fs::path device = root / "sys/devices" / deviceUnderDevices;
        fs::create_directories(device);
        // An empty driver makes no link, which is how ttyS1 gets a device without a driver.
        if (!driverUnderBus.empty()) fs::create_directory_symlink(root / "sys/bus" / driverUnderBus, device / "driver");
        const fs::path entry = root / "sys/class/tty" / name;
        fs::create_directories(entry);
        fs::create_directory_symlink(device, entry / "device");
        // Write puts root in front again, so it is taken off here. USB ports pass an empty type
        // and get no such file.
        if (!type.empty()) Write(entry.lexically_relative(root) / "type", type + "\n");
        Write(fs::path("dev") / name, "");
    }

    // A USB device, its interface, and the serial port the driver made on it.
    void AddUsbAdapter(const std::string& name, const std::string& usbDevice, const std::string& driverUnderBus,
                       const Usb& usb)
    {
        // For ttyUSB0 on 1-1, the port's folder is usb1/1-1/1-1:1.0/ttyUSB0, while the vendor,
        // product and serial files lie two levels above it in usb1/1-1. The lister has to climb
        // from the port to find them.
        const fs::path device = fs::path("sys/devices/pci0000:00/usb1") / usbDevice;
        fs::create_directories(root / device);
        Write(device / "idVendor", usb.vendor + "\n");
        Write(device / "idProduct", usb.product + "\n");
        Write(device / "manufacturer", usb.manufacturer + "\n");
        Write(device / "product", usb.productName + "\n");
        Write(device / "serial", usb.serial + "\n");
        AddTty(name, (fs::path("pci0000:00/usb1") / usbDevice / (usbDevice + ":1.0") / name).string(), driverUnderBus,
               "");
    }

    fs::path root;
    SerialRoots roots;
};

TEST_F(SerialPortsTest, ListsSerialLinesWithWhatTheKernelSaysOfThem)
{
    const std::string dev = roots.dev;
    // The whole text is compared, so it also proves that ttyS1 and tty0 are left out and that
    // ttyS0 comes before ttyUSB0.
    EXPECT_EQ(DescribeSerialPorts(ListSerialPorts(roots)),
              dev +
                  "/ttyS0\n"
                  "  driver: serial\n"
                  "  in use: pid 1 holds " +
                  roots.lock + "/LCK..ttyS0\n" + dev + "/ttyUSB0\n" + "  stable name: " + dev +
                  "/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0\n"
                  "  driver: ftdi_sio\n"
                  "  usb: 0403:6001 FTDI FT232R USB UART, serial number A50285BI\n"
                  "  free\n");
}

TEST_F(SerialPortsTest, AutoTakesTheOneUsbAdapterAndRefusesNoneOrSeveral)
{
    std::string why;
    EXPECT_EQ(TheUsbAdapter(roots, &why), roots.dev + "/ttyUSB0");
    PortRegistry ports;
    // The registry keeps the finder and asks it again on use: the same binding is present here and
    // no longer present once a second adapter appears below. DeviceOf still gives the label
    // "auto", not the path found.
    ports.BindFound("COM2", "auto", [this](std::string* found) { return TheUsbAdapter(roots, found); });
    EXPECT_TRUE(ports.Present("COM2"));
    EXPECT_EQ(ports.DeviceOf("COM2"), "auto");

    // The serial number is empty, so the usb line expected below ends after the product name.
    AddUsbAdapter("ttyACM0", "1-2", "usb/drivers/cdc_acm", {"2341", "0043", "Arduino", "Uno", ""});
    EXPECT_FALSE(TheUsbAdapter(roots, &why));
    EXPECT_EQ(why.rfind("more than one USB serial adapter", 0), 0u) << why;
    EXPECT_NE(why.find("/ttyACM0\n  driver: cdc_acm\n  usb: 2341:0043 Arduino Uno\n"), std::string::npos) << why;
    EXPECT_NE(why.find("/ttyUSB0\n"), std::string::npos);
    EXPECT_FALSE(ports.Present("COM2"));
    uint32_t error = 0;
    EXPECT_EQ(ports.Open("COM2", &error), nullptr);
    EXPECT_EQ(ports.WhyLastOpenFailed().rfind("auto: more than one", 0), 0u);

    // Removing the class entries is enough to unplug the adapters, though their files under dev
    // and sys/devices stay. ttyS0 remains and is listed in the refusal, but is not taken in their
    // place.
    fs::remove_all(root / "sys/class/tty/ttyUSB0");
    fs::remove_all(root / "sys/class/tty/ttyACM0");
    EXPECT_FALSE(TheUsbAdapter(roots, &why));
    EXPECT_EQ(why, "no USB serial adapter is plugged in; the serial devices present:\n" + roots.dev +
                       "/ttyS0\n  driver: serial\n  in use: pid 1 holds " + roots.lock + "/LCK..ttyS0\n");
}

TEST_F(SerialPortsTest, NoSerialDevicesIsSaidSo)
{
    // A missing class folder counts as having no ports, not as an error.
    fs::remove_all(root / "sys/class/tty");
    EXPECT_EQ(DescribeSerialPorts(ListSerialPorts(roots)), "no serial devices found\n");
}

}  // namespace
