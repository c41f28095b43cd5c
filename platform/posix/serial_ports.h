#pragma once
// The serial devices present, as the kernel lists them under /sys/class/tty:
// the device, its stable name under /dev/serial/by-id, its driver, what a
// USB adapter says of itself, and who else holds it.
#include <optional>
#include <string>
#include <vector>

struct SerialPortInfo {
    std::string device;      // "/dev/ttyUSB0"
    std::string stableName;  // "/dev/serial/by-id/usb-FTDI_..."; empty when there is none
    std::string driver;      // "ftdi_sio", "cdc_acm", "serial"
    bool usb = false;
    std::string vendorId, productId, manufacturer, product, serial;  // a USB adapter's
    std::string holder;  // who else has it (see DeviceHolder); empty when free
};

// Where the lists are read from: the system's own folders, or a test's tree.
struct SerialRoots {
    std::string sys = "/sys";
    std::string dev = "/dev";
    std::string lock = "/var/lock";
    std::string proc = "/proc";
};

// In the order of their device names. Terminals that are not serial lines
// (consoles, pseudo-terminals) and serial ports with no UART behind them
// are left out.
std::vector<SerialPortInfo> ListSerialPorts(const SerialRoots& roots = {});

// A block of lines a port, for --list-ports.
std::string DescribeSerialPorts(const std::vector<SerialPortInfo>& ports);

// The one USB serial adapter present; nothing, with *why (and the list),
// when there is none or more than one.
std::optional<std::string> TheUsbAdapter(const SerialRoots& roots, std::string* why);
