#include "win32app/pane_child.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <tuple>
#include <utility>

#include "platform/draw_context.h"
#include "win32app/debugger_words.h"
#include "win32app/window_class.h"

namespace {

constexpr UINT kRefresh = WM_APP + 1;  // posted: the lines or the scroll changed
constexpr int kRedrawsAfterASizeChange = 2;
constexpr UINT_PTR kCheckTimer = 1;
constexpr UINT_PTR kRefreshTimer = 2;
// Lines come in bursts (a cycle's frames with Display Comm Data on): they
// are shown together, at most this often, each refresh scrolling by all of
// them at once.
constexpr DWORD kRefreshEveryMs = 200;
constexpr UINT kCheckEveryMs = 2000;

// What the pane's draw puts where, kept for the paints that follow.
template <typename Shown>
class TextCapture : public DrawContext {
public:
    explicit TextCapture(std::vector<Shown>& shown) : m_shown(shown) {}
    void TextOut(int x, int y, const char* text, int length) override
    {
        m_shown.push_back({x, y, {text, text + length}});
    }

private:
    std::vector<Shown>& m_shown;
};

}  // namespace

void PaneChild::Register(HINSTANCE instance)
{
    RegisterWindowClass(instance, kClassName, WindowProcedure<PaneChild>,
                        static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
}

PaneChild::PaneChild(HWND parent)
{
    m_hwnd = ::CreateWindowExA(WS_EX_CLIENTEDGE, kClassName, "",
                               WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL | WS_TABSTOP, 0, 0, 10, 10, parent,
                               nullptr, ::GetModuleHandleA(nullptr), this);
    const HDC dc = ::GetDC(m_hwnd);
    TEXTMETRICA metrics{};
    ::GetTextMetricsA(dc, &metrics);  // the default font's, which the lines are drawn in
    ::ReleaseDC(m_hwnd, dc);
    m_textHeight = metrics.tmHeight;
    m_pane.OnInitialUpdate();
    Refresh();  // the scroll sizes of what it holds: none yet
    if (Debugging()) {
        m_pane.SetLineObserver([](const std::string& line) { TellDebugger("pane line: " + line); });
        ::SetTimer(m_hwnd, kCheckTimer, kCheckEveryMs, nullptr);
    }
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
        case WM_ERASEBKGND: return 1;  // each paint fills what it paints
        case WM_SIZE: OnSize(); return 0;
        case WM_VSCROLL: OnScroll(SB_VERT, LOWORD(wParam)); return 0;
        case WM_HSCROLL: OnScroll(SB_HORZ, LOWORD(wParam)); return 0;
        case WM_KEYDOWN: OnKey(wParam); return 0;
        case WM_MOUSEWHEEL: OnWheel(GET_WHEEL_DELTA_WPARAM(wParam)); return 0;
        case WM_LBUTTONDOWN: ::SetFocus(m_hwnd); return 0;  // a click makes it the active pane
        case WM_SETFOCUS:
        case WM_KILLFOCUS: ::RedrawWindow(m_hwnd, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE); return 0;
        case WM_NCPAINT: {
            const LRESULT painted = ::DefWindowProcA(m_hwnd, message, wParam, lParam);
            if (::GetFocus() == m_hwnd) DrawFocusBorder();
            return painted;
        }
        case kRefresh: {
            const DWORD since = ::GetTickCount() - m_lastRefreshTick;
            if (since < kRefreshEveryMs) {
                ::SetTimer(m_hwnd, kRefreshTimer, kRefreshEveryMs - since, nullptr);
                return 0;
            }
            RefreshNow();
            return 0;
        }
        case WM_TIMER:
            if (wParam == kCheckTimer) CheckAgainstAFreshPaint();
            if (wParam == kRefreshTimer) {
                ::KillTimer(m_hwnd, kRefreshTimer);
                RefreshNow();
            }
            return 0;
        default: return ::DefWindowProcA(m_hwnd, message, wParam, lParam);
    }
}

void PaneChild::RefreshNow()
{
    m_refreshPosted = false;  // lines added from here on ask again
    m_lastRefreshTick = ::GetTickCount();
    Refresh();
}

// The pane's draw, then the window follows it: what it shows moves with the
// scroll, and the rows whose text changed are painted again.
void PaneChild::Refresh()
{
    const std::vector<ShownText> before = std::move(m_shown);
    TakePendingScroll();
    DrawTheLines();
    FollowTheScroll();
    RepaintChangedRows(before);
}

// Setting the scroll sizes may show or hide a scroll bar, which changes the
// client area: the draw runs again for it, keeping the end in view.
void PaneChild::DrawTheLines()
{
    for (int pass = 0; pass < kRedrawsAfterASizeChange; ++pass) {
        const bool atEnd = pass > 0 && AtEnd();
        m_sizeChangedWhileDrawing = false;
        m_shown.clear();
        m_drawing = true;
        TextCapture<ShownText> capture(m_shown);
        m_pane.OnDraw(capture);
        m_drawing = false;
        if (atEnd) SetPosition(SB_VERT, INT_MAX);
        if (!m_sizeChangedWhileDrawing) return;
    }
}

// The pixels the window shows move by the scroll; what comes into view, and
// whatever was waiting to be painted, is painted.
void PaneChild::FollowTheScroll()
{
    const POINT now = Position();
    const int dx = m_shownAt.x - now.x, dy = m_shownAt.y - now.y;
    m_shownAt = now;
    if (dx == 0 && dy == 0) return;
    RECT client{};
    ::GetClientRect(m_hwnd, &client);
    if (dx != 0 || std::abs(dy) >= client.bottom) {
        ::InvalidateRect(m_hwnd, nullptr, FALSE);
        return;
    }
    const HRGN waiting = ::CreateRectRgn(0, 0, 0, 0);
    const bool someWaiting = ::GetUpdateRgn(m_hwnd, waiting, FALSE) > NULLREGION;
    ::ScrollWindowEx(m_hwnd, 0, dy, nullptr, nullptr, nullptr, nullptr, SW_INVALIDATE);
    if (someWaiting) {
        ::OffsetRgn(waiting, 0, dy);
        ::InvalidateRgn(m_hwnd, waiting, FALSE);
    }
    ::DeleteObject(waiting);
}

void PaneChild::RepaintChangedRows(const std::vector<ShownText>& before)
{
    std::map<int, const ShownText*> rows;  // by the row's top, each that changed: what it showed
    for (const ShownText& text : before) rows[text.y] = &text;
    for (const ShownText& text : m_shown) {
        const auto was = rows.find(text.y);
        if (was != rows.end() && *was->second == text) {
            rows.erase(was);
        } else {
            rows[text.y] = &text;
        }
    }
    RECT client{};
    ::GetClientRect(m_hwnd, &client);
    for (const auto& [top, unused] : rows) {
        const RECT row{0, top - m_shownAt.y, client.right, top - m_shownAt.y + RowHeight()};
        if (row.bottom > 0 && row.top < client.bottom) ::InvalidateRect(m_hwnd, &row, FALSE);
    }
}

void PaneChild::OnPaint()
{
    PAINTSTRUCT paint{};
    const HDC dc = ::BeginPaint(m_hwnd, &paint);
    PaintArea(dc, paint.rcPaint);
    ::EndPaint(m_hwnd, &paint);
}

// The area is filled, then its rows drawn over it, off the screen: a short
// line leaves nothing of a longer one behind it, and nothing flickers. The
// bitmap drawn in is kept from paint to paint, as large as the largest area
// painted so far.
void PaneChild::PaintArea(HDC dc, const RECT& area)
{
    const int width = area.right - area.left, height = area.bottom - area.top;
    if (width <= 0 || height <= 0) return;
    if (!m_buffer || width > m_bufferSize.cx || height > m_bufferSize.cy) {
        m_buffer.reset();
        m_bufferSize = {std::max(width, static_cast<int>(m_bufferSize.cx)),
                        std::max(height, static_cast<int>(m_bufferSize.cy))};
        m_buffer.emplace(dc, m_bufferSize);
    }
    const HDC memory = m_buffer->dc;
    const RECT all{0, 0, width, height};
    ::SetViewportOrgEx(memory, 0, 0, nullptr);
    ::FillRect(memory, &all, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
    const int top = area.top + m_shownAt.y, bottom = area.bottom + m_shownAt.y;
    ::SetViewportOrgEx(memory, -(area.left + m_shownAt.x), -top, nullptr);
    for (const ShownText& text : m_shown) {
        if (text.y + RowHeight() <= top || text.y >= bottom) continue;
        ::TextOutA(memory, text.x, text.y, text.text.data(), static_cast<int>(text.text.size()));
        ++m_rowsPainted;
    }
    ::SetViewportOrgEx(memory, 0, 0, nullptr);
    ::BitBlt(dc, area.left, area.top, width, height, memory, 0, 0, SRCCOPY);
}

PaneChild::Buffer::Buffer(HDC like, SIZE size)
    : dc(::CreateCompatibleDC(like)),
      bitmap(::CreateCompatibleBitmap(like, size.cx, size.cy)),
      oldBitmap(::SelectObject(dc, bitmap))
{
}

PaneChild::Buffer::~Buffer()
{
    ::SelectObject(dc, oldBitmap);
    ::DeleteObject(bitmap);
    ::DeleteDC(dc);
}

// The pixels the pane shows against a paint of the whole pane afresh, told
// to a debugger: a test driving the program from outside sees a stale row.
// A paint owed is made first; lines held back for the next refresh are not
// drawn yet either way.
void PaneChild::CheckAgainstAFreshPaint()
{
    ::UpdateWindow(m_hwnd);
    RECT client{};
    ::GetClientRect(m_hwnd, &client);
    if (client.right <= 0 || client.bottom <= 0) return;
    const HDC window = ::GetDC(m_hwnd);
    const HDC memory = ::CreateCompatibleDC(window);
    BITMAPINFO info{};
    info.bmiHeader = {sizeof info.bmiHeader, client.right, -client.bottom, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    const size_t count = static_cast<size_t>(client.right) * static_cast<size_t>(client.bottom);
    std::vector<uint32_t> shown(count), fresh(count);
    const HBITMAP bitmap = ::CreateCompatibleBitmap(window, client.right, client.bottom);
    const HGDIOBJ old = ::SelectObject(memory, bitmap);
    ::BitBlt(memory, 0, 0, client.right, client.bottom, window, 0, 0, SRCCOPY);
    ::SelectObject(memory, old);
    ::GetDIBits(memory, bitmap, 0, static_cast<UINT>(client.bottom), shown.data(), &info, DIB_RGB_COLORS);
    ::SelectObject(memory, bitmap);
    const int painted = m_rowsPainted;
    PaintArea(memory, client);
    m_rowsPainted = painted;
    ::SelectObject(memory, old);
    ::GetDIBits(memory, bitmap, 0, static_cast<UINT>(client.bottom), fresh.data(), &info, DIB_RGB_COLORS);
    ::DeleteObject(bitmap);
    ::DeleteDC(memory);
    ::ReleaseDC(m_hwnd, window);
    const auto differs = std::mismatch(shown.begin(), shown.end(), fresh.begin()).first;
    TellDebugger("pane check: " + m_pane.Label() +
                 (differs == shown.end() ? "as painted afresh"
                                         : "row " + std::to_string((differs - shown.begin()) / client.right) +
                                               " differs from a fresh paint"));
}

// A pane that showed its end goes on showing it; every pixel is painted
// again, at the new size.
void PaneChild::OnSize()
{
    RECT outer{};
    ::GetWindowRect(m_hwnd, &outer);
    m_height = outer.bottom - outer.top;
    if (m_drawing) {
        m_sizeChangedWhileDrawing = true;
        return;
    }
    const bool atEnd = AtEnd();
    SetScrollSizes(m_sizes);
    if (atEnd) SetPosition(SB_VERT, INT_MAX);
    m_shownAt = Position();
    ::InvalidateRect(m_hwnd, nullptr, FALSE);
}

// The thumb is as long as the view is to the whole; a page is what the view
// shows. A bar shows only while some of the content is out of view.
void PaneChild::SetScrollSizes(const ScrollSizes& sizes)
{
    m_sizes = sizes;
    for (int pass = 0; pass < 2; ++pass) {  // again once one bar has taken room from the other
        RECT client{};
        ::GetClientRect(m_hwnd, &client);
        for (const auto& [bar, total, page] : {std::tuple{SB_HORZ, sizes.totalWidth, client.right},
                                               std::tuple{SB_VERT, sizes.totalHeight, client.bottom}}) {
            SCROLLINFO now{sizeof now, SIF_RANGE | SIF_PAGE, 0, 0, 0, 0, 0};
            ::GetScrollInfo(m_hwnd, bar, &now);
            SCROLLINFO info{sizeof info,
                            SIF_RANGE | SIF_PAGE,
                            0,
                            std::max(0, total - 1),
                            static_cast<UINT>(std::max(0L, page)),
                            0,
                            0};
            // A bar drawn again for nothing costs the window thread a paint of its own.
            if (now.nMin != info.nMin || now.nMax != info.nMax || now.nPage != info.nPage)
                ::SetScrollInfo(m_hwnd, bar, &info, TRUE);
        }
    }
}

void PaneChild::ShowEnd()
{
    SetPosition(SB_HORZ, 0);
    SetPosition(SB_VERT, INT_MAX);
}

// Taken at the next refresh, before the pane draws, as it would be on one
// thread: a scroll on its own could land after the draw that showed the end.
void PaneChild::ScrollToPosition(int x, int y)
{
    {
        std::lock_guard lock(m_scrollLock);
        // A newer request replaces one not yet taken; just the last one counts.
        m_pendingScroll = POINT{x, y};
    }
    Invalidate();
}

void PaneChild::Invalidate()
{
    if (!m_refreshPosted.exchange(true)) ::PostMessageA(m_hwnd, kRefresh, 0, 0);
}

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
    SCROLLINFO now{sizeof now, SIF_ALL, 0, 0, 0, 0, 0};
    ::GetScrollInfo(m_hwnd, bar, &now);
    const int last = std::max(now.nMin, now.nMax - std::max(static_cast<int>(now.nPage), 1) + 1);
    if (std::clamp(position, now.nMin, last) == now.nPos) return;
    SCROLLINFO info{sizeof info, SIF_POS, 0, 0, 0, position, 0};
    ::SetScrollInfo(m_hwnd, bar, &info, TRUE);
}

POINT PaneChild::Position() const { return {::GetScrollPos(m_hwnd, SB_HORZ), ::GetScrollPos(m_hwnd, SB_VERT)}; }

int PaneChild::RowHeight() const { return std::max(m_sizes.lineHeight, m_textHeight); }

bool PaneChild::AtEnd() const
{
    SCROLLINFO info{sizeof info, SIF_ALL, 0, 0, 0, 0, 0};
    ::GetScrollInfo(m_hwnd, SB_VERT, &info);
    return info.nPos + static_cast<int>(info.nPage) >= info.nMax;
}

void PaneChild::OnScroll(int bar, WPARAM code)
{
    SCROLLINFO info{sizeof info, SIF_ALL, 0, 0, 0, 0, 0};
    ::GetScrollInfo(m_hwnd, bar, &info);
    const int line = std::max(1, bar == SB_VERT ? m_sizes.lineHeight : m_sizes.lineWidth);
    const int page = std::max(line, static_cast<int>(info.nPage) - line);  // a line of the last page stays
    int position = info.nPos;
    switch (code) {
        case SB_LINEUP: position -= line; break;
        case SB_LINEDOWN: position += line; break;
        case SB_PAGEUP: position -= page; break;
        case SB_PAGEDOWN: position += page; break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: position = info.nTrackPos; break;
        case SB_TOP: position = info.nMin; break;
        case SB_BOTTOM: position = info.nMax; break;
        default: return;
    }
    ScrollTo(bar, position);
}

void PaneChild::OnKey(WPARAM key)
{
    switch (key) {
        case VK_UP: OnScroll(SB_VERT, SB_LINEUP); break;
        case VK_DOWN: OnScroll(SB_VERT, SB_LINEDOWN); break;
        case VK_PRIOR: OnScroll(SB_VERT, SB_PAGEUP); break;
        case VK_NEXT: OnScroll(SB_VERT, SB_PAGEDOWN); break;
        case VK_HOME: OnScroll(SB_VERT, SB_TOP); break;
        case VK_END: OnScroll(SB_VERT, SB_BOTTOM); break;
        case VK_LEFT: OnScroll(SB_HORZ, SB_LINEUP); break;
        case VK_RIGHT: OnScroll(SB_HORZ, SB_LINEDOWN); break;
        default: break;
    }
}

// As many lines a notch as the system says, or a page.
void PaneChild::OnWheel(int delta)
{
    m_wheelDelta += delta;
    const int notches = m_wheelDelta / WHEEL_DELTA;
    m_wheelDelta %= WHEEL_DELTA;
    UINT lines = 3;
    ::SystemParametersInfoA(SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
    for (int notch = 0; notch < std::abs(notches); ++notch) {
        if (lines == WHEEL_PAGESCROLL) {
            OnScroll(SB_VERT, notches > 0 ? SB_PAGEUP : SB_PAGEDOWN);
            continue;
        }
        for (UINT line = 0; line < lines; ++line) OnScroll(SB_VERT, notches > 0 ? SB_LINEUP : SB_LINEDOWN);
    }
}

void PaneChild::ScrollTo(int bar, int position)
{
    SetPosition(bar, position);
    FollowTheScroll();
}

// The border in the highlight colour, over the sunken edge.
void PaneChild::DrawFocusBorder()
{
    RECT outer{};
    ::GetWindowRect(m_hwnd, &outer);
    RECT border{0, 0, outer.right - outer.left, outer.bottom - outer.top};
    const HDC dc = ::GetWindowDC(m_hwnd);
    const HBRUSH highlight = ::GetSysColorBrush(COLOR_HIGHLIGHT);
    ::FrameRect(dc, &border, highlight);
    ::InflateRect(&border, -1, -1);
    ::FrameRect(dc, &border, highlight);
    ::ReleaseDC(m_hwnd, dc);
}
