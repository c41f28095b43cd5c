#pragma once
// The main frame on Windows: the menu bar and accelerators of the
// resources and the Datalog menu after them, the live view above the four
// panes (DTC Code, Comm err, XMIT, RCVD), and the status bar with the
// highlighted item's prompt, the recording's word and the link's figures. Lines that
// reach the Comm err pane from other threads are posted to it.
#include <windows.h>

#include <array>
#include <functional>
#include <memory>
#include <string>

#include "panes/main_frame_panes.h"
#include "win32app/datalog_menu.h"
#include "win32app/pane_child.h"
#include "win32app/view_child.h"

struct FrameServices {
    Clock& clock;
    FileSystem& files;
    PortOpener& ports;
    Recorder* recorder;                             // none: not recorded
    std::function<std::string()> whyConnectFailed;  // for a person; empty when no reason is known
    LinkStatistics& statistics;                     // told every connection, for the status bar
    RecorderSwitch* recordSwitch;                   // none: nothing is recorded at all
};

class FrameWindow : public MainFramePanes {
public:
    static constexpr const char* kClassName = "KestraneFrame";
    static constexpr int kViewHeight = 400;
    static constexpr int kPaneHeight = 50;

    FrameWindow(HINSTANCE instance, const FrameServices& services, const std::string& caption);
    ~FrameWindow();
    FrameWindow(const FrameWindow&) = delete;
    FrameWindow& operator=(const FrameWindow&) = delete;

    HWND Handle() const { return m_hwnd; }
    ViewChild& LiveView() { return *m_view; }
    // From any thread: the line goes to the Comm err pane on the window's.
    void PostCommError(const std::string& line);

private:
    template <typename Window>
    friend LRESULT CALLBACK WindowProcedure(HWND, UINT, WPARAM, LPARAM);
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
    void OnCreate();
    void OnSize();
    void OnCommand(int commandId);
    void OnInitMenuPopup(HMENU popup);
    void OnMenuSelect(int item, UINT flags);
    void MoveActivePane(int step);
    void SayOnStatusBar(const std::string& text);
    HMENU BuildMenuBar() const;

    FrameServices m_services;
    DatalogMenu m_datalog;
    HWND m_hwnd = nullptr;
    HWND m_statusBar = nullptr;
    HFONT m_font = nullptr;
    // The panes before the view, so that the view's session, whose receive
    // thread writes to them, goes first.
    std::array<std::unique_ptr<PaneChild>, 4> m_panes;
    std::unique_ptr<ViewChild> m_view;
};
