#pragma once
// A recording played in a desktop, whatever its toolkit: the live session's
// own view, panes, DTC monitor and charts, with the replay's port and clock
// behind them. It plays, pauses, changes speed, seeks, steps a cycle and
// jumps to the recording's marks; while it plays nothing is recorded, and
// closing returns to live. The front-end only shows its controls and asks
// EndSeekWhenThere and the texts a few times a second.
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/replay/recording.h"
#include "view/chart_history.h"
#include "view/session_settings.h"

class Clock;
class LinkStatistics;
class RecorderSwitch;
class ReplayablePorts;
class ReplayClock;
class Session;
class SwitchableClock;
struct MainFramePanes;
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

class ReplayRun {
public:
    static constexpr std::array<double, 7> kSpeeds = {0.25, 0.5, 1, 2, 4, 8, 16};
    // The desktop's live session, which may be made after the run.
    using SessionOf = std::function<Session&()>;

    ReplayRun(SessionOf session, MainFramePanes& panes, const ReplayServices& services);
    ~ReplayRun();
    ReplayRun(const ReplayRun&) = delete;
    ReplayRun& operator=(const ReplayRun&) = delete;

    // Ends a live connection, then plays the recording from its start at
    // the speed and pause chosen, named by its title ("session 3") and where
    // it came from; the charts show its drive whole at once when it is given.
    void Start(std::shared_ptr<const Recording> recording, const std::string& title, const std::string& source,
               std::optional<DriveReadings> drive = std::nullopt);
    // Back to live: the machine's port and clock, the view's switches as
    // they were, recording as the switch says.
    void Close();
    bool Replaying() const { return m_recording != nullptr; }
    // The user's choices, kept through a seek and for the next recording.
    void SetPaused(bool paused);
    void SetSpeed(double speed);
    bool Paused() const { return m_paused; }
    double Speed() const { return m_speed; }
    bool Finished() const;
    // The recorded time reached, in seconds since the recorded start.
    double Position() const;
    double LengthSeconds() const { return m_lengthSeconds; }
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
    // The marker at tUs with that note, edited (note) or gone (none).
    void ChangeMark(int64_t tUs, const std::string& was, const std::optional<std::string>& note);
    const std::vector<ReplayMark>& Marks() const { return m_marks; }
    // At the moment sought (or the end): the chosen speed, playing or paused.
    void EndSeekWhenThere();

    // "0:12 / 1:30", "  (ended)" after it.
    std::string PositionText() const;
    // "Replaying session 3, 0:12 of 1:30", " (ended)" after it: for the whole
    // replay, so that it is never taken for a live session.
    std::string StatusText() const;

private:
    // One run of the recording from its start: a fresh clock, panes, DTC
    // monitor, figures and charts, then connected to the replay port.
    void BeginRun();
    void ForgetTheShownSession();
    void SeekToUs(int64_t tUs);

    SessionOf m_session;
    MainFramePanes& m_panes;
    ReplayServices m_services;
    std::shared_ptr<const Recording> m_recording;
    std::vector<ReplayMark> m_marks;  // the recording's, and those added while it plays
    std::unique_ptr<ReplayClock> m_clock;
    std::shared_ptr<ReplayPace> m_pace;
    std::shared_ptr<ReplayProgress> m_progress;
    SessionSettings m_live;  // as they were live, put back at the close
    double m_lengthSeconds = 0;
    std::string m_title;
    bool m_seeking = false;
    bool m_paused = false;
    double m_speed = 1;
};
