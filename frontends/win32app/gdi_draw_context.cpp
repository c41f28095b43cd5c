/*
 * Draws text on a borrowed device context: the constructor selects the font and sets the colours,
 * and the destructor selects the earlier font back.
 */
#include "win32app/gdi_draw_context.h"

GdiDrawContext::GdiDrawContext(HDC dc, HFONT font) : m_dc(dc), m_oldFont(::SelectObject(dc, font))
{
    ::SetTextColor(m_dc, RGB(0, 0, 0));
    ::SetBkColor(m_dc, RGB(255, 255, 255));
    ::SetBkMode(m_dc, OPAQUE);
}

GdiDrawContext::~GdiDrawContext() { ::SelectObject(m_dc, m_oldFont); }

void GdiDrawContext::TextOut(int x, int y, const char* text, int length) { ::TextOutA(m_dc, x, y, text, length); }

HFONT GdiDrawContext::MakeCellFont()
{
    // A negative height asks for characters 13 units high, not for cells of that height.
    return ::CreateFontA(-13, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                         CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, FIXED_PITCH | FF_MODERN, "Courier New");
}
