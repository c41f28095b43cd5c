#pragma once
// The main frame on Windows: the menu bar and accelerators of the
// resources and the Datalog and Replay menus after them, the live view above the four
// panes (DTC Code, Comm err, XMIT, RCVD) in a splitter, the replay's slider while one
// plays, and the status bar with the highlighted item's prompt, the recording's word,
// the link's figures and the lock keys. Opening a menu gives the live view the focus,
// so that its commands reach it. Lines that reach the Comm err pane from other threads
// are posted to it.
#include <windows.h>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "desktop/replayable_ports.h"
#include "panes/main_frame_panes.h"
#include "platform/replay/switchable_clock.h"
#include "win32app/datalog_menu.h"
#include "win32app/pane_child.h"
#include "win32app/replay_menu.h"
#include "win32app/splitter_rows.h"
#include "win32app/status_bar.h"
#include "win32app/view_child.h"

struct FrameServices {
    SwitchableClock& clock;  // the session's: live, or a replay's
    Clock& liveClock;
    FileSystem& files;
    ReplayablePorts& ports;                         // the machine's, or a replay's
    Recorder* recorder;                             // none: not recorded
    std::function<std::string()> whyConnectFailed;  // for a person; empty when no reason is known
    LinkStatistics& statistics;                     // told every connection, for the status bar
    RecorderSwitch* recordSwitch;                   // none: nothing is recorded at all
    DatalogPlaces datalog;
};

class FrameWindow : public MainFramePanes {
public:
    static constexpr const char* kClassName = "KestraneFrame";
    static constexpr int kViewHeight = 400;
    static constexpr int kPaneHeight = 50;
    static constexpr int kLeastWidth = 820;  // the panel's four columns

    FrameWindow(HINSTANCE instance, const FrameServices& services, const std::string& caption);
    ~FrameWindow();
    FrameWindow(const FrameWindow&) = delete;
    FrameWindow& operator=(const FrameWindow&) = delete;

    HWND Handle() const { return m_hwnd; }
    ViewChild& LiveView() { return *m_view; }
    ReplayMenu& Replay() { return m_replay; }
    // From any thread: the line goes to the Comm err pane on the window's.
    void PostCommError(const std::string& line);

private:
    template <typename Window>
    friend LRESULT CALLBACK WindowProcedure(HWND, UINT, WPARAM, LPARAM);
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
    void OnCreate();
    void OnSize();
    // The bars between the rows: dragged with the left button held.
    bool OnSplitterMouse(UINT message, int y);
    int RowsHeight() const;
    void OnCommand(int commandId);
    void OnInitMenuPopup(HMENU popup);
    void OnMenuSelect(int item, UINT flags, HMENU menu);
    void MoveActivePane(int step);
    void SayOnStatusBar(const std::string& text);
    std::string PromptOf(int item, UINT flags) const;
    HMENU BuildMenuBar() const;
    void UseTheKeptPort();

    FrameServices m_services;
    ReplayMenu m_replay;
    DatalogMenu m_datalog;
    HWND m_hwnd = nullptr;
    std::unique_ptr<StatusBar> m_status;
    HFONT m_font = nullptr;
    SplitterRows m_rows{kViewHeight, kPaneHeight};
    std::optional<int> m_dragged;  // the bar held, while the button is down
    int m_dragY = 0;
    // The panes before the view, so that the view's session, whose receive
    // thread writes to them, goes first.
    std::array<std::unique_ptr<PaneChild>, 4> m_panes;
    std::unique_ptr<ViewChild> m_view;
};
