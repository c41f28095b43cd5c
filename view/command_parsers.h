#pragma once
// The texts the user types for a custom command and for the monitored
// addresses, as both front-ends read them.
#include <cstdint>
#include <string>
#include <vector>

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
