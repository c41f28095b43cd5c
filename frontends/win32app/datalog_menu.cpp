#include "win32app/datalog_menu.h"

#include <commctrl.h>
#include <commdlg.h>
#include <shellapi.h>
#include <shlobj.h>

#include <cmath>
#include <filesystem>
#include <optional>

#include "platform/clock.h"
#include "platform/paths/utf8_path.h"
#include "platform/replay/recording.h"
#include "record/replay_source.h"
#include "session/session.h"
#include "setup/live_serving.h"
#include "view/larkspin_view.h"
#include "view/link_statistics.h"
#include "view/recorder.h"
#include "win32app/menu_prompts.h"
#include "win32app/own_dialogs.h"
#include "win32app/replay_menu.h"
#include "win32app/session_chooser.h"
#include "win32app/status_bar.h"
#include "win32app/template_dialogs.h"
#include "win32app/user_settings.h"

namespace {

using namespace datalog_command;

struct DatalogItem {
    int id;
    const char* text;
    const char* prompt;
};

const std::vector<DatalogItem>& Items()
{
    static const std::vector<DatalogItem> items = {
        {kRecordSessions, "&Record Sessions", "Records each connection into the session archive"},
        {kReconnectWhenLost, "Reconnect &When Lost",
         "Opens a lost adapter again by itself, into the same logs"},
        {kOpenRecording, "&Open Recording...", "Plays a recorded session through the panel and the panes"},
        {kOpenOtherArchive, "Open Other &Archive...", "Plays a session of another archive file"},
        {kOpenCommLog, "Open &Comm Log...", "Plays a comm log through the panel and the panes"},
        {kAddMarker, "Add &Marker...\tCtrl+M", "Marks this moment, with a note, in the session's recordings"},
        {kViewInBrowser, "View in &Browser", "Opens the live page of this run in the browser"},
        {kLinkStatistics, "&Link Statistics...", "Shows how well the link is doing since the connection opened"},
    };
    return items;
}

const char* TextOf(int id)
{
    for (const DatalogItem& item : Items()) {
        if (item.id == id) return item.text;
    }
    return "";
}

// A file to open, from the user's own folder; wide, as paths outside the
// ANSI code page need, and handed on in UTF-8.
std::optional<std::string> ChooseFileToOpen(HWND owner, const wchar_t* title, const wchar_t* filter)
{
    wchar_t file[MAX_PATH] = {};
    wchar_t home[MAX_PATH] = {};
    ::SHGetFolderPathW(nullptr, CSIDL_PROFILE, nullptr, 0, home);
    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = owner;
    dialog.lpstrTitle = title;
    dialog.lpstrFilter = filter;
    dialog.lpstrFile = file;
    dialog.nMaxFile = MAX_PATH;
    dialog.lpstrInitialDir = home;
    dialog.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_NOCHANGEDIR;
    if (!::GetOpenFileNameW(&dialog)) return std::nullopt;
    return Utf8Of(std::filesystem::path(file));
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
    if (m_recordSwitch) m_recordSwitch->SetOn(UserSetting(user_setting::kRecordSessions, 1) != 0);
    m_replay.OnClosed([this] { m_actions.Showing(std::nullopt); });
}

const std::map<int, std::string>& DatalogMenu::Prompts()
{
    static const std::map<int, std::string> prompts = PromptsOf(Items());
    return prompts;
}

// A lost adapter is opened again unless the user said otherwise.
void DatalogMenu::Attach(HWND frame, HMENU bar, StatusBar& status, Session& session)
{
    m_frame = frame;
    m_status = &status;
    m_menu = ::CreatePopupMenu();
    const auto add = [this](int id, UINT state = 0) { ::AppendMenuA(m_menu, MF_STRING | state, id, TextOf(id)); };
    add(kRecordSessions, !m_recordSwitch ? MF_GRAYED : m_recordSwitch->On() ? MF_CHECKED : MF_UNCHECKED);
    session.View().m_reconnect = UserSetting(user_setting::kReconnectWhenLost, 1) != 0;
    add(kReconnectWhenLost, session.View().m_reconnect ? MF_CHECKED : MF_UNCHECKED);
    const std::string where = m_recordSwitch ? "Archive: " + m_places.archivePath : "Not recording this run";
    ::AppendMenuA(m_menu, MF_STRING | MF_GRAYED, 0, where.c_str());
    ::AppendMenuA(m_menu, MF_SEPARATOR, 0, nullptr);
    for (const int id : {kOpenRecording, kOpenOtherArchive, kOpenCommLog, kAddMarker}) add(id);
    ::AppendMenuA(m_menu, MF_SEPARATOR, 0, nullptr);
    for (const int id : {kViewInBrowser, kLinkStatistics}) add(id);
    m_statisticsWindow = std::make_unique<LinkStatisticsWindow>(frame);
    ::AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(m_menu), "D&atalog");
    ::DrawMenuBar(frame);
    ::SetTimer(frame, kStatusTimer, kStatusRefreshMs, nullptr);
}

bool DatalogMenu::OnCommand(Session& session, int commandId)
{
    switch (commandId) {
        case kRecordSessions: {
            if (!m_recordSwitch) return true;
            const bool on = !m_recordSwitch->On();
            m_recordSwitch->SetOn(on);
            KeepUserSetting(user_setting::kRecordSessions, on ? 1 : 0);
            ::CheckMenuItem(m_menu, commandId, MF_BYCOMMAND | (on ? MF_CHECKED : MF_UNCHECKED));
            break;
        }
        case kReconnectWhenLost: {
            if (m_replay.Run().Replaying()) return true;
            const bool on = !session.View().m_reconnect;
            session.View().m_reconnect = on;
            KeepUserSetting(user_setting::kReconnectWhenLost, on ? 1 : 0);
            ::CheckMenuItem(m_menu, commandId, MF_BYCOMMAND | (on ? MF_CHECKED : MF_UNCHECKED));
            break;
        }
        case kOpenRecording: OpenRecording(m_places.archivePath); break;
        case kOpenOtherArchive: OpenOtherArchive(); break;
        case kOpenCommLog: OpenCommLog(); break;
        case kAddMarker: AddMarker(session); break;
        case kViewInBrowser: ViewInBrowser(); break;
        case kLinkStatistics: m_statisticsWindow->Show(); break;
        default: return false;
    }
    RefreshStatus(session);
    return true;
}

void DatalogMenu::OnInitMenuPopup(HMENU popup, Session& session)
{
    if (popup != m_menu) return;
    const DatalogOffers offers = m_actions.OffersOf(session.State(), m_replay.Run().Replaying(), false);
    ::EnableMenuItem(m_menu, kAddMarker, MF_BYCOMMAND | (offers.marker ? MF_ENABLED : MF_GRAYED));
    ::EnableMenuItem(m_menu, kReconnectWhenLost, MF_BYCOMMAND | (offers.reconnect ? MF_ENABLED : MF_GRAYED));
    ::CheckMenuItem(m_menu, kReconnectWhenLost,
                    MF_BYCOMMAND | (offers.reconnect && session.View().m_reconnect ? MF_CHECKED : MF_UNCHECKED));
}

// A session of the archive, played through the live session's panel and panes.
void DatalogMenu::OpenRecording(const std::string& archive)
{
    if (archive.empty()) {
        Warn("No recordings yet: this run records nothing (it was started with --no-record). "
             "Open Other Archive... plays a session of an archive file.",
             "Open Recording");
        return;
    }
    std::error_code unknown;
    if (!std::filesystem::exists(Utf8Path(archive), unknown)) {
        Warn("No recordings yet: " + archive +
                 " is made at the first connection that is recorded. Open Other Archive... plays a session of "
                 "another archive file.",
             "Open Recording");
        return;
    }
    const std::optional<int64_t> chosen = ChooseSession(m_frame, archive);
    if (!chosen) return;
    std::string problem;
    std::optional<OpenedSession> opened = DatalogActions::ReadSession(archive, *chosen, &problem);
    if (!opened) {
        Warn(problem, "Open Recording");
        return;
    }
    m_replay.Start(opened->recording, opened->title, archive, std::move(opened->drive));
    m_actions.Showing(opened->where);
}

void DatalogMenu::OpenOtherArchive()
{
    const auto archive = ChooseFileToOpen(m_frame, L"Open Other Archive",
                                          L"Kestrane archives (*.sqlite)\0*.sqlite\0All files (*.*)\0*.*\0");
    if (archive) OpenRecording(*archive);
}

// A classic comm log has no stored cycles: nothing of it is exported or marked.
void DatalogMenu::OpenCommLog()
{
    const auto path =
        ChooseFileToOpen(m_frame, L"Open Comm Log", L"Comm logs (*.txt)\0*.txt\0All files (*.*)\0*.*\0");
    if (!path) return;
    auto recording = std::make_shared<Recording>();
    std::string error;
    if (!ReadReplaySource(*path, "", recording.get(), &error)) {
        Warn("Cannot replay " + *path + ": " + error, "Open Comm Log");
        return;
    }
    m_replay.Start(recording, Utf8Of(Utf8Path(*path).filename()), *path, std::nullopt);
    m_actions.Showing(std::nullopt);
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
        if (!problem.empty()) Warn(problem, "Add Marker");
        return;
    }
    if (run.Replaying()) run.AddMarkLater(std::llround(at * 1e6), DatalogActions::NoteKept(note));
    m_status->Say(StatusBar::kPrompt, "Marker added");
}

// The same page as the phone's, on this machine only: the user's browser
// opens it, and the address stays on the status bar for another browser.
void DatalogMenu::ViewInBrowser()
{
    if (m_pageAddress.empty()) {
        std::string error;
        const int port = m_places.page.Server().Start(&error);
        if (port < 0) {
            Warn("Cannot serve the live page: " + error, "View in Browser");
            return;
        }
        m_pageAddress = "http://127.0.0.1:" + std::to_string(port) + "/";
    }
    m_status->Say(StatusBar::kPrompt, "Live page at " + m_pageAddress);
    const auto opened = reinterpret_cast<INT_PTR>(
        ::ShellExecuteA(m_frame, "open", m_pageAddress.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    if (opened <= 32) {
        ::MessageBoxA(m_frame, ("No browser opened the live page: open " + m_pageAddress + " in one.").c_str(),
                      "View in Browser", MB_OK | MB_ICONINFORMATION);
    }
}

void DatalogMenu::Warn(const std::string& text, const char* caption) const
{
    ::MessageBoxW(m_frame, Utf8Path(text).wstring().c_str(), Utf8Path(caption).wstring().c_str(),
                  MB_OK | MB_ICONWARNING);
}

void DatalogMenu::RefreshStatus(Session& session)
{
    const LinkFigures figures = m_statistics.Figures(m_clock.MonotonicUs());
    if (m_statisticsWindow) m_statisticsWindow->Refresh(figures);
    const DatalogStatus status = DatalogStatusOf(session.State(), m_recordSwitch && m_recordSwitch->Recording(), figures);
    m_status->Say(StatusBar::kRecording, status.recording, status.recordingOn);
    m_status->Say(StatusBar::kLink, status.link, status.stale);
    m_status->ShowLockKeys();
    const ReplayRun& run = m_replay.Run();
    m_places.page.SetSource(!run.Replaying() ? "live" : run.Paused() ? "replay, paused" : "replay");
}
