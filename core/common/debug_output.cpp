#include "common/debug_output.h"

#include <cstdio>
#include <cstdlib>

void OutputDebugText(const char* text)
{
    static const bool enabled = std::getenv("KESTRANE_DEBUG") != nullptr;
    if (enabled) std::fputs(text, stderr);
}
