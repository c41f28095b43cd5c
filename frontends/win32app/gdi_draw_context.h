#pragma once
// The core's draw context on a window's device context: text with its top
// left at the point, black on an opaque white background, in the panel's
// fixed-pitch font.
#include <windows.h>

#include "platform/draw_context.h"

class GdiDrawContext : public DrawContext {
public:
    GdiDrawContext(HDC dc, HFONT font);
    ~GdiDrawContext() override;
    GdiDrawContext(const GdiDrawContext&) = delete;
    GdiDrawContext& operator=(const GdiDrawContext&) = delete;

    // The texts are 8-bit: each byte one character.
    void TextOut(int x, int y, const char* text, int length) override;

    // A fixed-pitch font whose characters advance at most 8 pixels, as the
    // panel's cells are laid out; the caller owns it (DeleteObject).
    static HFONT MakeCellFont();

private:
    HDC m_dc;
    HGDIOBJ m_oldFont;
};
