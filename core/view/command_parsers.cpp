#include "view/command_parsers.h"

#include <cstdio>

#include "common/text_format.h"
#include "protocol/frame.h"

namespace {

// Device id and length value, then the mode and data values of one frame.
constexpr size_t kMaxCustomValues = 2 + kMaxFrameValues;

int HexDigitValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

CustomCommandParse Refuse(std::string why) { return {false, {}, "Custom command refused: " + std::move(why)}; }

}  // namespace

CustomCommandParse ParseCustomCommand(const std::string& text)
{
    if (text.size() > kCustomCommandMaxChars) {
        return Refuse(Format("longer than %zu characters", kCustomCommandMaxChars));
    }
    CustomCommandParse parse{true, {}, {}};
    // An empty text is accepted with no values, whereas a single blank goes through the loop and
    // yields one value, 0.
    if (text.empty()) return parse;
    size_t start = 0;
    while (true) {
        const size_t comma = text.find(',', start);
        size_t begin = start;
        size_t end = comma == std::string::npos ? text.size() : comma;
        while (begin < end && IsBlank(text[begin])) ++begin;
        while (end > begin && IsBlank(text[end - 1])) --end;
        uint32_t value = 0;  // wraps like the frame's low byte: only that is sent
        for (size_t i = begin; i < end; ++i) {
            const int digit = HexDigitValue(text[i]);
            if (digit < 0) return Refuse(Format("'%c' is not a hexadecimal digit (0-9, a-f, A-F)", text[i]));
            // Digits beyond eight push the top ones out: "123456789" leaves 0x23456789, whose low
            // byte is still 0x89.
            value = value * 16 + static_cast<uint32_t>(digit);
        }
        // A value that wraps to -1 would read as the list's end; only its low
        // byte is sent, so that is what it keeps.
        if (value == 0xFFFFFFFFu) value = 0xFF;
        parse.values.push_back(static_cast<int32_t>(value));
        if (parse.values.size() > kMaxCustomValues) {
            return Refuse(
                Format("a frame holds at most %zu values (device id, length, mode and data)", kMaxCustomValues));
        }
        if (comma == std::string::npos) return parse;
        // After a trailing comma the next pass finds an empty field at the text's end, so "1a,"
        // gives two values, 0x1A and 0.
        start = comma + 1;
    }
}

int32_t ParseMonitorAddress(const std::string& text, int32_t current)
{
    unsigned int value = 0;
    if (text.size() > kMonitorAddressMaxChars || std::sscanf(text.c_str(), "%x", &value) != 1) return current;
    const auto address = static_cast<int32_t>(value);
    // Eight digits can set the top bit, so "ffffffff" arrives here as -1 and gives 0, while
    // "12345" stays positive and gives 0xFFFF.
    if (address < 0) return 0;
    return address > 0xFFFF ? 0xFFFF : address;
}

std::string FormatMonitorAddress(int32_t address) { return Format("%x", static_cast<unsigned>(address)); }

std::optional<std::array<std::string, kMonitorSlots>> MonitorTexts(const std::string& list)
{
    std::array<std::string, kMonitorSlots> texts;
    size_t slot = 0;
    size_t start = 0;
    while (true) {
        const size_t comma = list.find(',', start);
        // Tested before the slot is written, so a ninth field, even an empty one, ends the parse
        // instead of running past the array.
        if (slot == kMonitorSlots) return std::nullopt;
        texts[slot] = list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        if (texts[slot].size() > kMonitorAddressMaxChars) return std::nullopt;
        ++slot;
        if (comma == std::string::npos) return texts;
        start = comma + 1;
    }
}

std::string MonitorList(const std::array<std::string, kMonitorSlots>& texts)
{
    std::string list;
    for (size_t slot = 0; slot < texts.size(); ++slot) list += (slot == 0 ? "" : ",") + texts[slot];
    return list;
}
