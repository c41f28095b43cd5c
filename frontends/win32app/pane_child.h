#pragma once
// A text pane of the main frame: a child window with scroll bars that
// hosts a CListDisp and paints it. What the receive thread asks of it
// (a repaint, a scroll) is posted to the window thread, never sent.
#include <windows.h>

#include <atomic>
#include <mutex>
#include <optional>

#include "panes/list_disp.h"
#include "platform/pane_window.h"

class PaneChild : public PaneWindow {
public:
    static constexpr const char* kClassName = "KestranePane";
    static void Register(HINSTANCE instance);

    PaneChild(HWND parent, HFONT font);
    ~PaneChild() override;
    PaneChild(const PaneChild&) = delete;
    PaneChild& operator=(const PaneChild&) = delete;

    HWND Handle() const { return m_hwnd; }
    CListDisp& Pane() { return m_pane; }

    int WindowHeight() override { return m_height; }
    void SetScrollSizes(const ScrollSizes& sizes) override;
    void ShowEnd() override;
    void ScrollToPosition(int x, int y) override;
    void Invalidate() override;

private:
    template <typename Window>
    friend LRESULT CALLBACK WindowProcedure(HWND, UINT, WPARAM, LPARAM);
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
    void OnPaint();
    void OnScroll(int bar, WPARAM wParam);
    void TakePendingScroll();
    void SetPosition(int bar, int position);

    HWND m_hwnd = nullptr;
    HFONT m_font;
    CListDisp m_pane{*this};
    std::atomic<int> m_height{0};
    std::mutex m_scrollLock;
    std::optional<POINT> m_pendingScroll;  // asked from any thread, taken at the next paint
    HDC m_paintDc = nullptr;               // while painting
    ScrollSizes m_sizes;
};
