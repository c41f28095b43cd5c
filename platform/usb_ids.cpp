#include "platform/usb_ids.h"

#include <algorithm>
#include <cctype>

namespace {

std::string Upper(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
    return text;
}

std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// The four hex digits after "VID_" or "PID_"; empty when there are none.
std::string IdAfter(const std::string& id, const std::string& mark)
{
    const size_t at = Upper(id).find(mark);
    if (at == std::string::npos) return {};
    const std::string digits = id.substr(at + mark.size(), 4);
    const bool hex = digits.size() == 4 &&
                     std::all_of(digits.begin(), digits.end(), [](unsigned char c) { return std::isxdigit(c) != 0; });
    return hex ? Lower(digits) : std::string();
}

// "USB\VID_0403&PID_6001\A50285BI": the part after the ids; an id with '&'
// is one Windows made up. FTDI's own bus: "VID_0403+PID_6001+A50285BIA".
std::string SerialOf(const std::string& instanceId)
{
    const std::string upper = Upper(instanceId);
    if (upper.rfind("USB\\", 0) == 0) {
        const size_t last = instanceId.rfind('\\');
        const std::string serial = last == 3 ? std::string() : instanceId.substr(last + 1);
        return serial.find('&') == std::string::npos ? serial : std::string();
    }
    if (upper.rfind("FTDIBUS\\", 0) == 0) {
        const size_t second = instanceId.find('+', instanceId.find('+') + 1);
        if (second == std::string::npos) return {};
        return instanceId.substr(second + 1, instanceId.find('\\', second) - second - 1);
    }
    return {};
}

}  // namespace

UsbIds UsbIdsOfWindowsDevice(const std::string& hardwareId, const std::string& instanceId)
{
    UsbIds ids{IdAfter(hardwareId, "VID_"), IdAfter(hardwareId, "PID_"), {}};
    if (ids.vendorId.empty() || ids.productId.empty()) return {};
    ids.serial = SerialOf(instanceId);
    return ids;
}
