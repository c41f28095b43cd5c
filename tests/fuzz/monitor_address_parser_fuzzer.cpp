// Any text through the monitored-address parser: the address is the one it
// had, or one within 0 .. 0xFFFF.
#include <cstdlib>
#include <string>

#include "view/command_parsers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    constexpr int32_t kCurrent = 0x12345;  // outside the range, to tell "kept" apart
    const int32_t address = ParseMonitorAddress(text, kCurrent);
    if (address != kCurrent && (address < 0 || address > 0xFFFF)) std::abort();
    if (text.size() > kMonitorAddressMaxChars && address != kCurrent) std::abort();
    return 0;
}
