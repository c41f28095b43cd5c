/*
 * Lists serial ports by walking the kernel's tty folder in sysfs, then turns that list into a
 * printable report or into the choice of a lone USB adapter. ListSerialPorts reads the by-id links
 * into a map once, and PortOf uses it for each tty entry, either filling in a port or dropping the
 * entry. A missing folder gives an empty result rather than an exception. Nothing is kept between
 * calls, so each listing reads the folders again.
 */
#include "platform/posix/serial_ports.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>

#include "platform/posix/device_holders.h"

namespace fs = std::filesystem;

namespace {

// A file that cannot be opened gives an empty string, the same as a blank one. The line end is
// dropped, which is why a type file can be compared with a bare "0".
std::string FirstLine(const fs::path& file)
{
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    return line;
}

// The last part of where a sysfs link points ("ftdi_sio" for a driver link).
std::string LinkedName(const fs::path& link)
{
    std::error_code error;
    // The link is read but not followed, so "../../ttyUSB0" gives "ttyUSB0" whether or not that
    // target exists.
    const fs::path target = fs::read_symlink(link, error);
    return error ? std::string() : target.filename().string();
}

// Device names ("ttyUSB0") to their names under /dev/serial/by-id.
std::map<std::string, std::string> StableNames(const SerialRoots& roots)
{
    std::map<std::string, std::string> names;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(fs::path(roots.dev) / "serial" / "by-id", error)) {
        const std::string device = LinkedName(entry.path());
        // When two links name the same device, emplace keeps the one met first; directory order is
        // unspecified.
        if (!device.empty()) names.emplace(device, entry.path().string());
    }
    return names;
}

// A USB adapter's own attributes sit a level or two above its tty: in the
// USB device, above the interface the serial driver took.
void ReadUsbAttributes(const fs::path& deviceDir, SerialPortInfo* port)
{
    fs::path dir = deviceDir;
    // The count includes deviceDir itself. From .../1-2/1-2:1.0/ttyUSB0 the third folder tried,
    // 1-2, is the USB device. The limit also ends the climb at the root, whose parent is itself
    // and never empty.
    for (int up = 0; up < 4 && !dir.empty(); ++up, dir = dir.parent_path()) {
        std::error_code error;
        // Only idVendor decides that this is the USB device; any other attribute that is absent
        // stays empty.
        if (!fs::exists(dir / "idVendor", error)) continue;
        port->usb = true;
        port->vendorId = FirstLine(dir / "idVendor");
        port->productId = FirstLine(dir / "idProduct");
        port->manufacturer = FirstLine(dir / "manufacturer");
        port->product = FirstLine(dir / "product");
        port->serial = FirstLine(dir / "serial");
        return;
    }
}

std::optional<SerialPortInfo> PortOf(const fs::path& ttyEntry, const SerialRoots& roots,
                                     const std::map<std::string, std::string>& stableNames)
{
    std::error_code error;
    // The links must be resolved here because ReadUsbAttributes climbs by path text alone: the
    // parent of an unresolved ".../ttyUSB0/device" would be the tty entry, not the hardware above
    // it.
    const fs::path deviceDir = fs::canonical(ttyEntry / "device", error);
    if (error) return std::nullopt;  // a console, a virtual terminal, a pseudo-terminal
    // The kernel lists serial ports it has no UART for as type 0.
    if (fs::exists(ttyEntry / "type", error) && FirstLine(ttyEntry / "type") == "0") return std::nullopt;
    SerialPortInfo port;
    const std::string name = ttyEntry.filename().string();
    port.device = (fs::path(roots.dev) / name).string();
    if (const auto stable = stableNames.find(name); stable != stableNames.end()) port.stableName = stable->second;
    port.driver = LinkedName(deviceDir / "driver");
    ReadUsbAttributes(deviceDir, &port);
    port.holder = DeviceHolder(port.device, roots.lock, roots.proc);
    return port;
}

}  // namespace

std::vector<SerialPortInfo> ListSerialPorts(const SerialRoots& roots)
{
    const std::map<std::string, std::string> stableNames = StableNames(roots);
    std::vector<SerialPortInfo> ports;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(fs::path(roots.sys) / "class" / "tty", error)) {
        if (auto port = PortOf(entry.path(), roots, stableNames)) ports.push_back(std::move(*port));
    }
    // Names compare as text, so ttyUSB10 comes before ttyUSB2.
    std::sort(ports.begin(), ports.end(),
              [](const SerialPortInfo& a, const SerialPortInfo& b) { return a.device < b.device; });
    return ports;
}

std::string DescribeSerialPorts(const std::vector<SerialPortInfo>& ports)
{
    if (ports.empty()) return "no serial devices found\n";
    std::string text;
    for (const SerialPortInfo& port : ports) {
        text += port.device + "\n";
        if (!port.stableName.empty()) text += "  stable name: " + port.stableName + "\n";
        text += "  driver: " + (port.driver.empty() ? std::string("unknown") : port.driver) + "\n";
        if (port.usb) {
            text += "  usb: " + port.vendorId + ":" + port.productId;
            // Empty parts leave no gap: ids 0403 and 6001 with only the product "Cable" print as
            // "usb: 0403:6001 Cable".
            for (const std::string* part : {&port.manufacturer, &port.product}) {
                if (!part->empty()) text += " " + *part;
            }
            if (!port.serial.empty()) text += ", serial number " + port.serial;
            text += "\n";
        }
        text += "  " + (port.holder.empty() ? std::string("free") : "in use: " + port.holder) + "\n";
    }
    return text;
}

std::optional<std::string> TheUsbAdapter(const SerialRoots& roots, std::string* why)
{
    const std::vector<SerialPortInfo> ports = ListSerialPorts(roots);
    std::vector<SerialPortInfo> adapters;
    std::copy_if(ports.begin(), ports.end(), std::back_inserter(adapters),
                 [](const SerialPortInfo& port) { return port.usb; });
    // An adapter in use counts too, since the holder is not looked at. *why is written only when
    // no single adapter is found.
    if (adapters.size() == 1) return adapters.front().device;
    *why = adapters.empty() ? "no USB serial adapter is plugged in; the serial devices present:\n"
                            : "more than one USB serial adapter; name one with --port COMn=DEVICE:\n";
    *why += DescribeSerialPorts(adapters.empty() ? ports : adapters);
    return std::nullopt;
}
