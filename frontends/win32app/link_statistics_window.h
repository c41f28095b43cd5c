#pragma once
// Link Statistics on Windows: a window of its own over the frame with the
// link's figures as a table of two columns, the figure and its value, as
// the desktops word them, as large as its texts; refreshed while it shows,
// hidden by Escape or its close box.
#include <windows.h>

#include "view/link_statistics.h"

class LinkStatisticsWindow {
public:
    static constexpr const char* kClassName = "KestraneLinkStatistics";

    explicit LinkStatisticsWindow(HWND owner);
    ~LinkStatisticsWindow();
    LinkStatisticsWindow(const LinkStatisticsWindow&) = delete;
    LinkStatisticsWindow& operator=(const LinkStatisticsWindow&) = delete;

    void Show();
    bool Visible() const { return m_hwnd != nullptr && ::IsWindowVisible(m_hwnd); }
    void Refresh(const LinkFigures& figures);

private:
    template <typename Window>
    friend LRESULT CALLBACK WindowProcedure(HWND, UINT, WPARAM, LPARAM);
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
    void Create();
    void SizeToTheTexts();

    HWND m_owner;
    HWND m_hwnd = nullptr;
    HWND m_table = nullptr;
    bool m_sized = false;
};
