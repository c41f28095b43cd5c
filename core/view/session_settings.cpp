#include "view/session_settings.h"

#include <cstdint>
#include <cstdlib>
#include <optional>

#include "view/command_parsers.h"

namespace {

bool IsSwitch(int64_t value) { return value == 0 || value == 1; }
bool IsBaudRate(int64_t value) { return value > 0 && value <= INT32_MAX; }
bool IsByteSize(int64_t value) { return value >= 5 && value <= 8; }
// None, odd, even; one, one and a half, two stop bits.
bool IsParityOrStopBits(int64_t value) { return value >= 0 && value <= 2; }
// The logging-delay list offers these seconds.
bool IsLogDelay(int64_t value) { return value == 0 || value == 1 || value == 2 || value == 10; }

// One number field as text and back, and the values the link and the
// dialogs can take.
struct NumberField {
    const char* name;
    int32_t SessionSettings::*member;
    bool (*allowed)(int64_t);
};

// Every number field but the port, in the order the text has them. The port
// ("COM1") and the monitor list have forms of their own, below.
constexpr NumberField kNumbers[] = {
    {"baud", &SessionSettings::baudRate, IsBaudRate},
    {"byte_size", &SessionSettings::byteSize, IsByteSize},
    {"parity", &SessionSettings::parity, IsParityOrStopBits},
    {"stop_bits", &SessionSettings::stopBits, IsParityOrStopBits},
    {"dsr_flow", &SessionSettings::dsrFlow, IsSwitch},
    {"cts_flow", &SessionSettings::ctsFlow, IsSwitch},
    {"xon_xoff", &SessionSettings::xonXoff, IsSwitch},
    {"display_comm", &SessionSettings::displayComm, IsSwitch},
    {"filtered", &SessionSettings::filtered, IsSwitch},
    {"log_delay_s", &SessionSettings::logDelaySec, IsLogDelay},
    {"reconnect", &SessionSettings::reconnect, IsSwitch},
};

// A field added to the value and not to the forms here would be neither
// written nor read: the value's size says when one was.
constexpr size_t kFieldsWritten = std::size(kNumbers) + 1;  // and the port
constexpr size_t RoundedUp(size_t bytes, size_t to) { return (bytes + to - 1) / to * to; }
static_assert(sizeof(SessionSettings) == RoundedUp(kFieldsWritten * sizeof(int32_t), alignof(std::string)) +
                                             sizeof(std::array<std::string, kMonitorSlots>),
              "a session setting was added: give it its place in Text and Parse (and kNumbers)");

// A decimal number; one too large for any field reads as the largest.
std::optional<int64_t> Number(const std::string& text)
{
    if (text.empty()) return std::nullopt;
    char* end = nullptr;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    if (*end != '\0') return std::nullopt;
    return static_cast<int64_t>(value);
}

// What a text held that no field can take, and what was taken instead.
std::string Refusal(const std::string& pair, const std::string& taken)
{
    return pair + " is out of range: " + taken + " taken";
}

// What a text held that is no value of its field at all: the one held stays.
std::string Unreadable(const std::string& pair, const std::string& what, const std::string& kept)
{
    return pair + " is not " + what + ": " + kept + " kept";
}

std::string PortText(int32_t index) { return "COM" + std::to_string(index + 1); }

constexpr int64_t kPorts = 256;  // COM1..COM256, as Windows names them

}  // namespace

std::string SessionSettings::Text() const
{
    std::string text = "port=" + PortText(portIndex);
    for (const NumberField& field : kNumbers) text += std::string(" ") + field.name + "=" + std::to_string(this->*field.member);
    return text + " monitor=" + MonitorList(monitor);
}

SessionSettings SessionSettings::Parse(const std::string& text, SessionSettings base, std::vector<std::string>* refused)
{
    const SessionSettings defaults;
    for (size_t start = 0; start < text.size();) {
        const size_t end = std::min(text.find(' ', start), text.size());
        const std::string pair = text.substr(start, end - start);
        start = end + 1;
        const size_t equals = pair.find('=');
        if (equals == std::string::npos) continue;
        const std::string name = pair.substr(0, equals);
        const std::string value = pair.substr(equals + 1);
        if (name == "port") {
            const auto number = value.rfind("COM", 0) == 0 ? Number(value.substr(3)) : std::nullopt;
            if (number) {
                const bool known = *number >= 1 && *number <= kPorts;
                base.portIndex = known ? static_cast<int32_t>(*number - 1) : defaults.portIndex;
                if (!known && refused) refused->push_back(Refusal(pair, PortText(defaults.portIndex)));
            } else if (refused) {
                refused->push_back(Unreadable(pair, "a port COMn", PortText(base.portIndex)));
            }
        } else if (name == "monitor") {
            if (const auto texts = MonitorTexts(value)) {
                base.monitor = *texts;
            } else if (refused) {
                refused->push_back(Unreadable(pair, "a list of 8 addresses", MonitorList(base.monitor)));
            }
        }
        for (const NumberField& field : kNumbers) {
            if (name != field.name) continue;
            const auto number = Number(value);
            if (!number && refused) refused->push_back(Unreadable(pair, "a number", std::to_string(base.*field.member)));
            if (!number) continue;
            const bool allowed = field.allowed(*number);
            base.*field.member = allowed ? static_cast<int32_t>(*number) : defaults.*field.member;
            if (!allowed && refused) refused->push_back(Refusal(pair, std::to_string(defaults.*field.member)));
        }
    }
    return base;
}

SessionSettings SessionSettings::WithShownFrom(const SessionSettings& recorded) const
{
    SessionSettings shown = *this;
    shown.displayComm = recorded.displayComm;
    shown.filtered = recorded.filtered;
    shown.logDelaySec = recorded.logDelaySec;
    shown.monitor = recorded.monitor;
    return shown;
}
