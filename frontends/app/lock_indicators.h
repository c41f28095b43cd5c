#pragma once
// Whether Caps, Num and Scroll Lock are on, where the platform can tell:
// the X server can; Wayland and the offscreen platform cannot.
#include <optional>

struct LockStates {
    bool caps = false;
    bool num = false;
    bool scroll = false;
};

std::optional<LockStates> ReadLockStates();
