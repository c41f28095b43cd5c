/*
 * Maps port names to serial devices through three maps that each bind call updates together: how
 * to open, whether present, and what to show. Open and Present look the name up and run the stored
 * callable, so the device is examined at that moment and not when it was bound.
 */
#include "platform/posix/port_registry.h"

#include <sys/stat.h>

#include "platform/posix/posix_comm_port.h"

namespace {
constexpr uint32_t kErrorFileNotFound = 2;
}

PortRegistry::PortRegistry()
{
    // Names count from 1 and devices from 0: COM1 is /dev/ttyS0 and COM4 is /dev/ttyS3.
    for (int n = 1; n <= 4; ++n) BindPath("COM" + std::to_string(n), "/dev/ttyS" + std::to_string(n - 1));
}

void PortRegistry::BindPath(const std::string& name, const std::string& path)
{
    m_deviceNames[name] = path;
    // The path is captured by value because the opener runs long after the argument is gone; this
    // is captured to record the reason for a failure.
    m_devices[name] = [this, path](uint32_t* error) {
        auto port = OpenPosixCommPort(path, error, &m_whyLastOpenFailed);
        if (!port) m_whyLastOpenFailed = path + ": " + m_whyLastOpenFailed;
        return port;
    };
    m_present[name] = [path] {
        struct stat info {};
        return ::stat(path.c_str(), &info) == 0;
    };
}

void PortRegistry::BindTheUsbAdapter(const std::string& name, const SerialRoots& roots)
{
    m_deviceNames[name] = "auto";
    // The search runs again at each open, so an adapter plugged in after binding is found. When it
    // fails, no port is tried and the reason is shown under "auto".
    m_devices[name] = [this, roots](uint32_t* error) -> std::unique_ptr<CommPort> {
        std::string why;
        const std::optional<std::string> path = TheUsbAdapter(roots, &why);
        if (!path) {
            *error = kErrorFileNotFound;
            m_whyLastOpenFailed = "auto: " + why;
            return nullptr;
        }
        auto port = OpenPosixCommPort(*path, error, &m_whyLastOpenFailed);
        if (!port) m_whyLastOpenFailed = *path + ": " + m_whyLastOpenFailed;
        return port;
    };
    m_present[name] = [roots] {
        std::string why;
        // Only the result counts here; why is dropped, so a presence test leaves the last open's
        // reason alone.
        return TheUsbAdapter(roots, &why).has_value();
    };
}

void PortRegistry::BindDevice(const std::string& name, DeviceFactory factory)
{
    m_devices[name] = std::move(factory);
    m_deviceNames[name] = "in-process";
    // An in-process device has no path to look for, so it counts as present.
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
    // Refuses text with no '=' or with nothing after it, before substr cuts it up.
    if (equals == std::string::npos || equals + 1 == binding.size()) return false;
    const std::string name = binding.substr(0, equals);
    if (m_devices.count(name) == 0) return false;  // only the four known names
    const std::string device = binding.substr(equals + 1);
    if (device == "auto") {
        BindTheUsbAdapter(name);
    } else {
        BindPath(name, device);
    }
    return true;
}

std::unique_ptr<CommPort> PortRegistry::Open(const std::string& name, uint32_t* error)
{
    // An unknown name or a failing in-process factory therefore leaves the reason empty.
    m_whyLastOpenFailed.clear();
    const auto device = m_devices.find(name);
    if (device == m_devices.end()) {
        *error = kErrorFileNotFound;
        return nullptr;
    }
    return device->second(error);
}
