#pragma once
// An XPM image (the program icon's form among the resources) as rows of
// 0xAARRGGBB pixels, top row first; "None" is transparent. Plain values:
// the Windows icon is made from them, and they are checked anywhere.
#include <cstdint>
#include <vector>

struct Pixels {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> argb;  // width * height
};

// One character a pixel, colours as #RRGGBB or None; an empty image for
// anything else.
Pixels XpmPixels(const char* const* xpm);
