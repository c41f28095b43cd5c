#pragma once
// The text cell, in pixels, that the panes and the live panel lay their
// text out by; the view sets it at construction.
#include <cstdint>

extern int32_t g_charWidth;
extern int32_t g_lineHeight;
