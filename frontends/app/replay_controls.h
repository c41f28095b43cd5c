#pragma once
// A recording played in the desktop: the live session's own view, panes,
// DTC monitor and charts, with the replay's port and clock behind it, and a
// tool bar to play, pause, change the speed and close. While it plays,
// nothing is recorded and Connect is not offered; closing returns to live.
#include <QToolBar>
#include <functional>
#include <array>
#include <memory>
#include <optional>
#include <string>

#include "platform/replay/recording.h"
#include "view/chart_history.h"
#include "view/larkspin_view.h"
#include "view/session_settings.h"

class ChartHistory;
class CMainFrame;
class Clock;
class LinkStatistics;
class QAction;
class QComboBox;
class QLabel;
class MarkedSlider;
class RecorderSwitch;
class ReplayablePorts;
class ReplayClock;
class SwitchableClock;
struct ReplayPace;
struct ReplayProgress;

struct ReplayServices {
    SwitchableClock& sessionClock;
    Clock& liveClock;
    ReplayablePorts& ports;
    RecorderSwitch* recordSwitch;  // none: not recording anyway
    LinkStatistics& statistics;
    ChartHistory& charts;
};

class ReplayControls : public QToolBar {
public:
    static constexpr std::array<double, 7> kSpeeds = {0.25, 0.5, 1, 2, 4, 8, 16};

    ReplayControls(CMainFrame& frame, const ReplayServices& services);
    ~ReplayControls() override;

    // Ends a live connection, then plays the recording from its start.
    // Plays a recording, named by its title ("session 3") and where it came
    // from; the charts show its drive whole at once when it is given.
    void Start(std::shared_ptr<const Recording> recording, const QString& title, const QString& source,
               std::optional<DriveReadings> drive = std::nullopt);
    void Close();
    // Told after a replay closed, back to live.
    void OnClosed(std::function<void()> told) { m_closed = std::move(told); }
    bool Replaying() const { return m_recording != nullptr; }
    void SetPaused(bool paused);
    void SetSpeed(double speed);
    bool Finished() const;
    // The recorded time reached, in seconds since the recorded start.
    double Position() const;
    // Goes to the moment: ahead, fast from here; back, fast from the start,
    // so that every pane shows what it showed then. Playing or paused as before.
    void SeekTo(double seconds);
    bool Seeking() const { return m_seeking; }
    // Paused, on to the end of the next completed cycle.
    void StepToNextCycle();
    // To the next (direction 1) or previous (-1) trouble-code change or marker.
    void JumpToMark(int direction);
    // A marker put on the recording while it plays, a tick and a jump's stop like the rest.
    void AddMarkLater(int64_t tUs, const std::string& note);

private:
    // One run of the recording from its start: a fresh clock, panes, DTC
    // monitor, figures and charts, then connected to the replay port.
    void BeginRun();
    void ForgetTheShownSession();
    void SeekToUs(int64_t tUs);
    void ShowPosition();
    void EndSeekWhenThere();

    CMainFrame& m_frame;
    ReplayServices m_services;
    std::shared_ptr<const Recording> m_recording;
    std::vector<ReplayMark> m_marks;  // the recording's, and those added while it plays
    std::function<void()> m_closed;
    std::unique_ptr<ReplayClock> m_clock;
    std::shared_ptr<ReplayPace> m_pace;
    std::shared_ptr<ReplayProgress> m_progress;
    SessionSettings m_live;  // as they were live, put back at the close
    double m_lengthSeconds = 0;
    QString m_title;
    bool m_seeking = false;
    QAction* m_play = nullptr;
    QComboBox* m_speed = nullptr;
    QLabel* m_position = nullptr;
    MarkedSlider* m_slider = nullptr;
};
