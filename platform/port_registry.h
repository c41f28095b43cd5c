#pragma once
// Port names to devices: "COM1".."COM4" are the system's own serial devices
// (DefaultSerialDevice) unless bound to another device or to an in-process
// one; any other "COMn" opened is the system's own.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/comm_port.h"

class PortRegistry : public PortOpener {
public:
    using DeviceFactory = std::function<std::unique_ptr<CommPort>(uint32_t* error)>;
    // The device to open now, or nothing with *why.
    using DeviceFinder = std::function<std::optional<std::string>(std::string* why)>;

    PortRegistry();
    PortRegistry(const PortRegistry&) = delete;  // its openers report back to it
    PortRegistry& operator=(const PortRegistry&) = delete;
    void BindPath(const std::string& name, const std::string& path);
    void BindDevice(const std::string& name, DeviceFactory factory);
    // "COMn=DEVICE" with n from 1 to 4; false for anything else. A DEVICE
    // that is a link (a stable name under /dev/serial/by-id) is followed at
    // each open; "auto" is the one serial adapter present at each open.
    bool BindFromText(const std::string& binding);
    // The device `find` names at each open, shown as `shownAs`.
    void BindFound(const std::string& name, const std::string& shownAs, DeviceFinder find);
    // Whether the name's device is there to be opened now.
    bool Present(const std::string& name) const;
    std::unique_ptr<CommPort> Open(const std::string& name, uint32_t* error) override;
    // Why the last open of a device path failed ("in use: pid 12 (minicom)
    // has it open"); empty after a success or an in-process device.
    const std::string& WhyLastOpenFailed() const { return m_whyLastOpenFailed; }
    // The device a name is bound to, for a person: its path, or "in-process".
    std::string DeviceOf(const std::string& name) const;

private:
    std::map<std::string, DeviceFactory> m_devices;
    std::map<std::string, std::function<bool()>> m_present;
    std::map<std::string, std::string> m_deviceNames;
    std::string m_whyLastOpenFailed;
};
