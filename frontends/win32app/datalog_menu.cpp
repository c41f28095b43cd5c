#include "win32app/datalog_menu.h"

#include <commctrl.h>
#include <shellapi.h>

#include <cmath>

#include "platform/clock.h"
#include "session/session.h"
#include "setup/live_serving.h"
#include "view/link_statistics.h"
#include "view/recorder.h"
#include "win32app/own_dialogs.h"
#include "win32app/replay_menu.h"
#include "win32app/session_chooser.h"
#include "win32app/template_dialogs.h"

namespace {

constexpr const char* kSettingsKey = "Software\\Kestrane";
constexpr const char* kRecordValue = "RecordSessions";
constexpr int kRecordingPart = 1, kLinkPart = 2;
constexpr COLORREF kRecordingText = RGB(255, 255, 255), kRecordingBackground = RGB(176, 0, 0);
constexpr COLORREF kStaleText = RGB(176, 0, 0);

// On by default, and as the user left it.
bool RecordSessionsSetting()
{
    DWORD on = 1, size = sizeof on;
    ::RegGetValueA(HKEY_CURRENT_USER, kSettingsKey, kRecordValue, RRF_RT_REG_DWORD, nullptr, &on, &size);
    return on != 0;
}

void KeepRecordSessionsSetting(bool on)
{
    const DWORD value = on ? 1 : 0;
    ::RegSetKeyValueA(HKEY_CURRENT_USER, kSettingsKey, kRecordValue, REG_DWORD, &value, sizeof value);
}

}  // namespace

DatalogMenu::DatalogMenu(Clock& clock, LinkStatistics& statistics, RecorderSwitch* recordSwitch,
                         const DatalogPlaces& places, ReplayMenu& replay)
    : m_clock(clock),
      m_statistics(statistics),
      m_recordSwitch(recordSwitch),
      m_places(places),
      m_replay(replay),
      m_actions(places.charts)
{
    if (m_recordSwitch) m_recordSwitch->SetOn(RecordSessionsSetting());
    m_replay.OnClosed([this] { m_actions.Showing(std::nullopt); });
}

void DatalogMenu::Attach(HWND frame, HMENU bar, HWND statusBar)
{
    m_frame = frame;
    m_statusBar = statusBar;
    m_menu = ::CreatePopupMenu();
    const UINT recordState = !m_recordSwitch ? MF_GRAYED : m_recordSwitch->On() ? MF_CHECKED : MF_UNCHECKED;
    ::AppendMenuA(m_menu, MF_STRING | recordState, datalog_command::kRecordSessions, "&Record Sessions");
    const std::string where = m_recordSwitch ? "Archive: " + m_places.archivePath : "Not recording this run";
    ::AppendMenuA(m_menu, MF_STRING | MF_GRAYED, 0, where.c_str());
    ::AppendMenuA(m_menu, MF_SEPARATOR, 0, nullptr);
    ::AppendMenuA(m_menu, MF_STRING, datalog_command::kOpenRecording, "&Open Recording...");
    ::AppendMenuA(m_menu, MF_STRING, datalog_command::kAddMarker, "Add &Marker...\tCtrl+M");
    ::AppendMenuA(m_menu, MF_SEPARATOR, 0, nullptr);
    ::AppendMenuA(m_menu, MF_STRING, datalog_command::kViewInBrowser, "View in &Browser");
    ::AppendMenuA(m_menu, MF_STRING, datalog_command::kLinkStatistics, "&Link Statistics...");
    m_statisticsWindow = std::make_unique<LinkStatisticsWindow>(frame);
    ::AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(m_menu), "D&atalog");
    ::DrawMenuBar(frame);
    // The prompt, then the recording's word, then the link's figures.
    const int parts[] = {300, 460, -1};
    ::SendMessageA(m_statusBar, SB_SETPARTS, 3, reinterpret_cast<LPARAM>(parts));
    ::SetTimer(frame, kStatusTimer, kStatusRefreshMs, nullptr);
}

bool DatalogMenu::OnCommand(Session& session, int commandId)
{
    switch (commandId) {
        case datalog_command::kRecordSessions: {
            if (!m_recordSwitch) return true;
            const bool on = !m_recordSwitch->On();
            m_recordSwitch->SetOn(on);
            KeepRecordSessionsSetting(on);
            ::CheckMenuItem(m_menu, commandId, MF_BYCOMMAND | (on ? MF_CHECKED : MF_UNCHECKED));
            break;
        }
        case datalog_command::kOpenRecording: OpenRecording(); break;
        case datalog_command::kAddMarker: AddMarker(session); break;
        case datalog_command::kViewInBrowser: ViewInBrowser(); break;
        case datalog_command::kLinkStatistics: m_statisticsWindow->Show(); break;
        default: return false;
    }
    RefreshStatus(session);
    return true;
}

void DatalogMenu::OnInitMenuPopup(HMENU popup, Session& session)
{
    if (popup != m_menu) return;
    const DatalogOffers offers = m_actions.OffersOf(session.State(), m_replay.Run().Replaying(), false);
    ::EnableMenuItem(m_menu, datalog_command::kAddMarker, MF_BYCOMMAND | (offers.marker ? MF_ENABLED : MF_GRAYED));
}

// The program's own archive, played through the live session's panel and panes.
void DatalogMenu::OpenRecording()
{
    const std::optional<int64_t> chosen = ChooseSession(m_frame, m_places.archivePath);
    if (!chosen) return;
    std::string problem;
    std::optional<OpenedSession> opened = DatalogActions::ReadSession(m_places.archivePath, *chosen, &problem);
    if (!opened) {
        ::MessageBoxA(m_frame, problem.c_str(), "Open Recording", MB_OK | MB_ICONWARNING);
        return;
    }
    m_replay.Start(opened->recording, opened->title, m_places.archivePath, std::move(opened->drive));
    m_actions.Showing(opened->where);
}

// Live, into the session's recordings; on a recorded session played, into
// its archive at the replay's moment.
void DatalogMenu::AddMarker(Session& session)
{
    ReplayRun& run = m_replay.Run();
    if (!m_actions.OffersOf(session.State(), run.Replaying(), false).marker) return;
    const double at = run.Position();
    std::string note;
    const bool chosen = RunTemplateDialog(m_frame, MarkerNoteDialog(),
                                          {[](HWND d) { LimitText(d, own_dialog::kNote, DatalogActions::kMarkerNoteLength); },
                                           [&note](HWND d) { note = DialogText(d, own_dialog::kNote); }});
    if (!chosen) return;
    std::string problem;
    if (!m_actions.AddMarker(session, run.Replaying(), at, note, &problem)) {
        if (!problem.empty()) ::MessageBoxA(m_frame, problem.c_str(), "Add Marker", MB_OK | MB_ICONWARNING);
        return;
    }
    if (run.Replaying()) run.AddMarkLater(std::llround(at * 1e6), DatalogActions::NoteKept(note));
    SayOnStatusBar("Marker added");
}

// The same page as the phone's, on this machine only: the user's browser
// opens it, and the address stays on the status bar for another browser.
void DatalogMenu::ViewInBrowser()
{
    if (m_pageAddress.empty()) {
        std::string error;
        const int port = m_places.page.Server().Start(&error);
        if (port < 0) {
            ::MessageBoxA(m_frame, ("Cannot serve the live page: " + error).c_str(), "View in Browser",
                          MB_OK | MB_ICONWARNING);
            return;
        }
        m_pageAddress = "http://127.0.0.1:" + std::to_string(port) + "/";
    }
    SayOnStatusBar("Live page at " + m_pageAddress);
    const auto opened = reinterpret_cast<INT_PTR>(
        ::ShellExecuteA(m_frame, "open", m_pageAddress.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    if (opened <= 32) {
        ::MessageBoxA(m_frame, ("No browser opened the live page: open " + m_pageAddress + " in one.").c_str(),
                      "View in Browser", MB_OK | MB_ICONINFORMATION);
    }
}

void DatalogMenu::SayOnStatusBar(const std::string& text)
{
    ::SendMessageA(m_statusBar, SB_SETTEXTA, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

void DatalogMenu::RefreshStatus(Session& session)
{
    const LinkFigures figures = m_statistics.Figures(m_clock.MonotonicUs());
    if (m_statisticsWindow) m_statisticsWindow->Refresh(figures);
    const DatalogStatus status = DatalogStatusOf(session.State(), m_recordSwitch && m_recordSwitch->Recording(), figures);
    ShowPart(kRecordingPart, status.recording, status.recordingOn);
    ShowPart(kLinkPart, status.link, status.stale);
    m_shown = status;
}

// A marked part is drawn by DrawStatusPart, from m_shown.
void DatalogMenu::ShowPart(int part, const std::string& text, bool marked)
{
    if (marked) {
        ::SendMessageA(m_statusBar, SB_SETTEXTA, part | SBT_OWNERDRAW, static_cast<LPARAM>(part));
        ::InvalidateRect(m_statusBar, nullptr, FALSE);
    } else {
        ::SendMessageA(m_statusBar, SB_SETTEXTA, part, reinterpret_cast<LPARAM>(text.c_str()));
    }
}

void DatalogMenu::DrawStatusPart(const DRAWITEMSTRUCT& item) const
{
    const bool recording = item.itemID == static_cast<UINT>(kRecordingPart);
    const std::string& text = recording ? m_shown.recording : m_shown.link;
    RECT place = item.rcItem;
    if (recording) {
        const HBRUSH background = ::CreateSolidBrush(kRecordingBackground);
        ::FillRect(item.hDC, &place, background);
        ::DeleteObject(background);
    }
    ::SetBkMode(item.hDC, TRANSPARENT);
    ::SetTextColor(item.hDC, recording ? kRecordingText : kStaleText);
    place.left += 4;
    ::DrawTextA(item.hDC, text.c_str(), static_cast<int>(text.size()), &place,
                DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX);
}
