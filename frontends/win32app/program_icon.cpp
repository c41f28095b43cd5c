/*
 * Turns the resources' XPM into an HICON: XpmPixels decodes it, MakeIcon builds the bitmaps, and
 * ProgramIcon keeps the result for later calls.
 */
#include "win32app/program_icon.h"

#include <cstring>
#include <vector>

#include "res/resources.h"
#include "win32app/xpm_pixels.h"

namespace {

// A 32-bit colour bitmap with its alpha, and an all-clear mask beside it:
// the alpha says what shows.
HICON MakeIcon(const Pixels& pixels)
{
    BITMAPV5HEADER header{};
    header.bV5Size = sizeof header;
    header.bV5Width = pixels.width;
    header.bV5Height = -pixels.height;  // top row first
    header.bV5Planes = 1;
    header.bV5BitCount = 32;
    header.bV5Compression = BI_BITFIELDS;
    header.bV5RedMask = 0x00FF0000;
    header.bV5GreenMask = 0x0000FF00;
    header.bV5BlueMask = 0x000000FF;
    header.bV5AlphaMask = 0xFF000000;
    void* bits = nullptr;
    const HDC screen = ::GetDC(nullptr);
    const HBITMAP colour = ::CreateDIBSection(screen, reinterpret_cast<BITMAPINFO*>(&header), DIB_RGB_COLORS, &bits,
                                              nullptr, 0);
    ::ReleaseDC(nullptr, screen);
    if (colour == nullptr) return nullptr;
    // One copy does for the whole image, because rows of 32-bit pixels need no padding.
    std::memcpy(bits, pixels.argb.data(), pixels.argb.size() * sizeof(uint32_t));
    // Rows of a one-bit bitmap are padded to 16 bits: a width of 33 gives (33 + 15) / 16 = 3
    // words, or 6 bytes a row.
    const std::vector<uint8_t> clear((pixels.width + 15) / 16 * 2 * pixels.height, 0);
    const HBITMAP mask = ::CreateBitmap(pixels.width, pixels.height, 1, 1, clear.data());
    ICONINFO info{TRUE, 0, 0, mask, colour};
    // CreateIconIndirect copies both bitmaps, so they are deleted here whether or not it succeeds.
    const HICON icon = ::CreateIconIndirect(&info);
    ::DeleteObject(mask);
    ::DeleteObject(colour);
    return icon;
}

}  // namespace

HICON ProgramIcon()
{
    static const HICON icon = [] {
        const Pixels pixels = XpmPixels(ProgramIconXpm());
        // An empty argb means the XPM could not be read; the stock application icon then stands
        // in.
        return pixels.argb.empty() ? ::LoadIcon(nullptr, IDI_APPLICATION) : MakeIcon(pixels);
    }();
    return icon;
}
