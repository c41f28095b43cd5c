#include "view/session_settings.h"

#include <cstdlib>
#include <optional>

#include "view/command_parsers.h"

namespace {

// One number field as text and back.
struct NumberField {
    const char* name;
    int32_t SessionSettings::*member;
};

// Every number field but the port, in the order the text has them. The port
// ("COM1") and the monitor list have forms of their own, below.
constexpr NumberField kNumbers[] = {
    {"baud", &SessionSettings::baudRate},        {"byte_size", &SessionSettings::byteSize},
    {"parity", &SessionSettings::parity},        {"stop_bits", &SessionSettings::stopBits},
    {"dsr_flow", &SessionSettings::dsrFlow},     {"cts_flow", &SessionSettings::ctsFlow},
    {"xon_xoff", &SessionSettings::xonXoff},     {"display_comm", &SessionSettings::displayComm},
    {"filtered", &SessionSettings::filtered},    {"log_delay_s", &SessionSettings::logDelaySec},
    {"reconnect", &SessionSettings::reconnect},
};

// A field added to the value and not to the forms here would be neither
// written nor read: the value's size says when one was.
constexpr size_t kFieldsWritten = std::size(kNumbers) + 1;  // and the port
constexpr size_t RoundedUp(size_t bytes, size_t to) { return (bytes + to - 1) / to * to; }
static_assert(sizeof(SessionSettings) == RoundedUp(kFieldsWritten * sizeof(int32_t), alignof(std::string)) +
                                             sizeof(std::array<std::string, kMonitorSlots>),
              "a session setting was added: give it its place in Text and Parse (and kNumbers)");

std::optional<int32_t> Number(const std::string& text)
{
    if (text.empty()) return std::nullopt;
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (*end != '\0') return std::nullopt;
    return static_cast<int32_t>(value);
}

}  // namespace

std::string SessionSettings::Text() const
{
    std::string text = "port=COM" + std::to_string(portIndex + 1);
    for (const NumberField& field : kNumbers) text += std::string(" ") + field.name + "=" + std::to_string(this->*field.member);
    return text + " monitor=" + MonitorList(monitor);
}

SessionSettings SessionSettings::Parse(const std::string& text, SessionSettings base)
{
    for (size_t start = 0; start < text.size();) {
        const size_t end = std::min(text.find(' ', start), text.size());
        const std::string pair = text.substr(start, end - start);
        start = end + 1;
        const size_t equals = pair.find('=');
        if (equals == std::string::npos) continue;
        const std::string name = pair.substr(0, equals);
        const std::string value = pair.substr(equals + 1);
        if (name == "port" && value.rfind("COM", 0) == 0) {
            if (const auto number = Number(value.substr(3))) base.portIndex = *number - 1;
        } else if (name == "monitor") {
            if (const auto texts = MonitorTexts(value)) base.monitor = *texts;
        }
        for (const NumberField& field : kNumbers) {
            if (name != field.name) continue;
            if (const auto number = Number(value)) base.*field.member = *number;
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
