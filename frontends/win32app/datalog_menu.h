#pragma once
// The Windows desktop's own menu, after the resources' menus, and the status
// bar's figures: Record Sessions and Reconnect When Lost (both kept in
// HKCU\Software\Kestrane), Open Recording (a session of the archive, or of
// another archive file, played through the panel and panes), Open Comm Log
// (a comm log played so), Add Marker (Ctrl+M, with a note, live or on the
// session played), View in Browser (the live page of this run on
// 127.0.0.1), Link Statistics (a table), and the recording's and the link's
// words beside the prompt, refreshed twice a second, marked as the
// desktops' shared DatalogStatusOf says; this only shows them.
#include <windows.h>

#include <map>
#include <memory>
#include <string>

#include "desktop/datalog_actions.h"
#include "desktop/datalog_status.h"
#include "win32app/link_statistics_window.h"

class Clock;
class LinkStatistics;
class LiveServing;
class RecorderSwitch;
class ReplayMenu;
class Session;
class StatusBar;

namespace datalog_command {
inline constexpr int kRecordSessions = 33001;
inline constexpr int kAddMarker = 33002;
inline constexpr int kLinkStatistics = 33003;
inline constexpr int kOpenRecording = 33004;
inline constexpr int kViewInBrowser = 33005;
inline constexpr int kReconnectWhenLost = 33006;
inline constexpr int kOpenCommLog = 33007;
inline constexpr int kOpenOtherArchive = 33008;
}  // namespace datalog_command

struct DatalogPlaces {
    std::string archivePath;  // where recordings are kept and looked for; empty: this run records nothing
    ChartHistory& charts;     // the drive a session played shows, and its markers
    LiveServing& page;        // fed from the start, listening once asked
};

class DatalogMenu {
public:
    static constexpr UINT_PTR kStatusTimer = 2;
    static constexpr UINT kStatusRefreshMs = 500;

    // recordSwitch: none when nothing is recorded at all.
    DatalogMenu(Clock& clock, LinkStatistics& statistics, RecorderSwitch* recordSwitch, const DatalogPlaces& places,
                ReplayMenu& replay);

    // Appends the menu to the bar, takes the kept switches into the session
    // and starts the status bar's refresh.
    void Attach(HWND frame, HMENU bar, StatusBar& status, Session& session);
    // True when the command was the menu's.
    bool OnCommand(Session& session, int commandId);
    void OnInitMenuPopup(HMENU popup, Session& session);
    void RefreshStatus(Session& session);
    // The live page's address once it listens; empty before.
    const std::string& PageAddress() const { return m_pageAddress; }
    static const std::map<int, std::string>& Prompts();

private:
    void AddMarker(Session& session);
    void OpenRecording(const std::string& archive);
    void OpenOtherArchive();
    void OpenCommLog();
    void ViewInBrowser();
    void Warn(const std::string& text, const char* caption) const;

    Clock& m_clock;
    LinkStatistics& m_statistics;
    RecorderSwitch* m_recordSwitch;
    DatalogPlaces m_places;
    ReplayMenu& m_replay;
    DatalogActions m_actions;
    HWND m_frame = nullptr;
    HMENU m_menu = nullptr;
    StatusBar* m_status = nullptr;
    std::unique_ptr<LinkStatisticsWindow> m_statisticsWindow;
    std::string m_pageAddress;
};
