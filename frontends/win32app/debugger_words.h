#pragma once
// What the desktop tells a debugger when KESTRANE_DEBUG is set (a paint, a
// pane's line, a box's text, the status bar's words), so that a test can
// follow a run it drives from outside.
#include <windows.h>

#include <cstdlib>
#include <string>

inline bool Debugging()
{
    static const bool debugging = std::getenv("KESTRANE_DEBUG") != nullptr;
    return debugging;
}

inline void TellDebugger(const std::string& words)
{
    if (Debugging()) ::OutputDebugStringA((words + "\n").c_str());
}
