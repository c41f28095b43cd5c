#pragma once
// A text pane of the main frame: a child window with scroll bars that
// hosts a CListDisp. What the receive thread asks of it (a repaint, a
// scroll) is posted to the window thread, never sent, and requests that
// come while one is on its way ride with it; lines are shown at most five
// times a second.
//
// The pane's draw runs when its lines change, into a list of what goes
// where; the window then moves what it already shows by the scroll and
// repaints only the rows whose text changed or came into view. Each paint
// fills its whole area before it draws, so no pixel of an older line
// stays. Wheel and keys scroll it as any Windows list; a highlighted border
// says it has the focus. When debugging, it tells each line it takes, and
// every two seconds whether what it shows is what a fresh paint shows.
#include <windows.h>

#include <atomic>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "panes/list_disp.h"
#include "platform/pane_window.h"

class PaneChild : public PaneWindow {
public:
    static constexpr const char* kClassName = "KestranePane";
    static void Register(HINSTANCE instance);

    explicit PaneChild(HWND parent);
    ~PaneChild() override;
    PaneChild(const PaneChild&) = delete;
    PaneChild& operator=(const PaneChild&) = delete;

    HWND Handle() const { return m_hwnd; }
    CListDisp& Pane() { return m_pane; }
    // How many times the pane's rows were painted since it was made.
    int RowsPainted() const { return m_rowsPainted; }

    int WindowHeight() override { return m_height; }
    void SetScrollSizes(const ScrollSizes& sizes) override;
    void ShowEnd() override;
    void ScrollToPosition(int x, int y) override;
    void Invalidate() override;

private:
    struct ShownText {
        int x = 0, y = 0;  // in the content's pixels
        std::string text;
        bool operator==(const ShownText&) const = default;
    };

    template <typename Window>
    friend LRESULT CALLBACK WindowProcedure(HWND, UINT, WPARAM, LPARAM);
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
    void RefreshNow();
    void Refresh();
    void DrawTheLines();
    void FollowTheScroll();
    void RepaintChangedRows(const std::vector<ShownText>& before);
    void OnPaint();
    void PaintArea(HDC dc, const RECT& area);
    void CheckAgainstAFreshPaint();
    void OnSize();
    void OnScroll(int bar, WPARAM wParam);
    void OnKey(WPARAM key);
    void OnWheel(int delta);
    void ScrollTo(int bar, int position);
    void TakePendingScroll();
    void SetPosition(int bar, int position);
    POINT Position() const;
    int RowHeight() const;
    bool AtEnd() const;
    void DrawFocusBorder();

    // A memory DC with a bitmap selected into it, for painting off the screen.
    struct Buffer {
        Buffer(HDC like, SIZE size);
        ~Buffer();
        Buffer(const Buffer&) = delete;
        Buffer& operator=(const Buffer&) = delete;
        HDC dc;
        HBITMAP bitmap;
        HGDIOBJ oldBitmap;
    };

    HWND m_hwnd = nullptr;
    CListDisp m_pane{*this};
    std::optional<Buffer> m_buffer;
    SIZE m_bufferSize{0, 0};
    std::atomic<int> m_height{0};
    std::atomic<bool> m_refreshPosted{false};
    std::mutex m_scrollLock;
    std::optional<POINT> m_pendingScroll;  // asked from any thread, taken at the next refresh
    ScrollSizes m_sizes;
    std::vector<ShownText> m_shown;  // what the pane's last draw put where
    POINT m_shownAt{0, 0};           // the scroll position the window's pixels show
    bool m_drawing = false;          // the pane's draw runs: a size change waits for its end
    bool m_sizeChangedWhileDrawing = false;
    int m_textHeight = 0;  // of the window's default font
    int m_wheelDelta = 0;  // part of a notch, kept for the next
    int m_rowsPainted = 0;
    DWORD m_lastRefreshTick = 0;
};
