/*
 * Reads the header, then the palette, then the rows, and drops everything read so far when a check
 * fails.
 */
#include "win32app/xpm_pixels.h"

#include <cstdio>
#include <cstring>
#include <map>

Pixels XpmPixels(const char* const* xpm)
{
    int width = 0, height = 0, colours = 0, perPixel = 0;
    if (std::sscanf(xpm[0], "%d %d %d %d", &width, &height, &colours, &perPixel) != 4 || perPixel != 1 ||
        width <= 0 || height <= 0)
        return {};
    std::map<char, uint32_t> palette;
    for (int i = 1; i <= colours; ++i) {
        const char* line = xpm[i];
        // The key is the first character, even a space: in "  c None" the search starts at the
        // second.
        const char* value = std::strstr(line + 1, " c ");
        if (value == nullptr) return {};
        value += 3;
        unsigned rgb = 0;
        if (std::strcmp(value, "None") == 0) {
            palette[line[0]] = 0;
        } else if (std::sscanf(value, "#%6x", &rgb) == 1) {
            // Opaque: "#FF8000" becomes 0xFFFF8000.
            palette[line[0]] = 0xFF000000u | rgb;
        } else {
            return {};
        }
    }
    Pixels pixels{width, height, {}};
    for (int y = 0; y < height; ++y) {
        // Rows follow the header and the colours: with 3 colours, row 0 is xpm[4].
        const char* row = xpm[1 + colours + y];
        if (static_cast<int>(std::strlen(row)) < width) return {};
        for (int x = 0; x < width; ++x) {
            const auto colour = palette.find(row[x]);
            if (colour == palette.end()) return {};
            pixels.argb.push_back(colour->second);
        }
    }
    return pixels;
}
