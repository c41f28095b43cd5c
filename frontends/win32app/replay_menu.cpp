#include "win32app/replay_menu.h"

#include <commctrl.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>

#include "res/resources.h"
#include "win32app/menu_prompts.h"
#include "win32app/status_bar.h"

namespace {

constexpr size_t kNormalSpeed = 2;  // 1x, in ReplayRun::kSpeeds
constexpr int kSliderHeight = 30;

std::string SpeedText(double speed)
{
    char text[16];
    std::snprintf(text, sizeof text, "%gx", speed);
    return text;
}

struct ReplayItem {
    int id;
    const char* text;  // with its key after a tab
    const char* prompt;
    ACCEL key;
};

// The keys of a media player: Ctrl+P plays and pauses, Ctrl+Shift+S and
// Ctrl+Shift+F change the speed, Ctrl+B and Ctrl+F go back and on.
const std::vector<ReplayItem>& Items()
{
    using namespace replay_command;
    static const std::vector<ReplayItem> items = {
        {kPause, "&Pause\tCtrl+P", "Pauses the recording, or plays it on", {FVIRTKEY | FCONTROL, 'P', kPause}},
        {kSlower, "&Slower\tCtrl+Shift+S", "Plays the recording at half the speed",
         {FVIRTKEY | FCONTROL | FSHIFT, 'S', kSlower}},
        {kFaster, "&Faster\tCtrl+Shift+F", "Plays the recording at twice the speed",
         {FVIRTKEY | FCONTROL | FSHIFT, 'F', kFaster}},
        {kStep, "S&tep a Cycle\tCtrl+T", "Pauses, then plays on to the end of the next polling cycle",
         {FVIRTKEY | FCONTROL, 'T', kStep}},
        {kPreviousEvent, "Pre&vious Event\tCtrl+B", "Back to the code change or marker before this moment",
         {FVIRTKEY | FCONTROL, 'B', kPreviousEvent}},
        {kNextEvent, "&Next Event\tCtrl+F", "On to the next trouble-code change or marker",
         {FVIRTKEY | FCONTROL, 'F', kNextEvent}},
        {kClose, "&Close Recording\tCtrl+F4", "Stops playing the recording and goes back to the live link",
         {FVIRTKEY | FCONTROL, VK_F4, kClose}},
    };
    return items;
}

}  // namespace

ReplayMenu::ReplayMenu(ReplayRun::SessionOf session, MainFramePanes& panes, const ReplayServices& services)
    : m_run(std::move(session), panes, services)
{
}

const std::map<int, std::string>& ReplayMenu::Prompts()
{
    static const std::map<int, std::string> prompts = PromptsOf(Items());
    return prompts;
}

std::vector<ACCEL> ReplayMenu::Keys()
{
    std::vector<ACCEL> keys;
    for (const ReplayItem& item : Items()) keys.push_back(item.key);
    return keys;
}

void ReplayMenu::Attach(HWND frame, HMENU bar, StatusBar& status)
{
    m_frame = frame;
    m_status = &status;
    m_menu = ::CreatePopupMenu();
    for (const ReplayItem& item : Items()) {
        if (item.id == replay_command::kClose) ::AppendMenuA(m_menu, MF_SEPARATOR, 0, nullptr);
        ::AppendMenuA(m_menu, MF_STRING, item.id, item.text);
    }
    ::AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(m_menu), "&Replay");
    m_slider = ::CreateWindowExA(0, TRACKBAR_CLASSA, "Replay position", WS_CHILD | WS_TABSTOP | TBS_HORZ | TBS_NOTICKS,
                                 0, 0, 10, kSliderHeight, frame, nullptr, ::GetModuleHandleA(nullptr), nullptr);
    Offer();
    ::DrawMenuBar(frame);
}

int ReplayMenu::SliderHeight() const { return m_slider && ::IsWindowVisible(m_slider) ? kSliderHeight : 0; }

void ReplayMenu::Start(std::shared_ptr<const Recording> recording, const std::string& title,
                       const std::string& source, std::optional<DriveReadings> drive)
{
    m_run.SetSpeed(1);
    m_run.SetPaused(false);
    m_run.Start(std::move(recording), title, source, std::move(drive));
    const auto steps = static_cast<LPARAM>(std::ceil(m_run.LengthSeconds() * kSliderStepsPerSecond));
    ::SendMessageA(m_slider, TBM_SETRANGEMIN, FALSE, 0);
    ::SendMessageA(m_slider, TBM_SETRANGEMAX, TRUE, steps);
    ::SendMessageA(m_slider, TBM_SETLINESIZE, 0, kSliderStepsPerSecond);       // a second
    ::SendMessageA(m_slider, TBM_SETPAGESIZE, 0, 10 * kSliderStepsPerSecond);  // ten
    ::ShowWindow(m_slider, SW_SHOW);
    ::SetTimer(m_frame, kPositionTimer, kPositionRefreshMs, nullptr);
    Offer();
    ShowPosition();
    ::SendMessageA(m_frame, WM_SIZE, 0, 0);  // room for the slider
}

void ReplayMenu::Close()
{
    if (!m_run.Replaying()) return;
    m_run.Close();
    ::KillTimer(m_frame, kPositionTimer);
    ::ShowWindow(m_slider, SW_HIDE);
    m_status->Say(StatusBar::kPrompt, StringTable().at(kStrIdle));
    Offer();
    ::SendMessageA(m_frame, WM_SIZE, 0, 0);
    if (m_closed) m_closed();
}

bool ReplayMenu::OnCommand(int commandId)
{
    if (commandId >= replay_command::kPause && commandId <= replay_command::kClose && !m_run.Replaying()) return true;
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

// A drag seeks where the thumb is let go; a key or a click on the trough
// where it moved the thumb to.
void ReplayMenu::OnSlider(WPARAM wParam)
{
    if (!m_run.Replaying() || LOWORD(wParam) == TB_THUMBTRACK || LOWORD(wParam) == TB_ENDTRACK) return;
    const auto step = ::SendMessageA(m_slider, TBM_GETPOS, 0, 0);
    m_run.SeekTo(static_cast<double>(step) / kSliderStepsPerSecond);
    ShowPosition();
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
// replay's words for a while; then they come back. The slider follows the
// position unless the user holds it.
void ReplayMenu::ShowPosition()
{
    if (!m_run.Replaying()) return;
    m_run.EndSeekWhenThere();
    if (::GetCapture() != m_slider && !m_run.Seeking())
        ::SendMessageA(m_slider, TBM_SETPOS, TRUE, std::lround(m_run.Position() * kSliderStepsPerSecond));
    const std::string& shown = m_status->Shown(StatusBar::kPrompt);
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
    if (text != shown) m_status->Say(StatusBar::kPrompt, text);
}

void ReplayMenu::Offer()
{
    const bool replaying = m_run.Replaying();
    for (int id = replay_command::kPause; id <= replay_command::kClose; ++id)
        ::EnableMenuItem(m_menu, id, MF_BYCOMMAND | (replaying ? MF_ENABLED : MF_GRAYED));
    ::ModifyMenuA(m_menu, replay_command::kPause, MF_BYCOMMAND | MF_STRING | (replaying ? MF_ENABLED : MF_GRAYED),
                  replay_command::kPause, m_run.Paused() ? "&Play\tCtrl+P" : "&Pause\tCtrl+P");
    const auto& speeds = ReplayRun::kSpeeds;
    ::EnableMenuItem(m_menu, replay_command::kSlower,
                     MF_BYCOMMAND | (replaying && m_run.Speed() > speeds.front() ? MF_ENABLED : MF_GRAYED));
    ::EnableMenuItem(m_menu, replay_command::kFaster,
                     MF_BYCOMMAND | (replaying && m_run.Speed() < speeds.back() ? MF_ENABLED : MF_GRAYED));
}
