#pragma once
// The texts the user types for a custom command and for the monitored
// addresses, as both front-ends read them.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/monitor_slots.h"

inline constexpr size_t kCustomCommandMaxChars = 60;
inline constexpr size_t kMonitorAddressMaxChars = 8;

struct CustomCommandParse {
    bool accepted = false;
    std::vector<int32_t> values;  // id, length value, mode, data; empty for an empty text
    std::string refusal;          // why the text was refused
};

// Comma-separated hexadecimal values of either case, blanks around them
// skipped, an empty field counting 0. Anything else, or more values than a
// frame holds, refuses the whole text.
CustomCommandParse ParseCustomCommand(const std::string& text);

// The address a text gives, read as scanf's "%x" reads it and clamped to
// 0..0xFFFF; a text with no hexadecimal digit keeps the current address.
int32_t ParseMonitorAddress(const std::string& text, int32_t current);

// Lower-case hexadecimal without prefix or leading zeros.
std::string FormatMonitorAddress(int32_t address);

// The address dialog's eight texts from a comma-separated list: given ones in
// order, the rest empty (an empty text keeps its address); none when the list
// holds more than eight or a text is too long.
std::optional<std::array<std::string, kMonitorSlots>> MonitorTexts(const std::string& list);
// The eight texts as that list: "0,1,2,3,4,5,7c,7f".
std::string MonitorList(const std::array<std::string, kMonitorSlots>& texts);
