#pragma once
// The tool bar of a recording played in the desktop (ReplayRun plays it):
// play, pause, the speed, a step, the marks, a time slider and close.
#include <QToolBar>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "desktop/replay_run.h"

class QAction;
class QComboBox;
class QLabel;
class MarkedSlider;
class QMainWindow;

class ReplayControls : public QToolBar {
public:
    static constexpr auto kSpeeds = ReplayRun::kSpeeds;

    // On the window's bottom, with its status bar; the session the run plays through.
    ReplayControls(QMainWindow& window, ReplayRun::SessionOf session, MainFramePanes& panes,
                   const ReplayServices& services);
    ~ReplayControls() override;

    // Ends a live connection, then plays the recording from its start.
    // Plays a recording, named by its title ("session 3") and where it came
    // from; the charts show its drive whole at once when it is given.
    void Start(std::shared_ptr<const Recording> recording, const QString& title, const QString& source,
               std::optional<DriveReadings> drive = std::nullopt);
    void Close();
    // Told after a replay closed, back to live.
    void OnClosed(std::function<void()> told) { m_closed = std::move(told); }
    bool Replaying() const { return m_run.Replaying(); }
    void SetPaused(bool paused);
    void SetSpeed(double speed);
    bool Finished() const { return m_run.Finished(); }
    // The recorded time reached, in seconds since the recorded start.
    double Position() const { return m_run.Position(); }
    void SeekTo(double seconds) { m_run.SeekTo(seconds); }
    bool Seeking() const { return m_run.Seeking(); }
    void StepToNextCycle();
    void JumpToMark(int direction) { m_run.JumpToMark(direction); }
    void AddMarkLater(int64_t tUs, const std::string& note);
    void ChangeMark(int64_t tUs, const std::string& was, const std::optional<std::string>& note);

private:
    void ShowPosition();

    QMainWindow& m_window;
    ReplayRun m_run;
    std::function<void()> m_closed;
    QAction* m_play = nullptr;
    QComboBox* m_speed = nullptr;
    QLabel* m_position = nullptr;
    MarkedSlider* m_slider = nullptr;
};
