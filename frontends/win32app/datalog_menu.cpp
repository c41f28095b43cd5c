/*
 * Runs the Datalog menu and fills the status bar's second and third parts. The constructor applies
 * the saved recording setting, and Attach then builds the menu, the statistics window's object and
 * the repeating timer. Commands come through OnCommand, whose false tells the frame to try its
 * own. The timer, the record command and the statistics command all lead to RefreshStatus, which
 * feeds the table and the bar from one reading of the figures. The record switch may be null, and
 * each use of it checks for that.
 */
#include "win32app/datalog_menu.h"

#include <commctrl.h>


#include "desktop/datalog_status.h"
#include "platform/clock.h"
#include "session/session.h"
#include "view/larkspin_view.h"
#include "view/link_statistics.h"
#include "view/recorder.h"
#include "win32app/template_dialogs.h"

namespace {

constexpr const char* kSettingsKey = "Software\\Kestrane";
constexpr const char* kRecordValue = "RecordSessions";
constexpr int kNoteId = 1016;
constexpr size_t kNoteCharacters = 200;

// On by default, and as the user left it.
bool RecordSessionsSetting()
{
    // Starts at 1, so that a missing value reads as on; any stored number but 0 is on too.
    DWORD on = 1, size = sizeof on;
    ::RegGetValueA(HKEY_CURRENT_USER, kSettingsKey, kRecordValue, RRF_RT_REG_DWORD, nullptr, &on, &size);
    return on != 0;
}

void KeepRecordSessionsSetting(bool on)
{
    const DWORD value = on ? 1 : 0;
    ::RegSetKeyValueA(HKEY_CURRENT_USER, kSettingsKey, kRecordValue, REG_DWORD, &value, sizeof value);
}

// The note's own small dialog, laid out as the resources' dialogs are.
const DialogTemplate& NoteDialog()
{
    // Static, so it is built at the first call and the returned reference stays valid for later
    // ones.
    static const DialogTemplate dialog{0,
                                       "Add Marker",
                                       220,
                                       62,
                                       "MS Sans Serif",
                                       8,
                                       {
                                           {ControlKind::kStatic, -1, "Note (may stay empty):", 7, 7, 150, 8, {}},
                                           {ControlKind::kEdit, kNoteId, "", 7, 19, 206, 14, {}},
                                           {ControlKind::kDefPushButton, IDOK, "OK", 109, 41, 50, 14, {}},
                                           {ControlKind::kPushButton, IDCANCEL, "Cancel", 163, 41, 50, 14, {}},
                                       }};
    return dialog;
}

}  // namespace

DatalogMenu::DatalogMenu(Clock& clock, LinkStatistics& statistics, RecorderSwitch* recordSwitch)
    : m_clock(clock), m_statistics(statistics), m_recordSwitch(recordSwitch)
{
    // Done here because Attach reads the switch to choose the item's first check mark.
    if (m_recordSwitch) m_recordSwitch->SetOn(RecordSessionsSetting());
}

void DatalogMenu::Attach(HWND frame, HMENU bar, HWND statusBar)
{
    m_frame = frame;
    m_statusBar = statusBar;
    // Once appended to the bar as a popup, this menu is destroyed along with the bar, so nothing
    // here destroys it.
    m_menu = ::CreatePopupMenu();
    const UINT recordState = !m_recordSwitch ? MF_GRAYED : m_recordSwitch->On() ? MF_CHECKED : MF_UNCHECKED;
    ::AppendMenuA(m_menu, MF_STRING | recordState, datalog_command::kRecordSessions, "&Record Sessions");
    ::AppendMenuA(m_menu, MF_STRING, datalog_command::kAddMarker, "Add &Marker...\tCtrl+M");
    ::AppendMenuA(m_menu, MF_SEPARATOR, 0, nullptr);
    ::AppendMenuA(m_menu, MF_STRING, datalog_command::kLinkStatistics, "&Link Statistics...");
    // Makes only the object; its window waits for the first Show.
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
    if (commandId == datalog_command::kRecordSessions) {
        // Still the menu's command, though there is nothing to switch: true keeps the frame from
        // trying it.
        if (!m_recordSwitch) return true;
        const bool on = !m_recordSwitch->On();
        m_recordSwitch->SetOn(on);
        KeepRecordSessionsSetting(on);
        ::CheckMenuItem(m_menu, commandId, MF_BYCOMMAND | (on ? MF_CHECKED : MF_UNCHECKED));
        // Shows the new recording state at once, where the timer could take up to 500 ms.
        RefreshStatus(session);
        return true;
    }
    if (commandId == datalog_command::kAddMarker) {
        AddMarker(session);
        return true;
    }
    if (commandId == datalog_command::kLinkStatistics) {
        // Show comes before the refresh because the table ignores figures while it is hidden; the
        // other way round it would open with old rows or none.
        m_statisticsWindow->Show();
        RefreshStatus(session);
        return true;
    }
    return false;
}

// Live only: a marker goes into the session's recordings, with its note.
void DatalogMenu::AddMarker(Session& session)
{
    const SessionState state = session.State();
    // Ctrl+M arrives here in any state, so the state is checked here and not by graying the item.
    // A replay is left out by name, beside the connection test.
    if (!IsConnected(state) || state == SessionState::kReplaying) return;
    std::string note;
    const bool chosen = RunTemplateDialog(m_frame, NoteDialog(),
                                          {[](HWND d) { LimitText(d, kNoteId, kNoteCharacters); },
                                           [&note](HWND d) { note = DialogText(d, kNoteId); }});
    // Only a cancelled dialog stops the marker; an empty note still adds one.
    if (!chosen) return;
    session.View().AddMarker(note);
    ::SendMessageA(m_statusBar, SB_SETTEXTA, 0, reinterpret_cast<LPARAM>("Marker added"));
}

void DatalogMenu::RefreshStatus(Session& session)
{
    // Taken once, so that the table and the status bar show the same moment.
    const LinkFigures figures = m_statistics.Figures(m_clock.MonotonicUs());
    if (m_statisticsWindow) m_statisticsWindow->Refresh(figures);
    // Without a switch the session counts as not recording.
    const DatalogStatus status = DatalogStatusOf(session.State(), m_recordSwitch && m_recordSwitch->Recording(), figures);
    ::SendMessageA(m_statusBar, SB_SETTEXTA, 1, reinterpret_cast<LPARAM>(status.recording.c_str()));
    // An old figure keeps its text and gains the mark: "x" becomes "x  (stale)". An empty text
    // stays empty, so the mark never stands alone.
    const std::string link = status.stale && !status.link.empty() ? status.link + "  (stale)" : status.link;
    ::SendMessageA(m_statusBar, SB_SETTEXTA, 2, reinterpret_cast<LPARAM>(link.c_str()));
}
