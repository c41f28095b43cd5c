#include "platform/posix/port_registry.h"

#include "platform/posix/posix_comm_port.h"

namespace {
constexpr uint32_t kErrorFileNotFound = 2;
}

PortRegistry::PortRegistry()
{
    for (int n = 1; n <= 4; ++n) BindPath("COM" + std::to_string(n), "/dev/ttyS" + std::to_string(n - 1));
}

void PortRegistry::BindPath(const std::string& name, const std::string& path)
{
    m_deviceNames[name] = path;
    m_devices[name] = [this, path](uint32_t* error) {
        auto port = OpenPosixCommPort(path, error, &m_whyLastOpenFailed);
        if (!port) m_whyLastOpenFailed = path + ": " + m_whyLastOpenFailed;
        return port;
    };
}

void PortRegistry::BindDevice(const std::string& name, DeviceFactory factory)
{
    m_devices[name] = std::move(factory);
    m_deviceNames[name] = "in-process";
}

std::string PortRegistry::DeviceOf(const std::string& name) const
{
    const auto device = m_deviceNames.find(name);
    return device == m_deviceNames.end() ? std::string() : device->second;
}

bool PortRegistry::BindFromText(const std::string& binding)
{
    const size_t equals = binding.find('=');
    if (equals == std::string::npos || equals + 1 == binding.size()) return false;
    const std::string name = binding.substr(0, equals);
    if (m_devices.count(name) == 0) return false;  // only the four known names
    BindPath(name, binding.substr(equals + 1));
    return true;
}

std::unique_ptr<CommPort> PortRegistry::Open(const std::string& name, uint32_t* error)
{
    m_whyLastOpenFailed.clear();
    const auto device = m_devices.find(name);
    if (device == m_devices.end()) {
        *error = kErrorFileNotFound;
        return nullptr;
    }
    return device->second(error);
}
