#pragma once
// The Windows desktop's own menu, after the resources' menus, and the status
// bar's figures: Record Sessions (kept in HKCU\Software\Kestrane), Add Marker
// (Ctrl+M, with a note), Link Statistics (a table), and the recording's and
// the link's words beside the prompt, refreshed twice a second. What they say is the desktops' shared
// DatalogStatusOf; this only shows it.
#include <windows.h>

#include <memory>
#include <string>

#include "win32app/link_statistics_window.h"

class Clock;
class LinkStatistics;
class RecorderSwitch;
class Session;

namespace datalog_command {
inline constexpr int kRecordSessions = 33001;
inline constexpr int kAddMarker = 33002;
inline constexpr int kLinkStatistics = 33003;
}  // namespace datalog_command

class DatalogMenu {
public:
    static constexpr UINT_PTR kStatusTimer = 2;
    static constexpr UINT kStatusRefreshMs = 500;

    // recordSwitch: none when nothing is recorded at all.
    DatalogMenu(Clock& clock, LinkStatistics& statistics, RecorderSwitch* recordSwitch);

    // Appends the menu to the bar and starts the status bar's refresh.
    void Attach(HWND frame, HMENU bar, HWND statusBar);
    // True when the command was the menu's.
    bool OnCommand(Session& session, int commandId);
    void RefreshStatus(Session& session);

private:
    void AddMarker(Session& session);

    Clock& m_clock;
    LinkStatistics& m_statistics;
    RecorderSwitch* m_recordSwitch;
    HWND m_frame = nullptr;
    HMENU m_menu = nullptr;
    HWND m_statusBar = nullptr;
    std::unique_ptr<LinkStatisticsWindow> m_statisticsWindow;
};
