#pragma once
// A serial device of the system, opened by its path: on Linux a tty or a
// pseudo-terminal ("/dev/ttyUSB0"), opened exclusively, any baud rate (8192
// among them) set through termios2; on Windows a COM port ("\\.\COM3"),
// opened overlapped so that a wait can be cut short.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/comm_port.h"

// A device another program holds is refused with kErrorAccessDenied where
// the system can tell; on any failure *why says what it was for a person
// (who holds the device, or the system's reason).
std::unique_ptr<CommPort> OpenSerialDevice(const std::string& path, uint32_t* error, std::string* why);

// Whether the device is there to be opened now.
bool SerialDevicePresent(const std::string& path);

// The device of port name COMn (n from 1 to 4) when nothing else is bound.
std::string DefaultSerialDevice(int n);

// The device a --port binding's text names: a path as it stands, and on
// Windows also a port name ("COM12" is "\\.\COM12").
std::string SerialDeviceNamed(const std::string& text);

// The one serial adapter present, for the binding "auto"; nothing, with
// *why (and what there is), when there is none or more than one.
std::optional<std::string> TheSerialAdapter(std::string* why);

// The port names the system has, each with what it is for a person
// ("USB Serial Port"; empty when the system does not say), in the order of
// their numbers. None on a system whose devices go by their paths.
struct NamedPort {
    int number = 0;  // COMn
    std::string description;
};
std::vector<NamedPort> SystemPorts();

// The serial devices present, a block of lines a device, for --list-ports.
std::string SerialDevicesText();
