#include "common/debug_output.h"

#include <cstdio>
#include <cstdlib>

void OutputDebugText(const char* text)
{
    static const bool enabled = std::getenv("KESTRANE_DEBUG") != nullptr;
    if (!enabled) return;
    // A program ended from outside keeps what it said (stderr to a file may be buffered).
    std::fputs(text, stderr);
    std::fflush(stderr);
}
