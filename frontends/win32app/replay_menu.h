#pragma once
// A recording played on Windows: its Replay menu on the bar (pause and
// play, slower and faster, a step, the previous and next event, close),
// offered while it plays, and its position and speed on the status bar ten
// times a second. ReplayRun plays it, as in every desktop.
#include <windows.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "desktop/replay_run.h"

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

    ReplayMenu(ReplayRun::SessionOf session, MainFramePanes& panes, const ReplayServices& services);

    // Appends the menu to the bar, grayed until a recording plays.
    void Attach(HWND frame, HMENU bar, HWND statusBar);
    void Start(std::shared_ptr<const Recording> recording, const std::string& title, const std::string& source,
               std::optional<DriveReadings> drive);
    // Back to live; `closed` is told.
    void Close();
    void OnClosed(std::function<void()> closed) { m_closed = std::move(closed); }
    // True when the command was the menu's.
    bool OnCommand(int commandId);
    void ShowPosition();
    ReplayRun& Run() { return m_run; }

private:
    void ChangeSpeed(int step);
    void Offer();

    ReplayRun m_run;
    std::function<void()> m_closed;
    HWND m_frame = nullptr;
    HMENU m_menu = nullptr;
    HWND m_statusBar = nullptr;
    std::string m_otherWord;  // on the status bar in the replay's place, since
    DWORD m_otherWordSince = 0;
};
