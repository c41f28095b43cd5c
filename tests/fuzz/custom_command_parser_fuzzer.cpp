// Any text through the custom-command parser and, when it is accepted, the
// frame builder: an accepted text holds at most a frame's values, and the
// frame built from it is whole and sums to zero.
#include <cstdlib>
#include <string>

#include "support/core_harness.h"
#include "view/command_parsers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const CustomCommandParse parse = ParseCustomCommand(text);
    if (!parse.accepted) {
        if (parse.refusal.empty() || !parse.values.empty()) std::abort();
        return 0;
    }
    if (parse.values.size() > 31 || text.size() > kCustomCommandMaxChars) std::abort();
    static CoreHarness h;
    CInterp& interp = h.interp();
    interp.SetCustomRequest(parse.values);
    const int n = interp.BuildCustomCommand(interp.m_customRequest);
    if (parse.values.size() < 2) {
        if (n != 0) std::abort();
        return 0;
    }
    if (n != static_cast<int>(parse.values.size()) + 1 || interp.FrameSum(interp.m_frame, n) != 0) std::abort();
    if (interp.m_frame[1] != n + 82) std::abort();
    return 0;
}
