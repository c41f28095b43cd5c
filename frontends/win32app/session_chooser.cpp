#include "win32app/session_chooser.h"

#include <vector>

#include "record/archive_listing.h"
#include "win32app/own_dialogs.h"
#include "win32app/template_dialogs.h"

namespace {

// The listing's columns line up only in a fixed-pitch font.
void ShowListing(HWND dialog, const std::vector<SessionSummary>& newestFirst)
{
    const auto fixed = reinterpret_cast<WPARAM>(::GetStockObject(ANSI_FIXED_FONT));
    ::SendDlgItemMessageA(dialog, own_dialog::kSessionHeading, WM_SETFONT, fixed, FALSE);
    ::SetDlgItemTextA(dialog, own_dialog::kSessionHeading, SessionHeading().c_str());
    const HWND list = ::GetDlgItem(dialog, own_dialog::kSessionList);
    ::SendMessageA(list, WM_SETFONT, fixed, FALSE);
    for (const SessionSummary& session : newestFirst)
        ::SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(SessionLine(session).c_str()));
    ::SendMessageA(list, LB_SETCURSEL, 0, 0);
    ::SendMessageA(list, LB_SETHORIZONTALEXTENT, 1200, 0);
}

}  // namespace

std::optional<int64_t> ChooseSession(HWND owner, const std::string& archive)
{
    std::vector<SessionSummary> sessions;
    std::string error;
    if (ListSessions(archive, &sessions, &error) && sessions.empty()) error = "it holds no session";
    if (!error.empty()) {
        ::MessageBoxA(owner, ("Cannot open " + archive + ": " + error).c_str(), "Open Recording",
                      MB_OK | MB_ICONWARNING);
        return std::nullopt;
    }
    const std::vector<SessionSummary> newestFirst(sessions.rbegin(), sessions.rend());
    LRESULT chosen = LB_ERR;
    const bool opened = RunTemplateDialog(
        owner, SessionChooserDialog(),
        {[&newestFirst](HWND d) { ShowListing(d, newestFirst); },
         [&chosen](HWND d) { chosen = ::SendDlgItemMessageA(d, own_dialog::kSessionList, LB_GETCURSEL, 0, 0); }});
    if (!opened || chosen == LB_ERR) return std::nullopt;
    return newestFirst.at(static_cast<size_t>(chosen)).id;
}
