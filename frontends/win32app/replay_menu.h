#pragma once
// A recording played on Windows: its Replay menu on the bar (pause and
// play, slower and faster, a step, the previous and next event, close),
// each with its key, offered while it plays; a time slider above the status
// bar, dragged or moved by its keys to seek; and the position and speed on
// the status bar ten times a second. Each recording starts at 1x, playing.
// ReplayRun plays it, as in every desktop.
#include <windows.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "desktop/replay_run.h"

class StatusBar;

namespace replay_command {
inline constexpr int kPause = 33101;  // and play again
inline constexpr int kSlower = 33102;
inline constexpr int kFaster = 33103;
inline constexpr int kStep = 33104;
inline constexpr int kPreviousEvent = 33105;
inline constexpr int kNextEvent = 33106;
inline constexpr int kClose = 33107;
}  // namespace replay_command

class ReplayMenu {
public:
    static constexpr UINT_PTR kPositionTimer = 3;
    static constexpr UINT kPositionRefreshMs = 100;
    static constexpr DWORD kOtherWordMs = 5000;
    static constexpr int kSliderStepsPerSecond = 10;

    ReplayMenu(ReplayRun::SessionOf session, MainFramePanes& panes, const ReplayServices& services);

    // Appends the menu to the bar, grayed until a recording plays, and makes
    // the slider, hidden until then.
    void Attach(HWND frame, HMENU bar, StatusBar& status);
    void Start(std::shared_ptr<const Recording> recording, const std::string& title, const std::string& source,
               std::optional<DriveReadings> drive);
    // Back to live; `closed` is told.
    void Close();
    void OnClosed(std::function<void()> closed) { m_closed = std::move(closed); }
    // True when the command was the menu's.
    bool OnCommand(int commandId);
    // WM_HSCROLL from the slider: a seek once it is let go.
    void OnSlider(WPARAM wParam);
    HWND Slider() const { return m_slider; }
    // The slider's height while it shows, else 0.
    int SliderHeight() const;
    void ShowPosition();
    ReplayRun& Run() { return m_run; }
    // Each item's prompt, and its key (for the accelerator table).
    static const std::map<int, std::string>& Prompts();
    static std::vector<ACCEL> Keys();

private:
    void ChangeSpeed(int step);
    void Offer();

    ReplayRun m_run;
    std::function<void()> m_closed;
    HWND m_frame = nullptr;
    HMENU m_menu = nullptr;
    HWND m_slider = nullptr;
    StatusBar* m_status = nullptr;
    std::string m_otherWord;  // on the status bar in the replay's place, since
    DWORD m_otherWordSince = 0;
};
