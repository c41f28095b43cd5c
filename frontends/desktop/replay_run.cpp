#include "desktop/replay_run.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "desktop/replayable_ports.h"
#include "panes/list_disp.h"
#include "panes/main_frame_panes.h"
#include "platform/replay/replay_clock.h"
#include "platform/replay/replay_port.h"
#include "platform/replay/switchable_clock.h"
#include "record/replay_source.h"
#include "session/session.h"
#include "view/larkspin_view.h"
#include "view/link_statistics.h"
#include "view/recorder.h"

namespace {

std::string MinutesSeconds(double seconds)
{
    const auto whole = static_cast<long long>(std::floor(std::max(seconds, 0.0)));
    char text[32];
    std::snprintf(text, sizeof text, "%lld:%02lld", whole / 60, whole % 60);
    return text;
}

}  // namespace

ReplayRun::ReplayRun(SessionOf session, MainFramePanes& panes, const ReplayServices& services)
    : m_session(std::move(session)), m_panes(panes), m_services(services)
{
}

ReplayRun::~ReplayRun() = default;

void ReplayRun::Start(std::shared_ptr<const Recording> recording, const std::string& title, const std::string& source,
                      std::optional<DriveReadings> drive)
{
    if (Replaying()) Close();
    if (drive) m_services.charts.ShowDrive(std::move(*drive));
    Session& session = m_session();
    CLarkspinView& view = session.View();
    view.OnDisconnect();
    session.SetReplaying(true);
    view.SetLiveLogsAside("Replay of " + title + " from " + source);
    m_title = title;
    m_live = session.Settings();
    view.m_reconnect = false;  // a recording's lost device comes back by itself

    m_recording = std::move(recording);
    m_lengthSeconds = m_recording->lengthUs / 1e6;
    m_marks = m_recording->marks;
    m_pace = std::make_shared<ReplayPace>();
    m_pace->speed = m_speed;
    m_pace->paused = m_paused;
    if (m_services.recordSwitch) m_services.recordSwitch->Suspend(true);
    m_services.ports.Replay([this, &view] {
        auto apply = [&view](const std::string& kind, const std::string& value) {
            ApplyRecordedRequest(view, kind, value, false);
        };
        return std::make_unique<ReplayPort>(m_recording, *m_clock, m_pace, apply, m_progress);
    });
    BeginRun();
}

void ReplayRun::BeginRun()
{
    CLarkspinView& view = m_session().View();
    view.OnDisconnect();
    // The session's clock moves to the new run's before the old one goes:
    // the status bar and the charts read it at any moment.
    auto clock = std::make_unique<ReplayClock>(*m_recording);
    m_services.sessionClock.Use(*clock);
    m_clock = std::move(clock);
    m_progress = std::make_shared<ReplayProgress>();
    ForgetTheShownSession();
    ApplyRecordedSettings(view, m_recording->settings, false);
    view.OnConnect();
}

// Nothing a run showed outlives it: readings, panes, DTC history, link
// figures and charts start empty; a drive the charts show whole stays.
void ReplayRun::ForgetTheShownSession()
{
    CLarkspinView& view = m_session().View();
    view.ForgetTheReadings();
    view.ResetDtcMonitor();  // its history, and the DTC pane
    view.m_dtcPassesRecorded = false;
    for (CListDisp* pane : {m_panes.m_pCommErrPane, m_panes.m_pXmitPane, m_panes.m_pRcvdPane}) pane->ClearLines();
    m_services.statistics.Reset();
    if (!m_services.charts.ShowsDrive()) m_services.charts.Clear();
}

void ReplayRun::Close()
{
    if (!Replaying()) return;
    Session& session = m_session();
    CLarkspinView& view = session.View();
    view.OnDisconnect();
    m_services.ports.Live();
    m_services.sessionClock.Use(m_services.liveClock);
    if (m_services.recordSwitch) m_services.recordSwitch->Suspend(false);
    session.Apply(m_live);
    ForgetTheShownSession();    // and the monitor runs on its own clock again
    m_services.charts.Clear();  // the drive shown whole too
    view.PutLiveLogsBack();
    session.SetReplaying(false);
    m_recording.reset();
    m_clock.reset();
}

void ReplayRun::SeekTo(double seconds) { SeekToUs(std::llround(seconds * 1e6)); }

// Held at a recorded moment exactly, so that the read stamped there is handed out.
void ReplayRun::SeekToUs(int64_t tUs)
{
    if (!Replaying()) return;
    if (tUs < m_clock->NowUs()) BeginRun();
    m_pace->holdAtUs = tUs;
    m_progress->held = false;  // until the port stands at this hold
    m_pace->speed = 0;
    m_pace->paused = false;
    m_seeking = true;
}

void ReplayRun::StepToNextCycle()
{
    if (!Replaying() || m_seeking) return;
    SetPaused(true);
    const int64_t nowUs = m_clock->NowUs();
    const std::vector<int64_t>& ends = m_recording->cycleEndsUs;
    const auto next = std::upper_bound(ends.begin(), ends.end(), nowUs);
    if (next != ends.end()) SeekToUs(*next);
}

void ReplayRun::AddMarkLater(int64_t tUs, const std::string& note)
{
    const auto after = std::upper_bound(m_marks.begin(), m_marks.end(), tUs,
                                        [](int64_t t, const ReplayMark& mark) { return t < mark.tUs; });
    m_marks.insert(after, {ReplayMark::Kind::kMarker, tUs, note});
}

void ReplayRun::ChangeMark(int64_t tUs, const std::string& was, const std::optional<std::string>& note)
{
    const auto mark = std::find_if(m_marks.begin(), m_marks.end(), [&](const ReplayMark& m) {
        return m.kind == ReplayMark::Kind::kMarker && m.tUs == tUs && m.text == was;
    });
    if (mark == m_marks.end()) return;
    if (note) {
        mark->text = *note;
    } else {
        m_marks.erase(mark);
    }
}

// A jump stands at the last recorded moment up to the mark: marks that near
// are passed over, so that a second press goes on (back, within half a
// second: to the one before).
void ReplayRun::JumpToMark(int direction)
{
    if (!Replaying() || m_seeking) return;
    constexpr int64_t kAheadUs = 100'000;
    constexpr int64_t kBackUs = 500'000;
    const int64_t nowUs = m_clock->NowUs();
    std::optional<int64_t> target;
    for (const ReplayMark& mark : m_marks) {
        if (direction > 0 && mark.tUs > nowUs + kAheadUs) {
            target = mark.tUs;
            break;
        }
        if (direction < 0 && mark.tUs < nowUs - kBackUs) target = mark.tUs;
    }
    if (target) SeekToUs(*target);
}

void ReplayRun::EndSeekWhenThere()
{
    if (!m_seeking || !(m_progress->held || Finished())) return;
    m_seeking = false;
    m_pace->paused = m_paused;
    m_pace->speed = m_speed;
    m_pace->holdAtUs = -1;
}

void ReplayRun::SetPaused(bool paused)
{
    m_paused = paused;
    if (m_pace && !m_seeking) m_pace->paused = paused;
}

void ReplayRun::SetSpeed(double speed)
{
    m_speed = speed;
    if (m_pace && !m_seeking) m_pace->speed = speed;
}

bool ReplayRun::Finished() const { return m_progress && m_progress->finished; }

double ReplayRun::Position() const { return m_clock ? m_clock->NowUs() / 1e6 : 0; }

std::string ReplayRun::PositionText() const
{
    return MinutesSeconds(Position()) + " / " + MinutesSeconds(m_lengthSeconds) + (Finished() ? "  (ended)" : "");
}

std::string ReplayRun::StatusText() const
{
    return "Replaying " + m_title + ", " + MinutesSeconds(Position()) + " of " + MinutesSeconds(m_lengthSeconds) +
           (Finished() ? " (ended)" : "");
}
