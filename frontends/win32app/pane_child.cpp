/*
 * Hosts a CListDisp in a scrolling child window, with the scroll bars themselves holding the
 * position. OnScroll and SetPosition change it, and OnPaint turns it into the viewport origin
 * before the pane draws. ScrollToPosition touches no scroll bar: it stores a request under
 * m_scrollLock and posts a repaint, and OnPaint applies the request through TakePendingScroll.
 * m_paintDc is set just for the length of a paint, which is how ShowEnd knows whether there is a
 * drawing in progress to move.
 */
#include "win32app/pane_child.h"

#include <algorithm>
#include <climits>
#include <tuple>
#include <utility>

#include "win32app/gdi_draw_context.h"
#include "win32app/window_class.h"

namespace {
constexpr UINT kInvalidate = WM_APP + 1;  // posted: repaint without erasing
}  // namespace

void PaneChild::Register(HINSTANCE instance)
{
    RegisterWindowClass(instance, kClassName, WindowProcedure<PaneChild>,
                        static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
}

PaneChild::PaneChild(HWND parent, HFONT font) : m_font(font)
{
    m_hwnd = ::CreateWindowExA(WS_EX_CLIENTEDGE, kClassName, "", WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL |
                               WS_TABSTOP, 0, 0, 10, 10, parent, nullptr, ::GetModuleHandleA(nullptr), this);
    // Comes after CreateWindowExA, so whatever the pane asks of this window finds m_hwnd set.
    m_pane.OnInitialUpdate();
}

PaneChild::~PaneChild()
{
    // Detached first, so the messages DestroyWindow sends go to DefWindowProcA and not to an
    // object being destroyed.
    DetachWindow(m_hwnd);
    ::DestroyWindow(m_hwnd);
}

LRESULT PaneChild::OnMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
        case WM_PAINT: OnPaint(); return 0;
        case WM_SIZE: {
            RECT outer{};
            ::GetWindowRect(m_hwnd, &outer);
            // The whole window's height, border and horizontal scroll bar included, not the client
            // height. It is atomic, so WindowHeight can read it from another thread.
            m_height = outer.bottom - outer.top;
            return 0;
        }
        case WM_VSCROLL: OnScroll(SB_VERT, wParam); return 0;
        case WM_HSCROLL: OnScroll(SB_HORZ, wParam); return 0;
        case WM_LBUTTONDOWN: ::SetFocus(m_hwnd); return 0;  // a click makes it the active pane
        case kInvalidate: ::InvalidateRect(m_hwnd, nullptr, FALSE); return 0;
        default: return ::DefWindowProcA(m_hwnd, message, wParam, lParam);
    }
}

void PaneChild::OnPaint()
{
    PAINTSTRUCT paint{};
    m_paintDc = ::BeginPaint(m_hwnd, &paint);
    // Must precede SetViewportOrgEx, which reads the positions this call may change.
    TakePendingScroll();
    ::SetViewportOrgEx(m_paintDc, -::GetScrollPos(m_hwnd, SB_HORZ), -::GetScrollPos(m_hwnd, SB_VERT), nullptr);
    {
        GdiDrawContext dc(m_paintDc, m_font);
        m_pane.OnDraw(dc);
    }
    ::EndPaint(m_hwnd, &paint);
    m_paintDc = nullptr;
}

void PaneChild::SetScrollSizes(const ScrollSizes& sizes)
{
    m_sizes = sizes;
    RECT client{};
    ::GetClientRect(m_hwnd, &client);
    for (const auto& [bar, total, page] : {std::tuple{SB_HORZ, sizes.totalWidth, client.right},
                                           std::tuple{SB_VERT, sizes.totalHeight, client.bottom}}) {
        // Windows stops the position at nMax - nPage + 1: a total of 1000 with a page of 300 gives
        // the range 0 to 999 and a last position of 700, where the final page just fits. A total
        // of 0 gives the range 0 to 0.
        SCROLLINFO info{sizeof info, SIF_RANGE | SIF_PAGE, 0, std::max(0, total - 1), static_cast<UINT>(page), 0, 0};
        ::SetScrollInfo(m_hwnd, bar, &info, TRUE);
    }
}

// The paint under way follows at once.
void PaneChild::ShowEnd()
{
    SetPosition(SB_HORZ, 0);
    // INT_MAX is cut down to the last position, so the end needs no working out here.
    SetPosition(SB_VERT, INT_MAX);
    if (m_paintDc)
        ::SetViewportOrgEx(m_paintDc, -::GetScrollPos(m_hwnd, SB_HORZ), -::GetScrollPos(m_hwnd, SB_VERT), nullptr);
}

// Taken at the next paint, before the pane draws, as it would be on one
// thread: a scroll on its own could land after the paint that showed the end.
void PaneChild::ScrollToPosition(int x, int y)
{
    {
        std::lock_guard lock(m_scrollLock);
        // A newer request replaces one not yet taken; just the last one counts.
        m_pendingScroll = POINT{x, y};
    }
    Invalidate();
}

void PaneChild::Invalidate() { ::PostMessageA(m_hwnd, kInvalidate, 0, 0); }

void PaneChild::TakePendingScroll()
{
    std::optional<POINT> scroll;
    {
        std::lock_guard lock(m_scrollLock);
        // Taken and cleared in one step under the lock, so a request is applied once, and the
        // scroll bar calls below run without the lock.
        scroll = std::exchange(m_pendingScroll, std::nullopt);
    }
    if (!scroll) return;
    SetPosition(SB_HORZ, scroll->x);
    SetPosition(SB_VERT, scroll->y);
}

// The scroll bar keeps the position inside its range.
void PaneChild::SetPosition(int bar, int position)
{
    SCROLLINFO info{sizeof info, SIF_POS, 0, 0, 0, position, 0};
    ::SetScrollInfo(m_hwnd, bar, &info, TRUE);
}

void PaneChild::OnScroll(int bar, WPARAM wParam)
{
    SCROLLINFO info{sizeof info, SIF_ALL, 0, 0, 0, 0, 0};
    ::GetScrollInfo(m_hwnd, bar, &info);
    // At least 1, so a line step still moves while m_sizes holds no line size.
    const int line = std::max(1, bar == SB_VERT ? m_sizes.lineHeight : m_sizes.lineWidth);
    const int page = std::max(1, static_cast<int>(info.nPage));
    int position = info.nPos;
    switch (LOWORD(wParam)) {
        case SB_LINEUP: position -= line; break;
        case SB_LINEDOWN: position += line; break;
        case SB_PAGEUP: position -= page; break;
        case SB_PAGEDOWN: position += page; break;
        case SB_THUMBTRACK:
        // nTrackPos carries the full 32-bit position, where the message's own high word has just
        // 16 bits.
        case SB_THUMBPOSITION: position = info.nTrackPos; break;
        case SB_TOP: position = info.nMin; break;
        case SB_BOTTOM: position = info.nMax; break;
        default: return;
    }
    SetPosition(bar, position);
    ::InvalidateRect(m_hwnd, nullptr, TRUE);
}
