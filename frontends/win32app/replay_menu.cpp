#include "win32app/replay_menu.h"

#include <commctrl.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>

#include "res/resources.h"

namespace {

constexpr size_t kNormalSpeed = 2;  // 1x, in ReplayRun::kSpeeds

std::string SpeedText(double speed)
{
    char text[16];
    std::snprintf(text, sizeof text, "%gx", speed);
    return text;
}

std::string StatusPartText(HWND statusBar)
{
    char text[256] = {};
    if (LOWORD(::SendMessageA(statusBar, SB_GETTEXTLENGTHA, 0, 0)) < sizeof text)
        ::SendMessageA(statusBar, SB_GETTEXTA, 0, reinterpret_cast<LPARAM>(text));
    return text;
}

}  // namespace

ReplayMenu::ReplayMenu(ReplayRun::SessionOf session, MainFramePanes& panes, const ReplayServices& services)
    : m_run(std::move(session), panes, services)
{
}

void ReplayMenu::Attach(HWND frame, HMENU bar, HWND statusBar)
{
    m_frame = frame;
    m_statusBar = statusBar;
    m_menu = ::CreatePopupMenu();
    ::AppendMenuA(m_menu, MF_STRING, replay_command::kPause, "&Pause");
    ::AppendMenuA(m_menu, MF_STRING, replay_command::kSlower, "&Slower");
    ::AppendMenuA(m_menu, MF_STRING, replay_command::kFaster, "&Faster");
    ::AppendMenuA(m_menu, MF_STRING, replay_command::kStep, "S&tep a Cycle");
    ::AppendMenuA(m_menu, MF_STRING, replay_command::kPreviousEvent, "Pre&vious Event");
    ::AppendMenuA(m_menu, MF_STRING, replay_command::kNextEvent, "&Next Event");
    ::AppendMenuA(m_menu, MF_SEPARATOR, 0, nullptr);
    ::AppendMenuA(m_menu, MF_STRING, replay_command::kClose, "&Close Recording");
    ::AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(m_menu), "&Replay");
    Offer();
    ::DrawMenuBar(frame);
}

void ReplayMenu::Start(std::shared_ptr<const Recording> recording, const std::string& title,
                       const std::string& source, std::optional<DriveReadings> drive)
{
    m_run.Start(std::move(recording), title, source, std::move(drive));
    ::SetTimer(m_frame, kPositionTimer, kPositionRefreshMs, nullptr);
    Offer();
    ShowPosition();
}

void ReplayMenu::Close()
{
    if (!m_run.Replaying()) return;
    m_run.Close();
    ::KillTimer(m_frame, kPositionTimer);
    ::SendMessageA(m_statusBar, SB_SETTEXTA, 0, reinterpret_cast<LPARAM>(StringTable().at(kStrIdle).c_str()));
    Offer();
    if (m_closed) m_closed();
}

bool ReplayMenu::OnCommand(int commandId)
{
    switch (commandId) {
        case replay_command::kPause: m_run.SetPaused(!m_run.Paused()); break;
        case replay_command::kSlower: ChangeSpeed(-1); break;
        case replay_command::kFaster: ChangeSpeed(+1); break;
        case replay_command::kStep: m_run.StepToNextCycle(); break;
        case replay_command::kPreviousEvent: m_run.JumpToMark(-1); break;
        case replay_command::kNextEvent: m_run.JumpToMark(1); break;
        case replay_command::kClose: Close(); return true;
        default: return false;
    }
    Offer();
    ShowPosition();
    return true;
}

void ReplayMenu::ChangeSpeed(int step)
{
    const auto& speeds = ReplayRun::kSpeeds;
    const auto now = std::find(speeds.begin(), speeds.end(), m_run.Speed());
    const auto at = now == speeds.end() ? static_cast<std::ptrdiff_t>(kNormalSpeed) : now - speeds.begin();
    const auto next = std::clamp<std::ptrdiff_t>(at + step, 0, static_cast<std::ptrdiff_t>(speeds.size()) - 1);
    m_run.SetSpeed(speeds[static_cast<size_t>(next)]);
}

// A menu's prompt or another word ("Marker added") passes over the
// replay's words for a while; then they come back.
void ReplayMenu::ShowPosition()
{
    if (!m_run.Replaying()) return;
    m_run.EndSeekWhenThere();
    const std::string shown = StatusPartText(m_statusBar);
    const bool replaysPlace = shown.empty() || shown == StringTable().at(kStrIdle) || shown.rfind("Replaying ", 0) == 0;
    const DWORD now = ::GetTickCount();
    if (replaysPlace) {
        m_otherWord.clear();
    } else if (shown != m_otherWord) {
        m_otherWord = shown;
        m_otherWordSince = now;
        return;
    } else if (now - m_otherWordSince < kOtherWordMs) {
        return;
    }
    const std::string text =
        m_run.StatusText() + "   " + SpeedText(m_run.Speed()) + (m_run.Paused() ? ", paused" : "");
    if (text != shown) ::SendMessageA(m_statusBar, SB_SETTEXTA, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

void ReplayMenu::Offer()
{
    const bool replaying = m_run.Replaying();
    for (int id = replay_command::kPause; id <= replay_command::kClose; ++id)
        ::EnableMenuItem(m_menu, id, MF_BYCOMMAND | (replaying ? MF_ENABLED : MF_GRAYED));
    ::ModifyMenuA(m_menu, replay_command::kPause, MF_BYCOMMAND | MF_STRING | (replaying ? MF_ENABLED : MF_GRAYED),
                  replay_command::kPause, m_run.Paused() ? "&Play" : "&Pause");
    const auto& speeds = ReplayRun::kSpeeds;
    ::EnableMenuItem(m_menu, replay_command::kSlower,
                     MF_BYCOMMAND | (replaying && m_run.Speed() > speeds.front() ? MF_ENABLED : MF_GRAYED));
    ::EnableMenuItem(m_menu, replay_command::kFaster,
                     MF_BYCOMMAND | (replaying && m_run.Speed() < speeds.back() ? MF_ENABLED : MF_GRAYED));
}
