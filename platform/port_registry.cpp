#include "platform/port_registry.h"

#include <cstdlib>

#include "platform/serial_device.h"

namespace {

constexpr uint32_t kErrorFileNotFound = 2;

// "\\.\COM7" is COM7 to a person.
std::string Shown(const std::string& path)
{
    const std::string device = "\\\\.\\";
    return path.rfind(device, 0) == 0 ? path.substr(device.size()) : path;
}

// The number of a port name ("COM7"), or 0.
int NumberOfPortName(const std::string& name)
{
    if (name.size() <= 3 || name.compare(0, 3, "COM") != 0 ||
        name.find_first_not_of("0123456789", 3) != std::string::npos)
        return 0;
    return std::atoi(name.c_str() + 3);
}

}  // namespace

PortRegistry::PortRegistry()
{
    for (int n = 1; n <= 4; ++n) BindPath("COM" + std::to_string(n), DefaultSerialDevice(n));
}

void PortRegistry::BindPath(const std::string& name, const std::string& path)
{
    // A fixed path becomes a finder that cannot fail, so both kinds of binding share one opener.
    BindFound(name, path, [path](std::string*) { return path; });
}

void PortRegistry::BindFound(const std::string& name, const std::string& shownAs, DeviceFinder find)
{
    m_deviceNames[name] = shownAs;
    m_devices[name] = [this, shownAs, find](uint32_t* error) -> std::unique_ptr<CommPort> {
        std::string why;
        const std::optional<std::string> path = find(&why);
        if (!path) {
            *error = kErrorFileNotFound;
            m_whyLastOpenFailed = shownAs + ": " + why;
            return nullptr;
        }
        auto port = OpenSerialDevice(*path, error, &m_whyLastOpenFailed);
        if (!port) m_whyLastOpenFailed = Shown(*path) + ": " + m_whyLastOpenFailed;
        return port;
    };
    m_present[name] = [find] {
        std::string why;
        const std::optional<std::string> path = find(&why);
        return path && SerialDevicePresent(*path);
    };
}

void PortRegistry::BindDevice(const std::string& name, DeviceFactory factory)
{
    m_devices[name] = std::move(factory);
    m_deviceNames[name] = "in-process";
    m_present[name] = [] { return true; };
}

bool PortRegistry::Present(const std::string& name) const
{
    const auto present = m_present.find(name);
    return present != m_present.end() && present->second();
}

std::string PortRegistry::DeviceOf(const std::string& name) const
{
    const auto device = m_deviceNames.find(name);
    return device == m_deviceNames.end() ? std::string() : device->second;
}

bool PortRegistry::BindFromText(const std::string& binding)
{
    const size_t equals = binding.find('=');
    // "COM1=" is refused here: equals is 4 and the size 5, so no device text follows.
    if (equals == std::string::npos || equals + 1 == binding.size()) return false;
    const std::string name = binding.substr(0, equals);
    if (m_devices.count(name) == 0) return false;  // only the four known names
    const std::string device = binding.substr(equals + 1);
    if (device == "auto") {
        BindFound(name, "auto", TheSerialAdapter);
    } else {
        BindPath(name, SerialDeviceNamed(device));
    }
    return true;
}

std::unique_ptr<CommPort> PortRegistry::Open(const std::string& name, uint32_t* error)
{
    m_whyLastOpenFailed.clear();
    // A port past the four, chosen from the ones the system has, is its own device.
    if (m_devices.count(name) == 0 && NumberOfPortName(name) > 0)
        BindPath(name, DefaultSerialDevice(NumberOfPortName(name)));
    const auto device = m_devices.find(name);
    if (device == m_devices.end()) {
        *error = kErrorFileNotFound;
        return nullptr;
    }
    return device->second(error);
}
