#include "app/replay_controls.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QPainter>
#include <QSlider>
#include <QStyle>
#include <algorithm>
#include <optional>
#include <QMainWindow>
#include <QStatusBar>
#include <QTimer>
#include <cmath>

#include "app/main_frame.h"
#include "app/replayable_ports.h"
#include "app/view_widget.h"
#include "link/link_globals.h"
#include "panes/list_disp.h"
#include "platform/replay/recording.h"
#include "platform/replay/replay_clock.h"
#include "platform/replay/replay_port.h"
#include "platform/replay/switchable_clock.h"
#include "record/replay_source.h"
#include "view/chart_history.h"
#include "view/link_statistics.h"
#include "view/recorder.h"
#include "view/view_globals.h"

namespace {

constexpr int kPositionRefreshMs = 100;
constexpr int kSliderStepsPerSecond = 10;

QString MinutesSeconds(double seconds)
{
    const auto whole = static_cast<long long>(std::floor(std::max(seconds, 0.0)));
    return QString::asprintf("%lld:%02lld", whole / 60, whole % 60);
}

}  // namespace

// The time slider, with the recording's trouble-code changes (red) and
// markers (blue) as ticks under its groove.
class MarkedSlider : public QSlider {
public:
    explicit MarkedSlider(QWidget* parent) : QSlider(Qt::Horizontal, parent) { setMinimumHeight(24); }

    void SetMarks(const std::vector<ReplayMark>& marks, double lengthSeconds)
    {
        m_marks = marks;
        m_lengthSeconds = lengthSeconds;
        update();
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QSlider::paintEvent(event);
        if (m_lengthSeconds <= 0) return;
        QPainter painter(this);
        const int handle = style()->pixelMetric(QStyle::PM_SliderLength, nullptr, this);
        const int span = width() - handle;
        for (const ReplayMark& mark : m_marks) {
            const int x = handle / 2 + static_cast<int>(mark.tUs / 1e6 / m_lengthSeconds * span);
            painter.setPen(QPen(mark.kind == ReplayMark::Kind::kDtc ? QColor(200, 0, 0) : QColor(0, 90, 220), 2));
            painter.drawLine(x, height() - 6, x, height());
        }
    }

private:
    std::vector<ReplayMark> m_marks;
    double m_lengthSeconds = 0;
};

ReplayControls::ReplayControls(CMainFrame& frame, const ReplayServices& services)
    : QToolBar("Replay", &frame), m_frame(frame), m_services(services)
{
    setObjectName("replayControls");
    // First, so that it never goes behind the overflow button of a narrow
    // window: the one way back to live.
    QAction* close = addAction("Close Recording");
    close->setObjectName("replayClose");
    connect(close, &QAction::triggered, this, &ReplayControls::Close);
    addSeparator();
    m_play = addAction("Pause");
    m_play->setObjectName("replayPlay");
    m_play->setCheckable(true);
    connect(m_play, &QAction::toggled, this, [this](bool paused) { SetPaused(paused); });
    m_speed = new QComboBox(this);
    m_speed->setObjectName("replaySpeed");
    for (const double speed : kSpeeds) m_speed->addItem(QString::number(speed) + "x", speed);
    m_speed->setCurrentIndex(2);
    connect(m_speed, &QComboBox::currentIndexChanged, this,
            [this](int index) { SetSpeed(m_speed->itemData(index).toDouble()); });
    addWidget(m_speed);
    QAction* previous = addAction("< Event");
    previous->setObjectName("replayPreviousMark");
    previous->setToolTip("Back to the previous trouble-code change or marker");
    connect(previous, &QAction::triggered, this, [this] { JumpToMark(-1); });
    QAction* step = addAction("Step");
    step->setObjectName("replayStep");
    step->setToolTip("Pause, then on to the end of the next polling cycle");
    connect(step, &QAction::triggered, this, &ReplayControls::StepToNextCycle);
    QAction* next = addAction("Event >");
    next->setObjectName("replayNextMark");
    next->setToolTip("On to the next trouble-code change or marker");
    connect(next, &QAction::triggered, this, [this] { JumpToMark(1); });
    m_slider = new MarkedSlider(this);
    m_slider->setObjectName("replaySlider");
    m_slider->setMinimumWidth(160);
    connect(m_slider, &QSlider::sliderReleased, this,
            [this] { SeekTo(static_cast<double>(m_slider->value()) / kSliderStepsPerSecond); });
    addWidget(m_slider);
    m_position = new QLabel(this);
    m_position->setObjectName("replayPosition");
    m_position->setMinimumWidth(m_position->fontMetrics().horizontalAdvance("00:00 / 00:00  (ended)"));
    addWidget(m_position);
    frame.addToolBar(Qt::BottomToolBarArea, this);
    hide();
    auto* refresh = new QTimer(this);
    connect(refresh, &QTimer::timeout, this, &ReplayControls::ShowPosition);
    refresh->start(kPositionRefreshMs);
}

ReplayControls::~ReplayControls() = default;

void ReplayControls::Start(std::shared_ptr<const Recording> recording, const QString& title, const QString& source,
                           std::optional<DriveReadings> drive)
{
    if (Replaying()) Close();
    if (drive) m_services.charts.ShowDrive(std::move(*drive));
    CLarkspinView& view = m_frame.LiveView().View();
    view.OnDisconnect();
    m_frame.LiveView().LiveSession().SetReplaying(true);
    view.SetLiveLogsAside(("Replay of " + title + " from " + source).toStdString());
    m_title = title;
    m_live = m_frame.LiveView().LiveSession().Settings();
    view.m_reconnect = false;  // a recording's lost device comes back by itself

    m_recording = std::move(recording);
    m_lengthSeconds = m_recording->lengthUs / 1e6;
    m_slider->setRange(0, static_cast<int>(std::ceil(m_lengthSeconds * kSliderStepsPerSecond)));
    m_marks = m_recording->marks;
    m_slider->SetMarks(m_marks, m_lengthSeconds);
    m_pace = std::make_shared<ReplayPace>();
    m_pace->speed = m_speed->currentData().toDouble();
    m_pace->paused = m_play->isChecked();
    if (m_services.recordSwitch) m_services.recordSwitch->Suspend(true);
    m_services.ports.Replay([this, &view] {
        auto apply = [&view](const std::string& kind, const std::string& value) {
            ApplyRecordedRequest(view, kind, value, false);
        };
        return std::make_unique<ReplayPort>(m_recording, *m_clock, m_pace, apply, m_progress);
    });
    BeginRun();
    show();
    ShowPosition();
}

void ReplayControls::BeginRun()
{
    CLarkspinView& view = m_frame.LiveView().View();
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
void ReplayControls::ForgetTheShownSession()
{
    CLarkspinView& view = m_frame.LiveView().View();
    view.ForgetTheReadings();
    view.ResetDtcMonitor();  // its history, and the DTC pane
    view.m_dtcPassesRecorded = false;
    for (CListDisp* pane : {m_frame.m_pCommErrPane, m_frame.m_pXmitPane, m_frame.m_pRcvdPane}) pane->ClearLines();
    m_services.statistics.Reset();
    if (!m_services.charts.ShowsDrive()) m_services.charts.Clear();
}

void ReplayControls::SeekTo(double seconds) { SeekToUs(std::llround(seconds * 1e6)); }

// Held at a recorded moment exactly, so that the read stamped there is handed out.
void ReplayControls::SeekToUs(int64_t tUs)
{
    if (!Replaying()) return;
    if (tUs < m_clock->NowUs()) BeginRun();
    m_pace->holdAtUs = tUs;
    m_progress->held = false;  // until the port stands at this hold
    m_pace->speed = 0;
    m_pace->paused = false;
    m_seeking = true;
}

void ReplayControls::StepToNextCycle()
{
    if (!Replaying() || m_seeking) return;
    SetPaused(true);
    const int64_t nowUs = m_clock->NowUs();
    const std::vector<int64_t>& ends = m_recording->cycleEndsUs;
    const auto next = std::upper_bound(ends.begin(), ends.end(), nowUs);
    if (next != ends.end()) SeekToUs(*next);
}

void ReplayControls::AddMarkLater(int64_t tUs, const std::string& note)
{
    const auto after = std::upper_bound(m_marks.begin(), m_marks.end(), tUs,
                                        [](int64_t t, const ReplayMark& mark) { return t < mark.tUs; });
    m_marks.insert(after, {ReplayMark::Kind::kMarker, tUs, note});
    m_slider->SetMarks(m_marks, m_lengthSeconds);
}

// A jump stands at the last recorded moment up to the mark: marks that near
// are passed over, so that a second press goes on (back, within half a
// second: to the one before).
void ReplayControls::JumpToMark(int direction)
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

// At the moment sought (or the end): the chosen speed, playing or paused.
void ReplayControls::EndSeekWhenThere()
{
    if (!m_seeking || !(m_progress->held || Finished())) return;
    m_seeking = false;
    m_pace->paused = m_play->isChecked();
    m_pace->speed = m_speed->currentData().toDouble();
    m_pace->holdAtUs = -1;
}

// Back to live: the port and the clock of the machine, the view's switches
// as they were, recording as the switch says.
void ReplayControls::Close()
{
    if (!Replaying()) return;
    CLarkspinView& view = m_frame.LiveView().View();
    view.OnDisconnect();
    m_services.ports.Live();
    m_services.sessionClock.Use(m_services.liveClock);
    if (m_services.recordSwitch) m_services.recordSwitch->Suspend(false);
    m_frame.LiveView().LiveSession().Apply(m_live);
    ForgetTheShownSession();    // and the monitor runs on its own clock again
    m_services.charts.Clear();  // the drive shown whole too
    view.PutLiveLogsBack();
    m_frame.LiveView().LiveSession().SetReplaying(false);
    m_frame.statusBar()->clearMessage();
    m_recording.reset();
    m_clock.reset();
    hide();
    if (m_closed) m_closed();
}

void ReplayControls::SetPaused(bool paused)
{
    if (m_pace && !m_seeking) m_pace->paused = paused;
    m_play->setText(paused ? "Play" : "Pause");
    if (m_play->isChecked() != paused) m_play->setChecked(paused);
}

void ReplayControls::SetSpeed(double speed)
{
    if (m_pace && !m_seeking) m_pace->speed = speed;
    const int index = m_speed->findData(speed);
    if (index >= 0 && index != m_speed->currentIndex()) m_speed->setCurrentIndex(index);
}

bool ReplayControls::Finished() const { return m_progress && m_progress->finished; }

double ReplayControls::Position() const { return m_clock ? m_clock->NowUs() / 1e6 : 0; }

void ReplayControls::ShowPosition()
{
    if (!Replaying()) return;
    EndSeekWhenThere();
    if (!m_slider->isSliderDown()) {
        const QSignalBlocker quiet(m_slider);
        m_slider->setValue(static_cast<int>(Position() * kSliderStepsPerSecond));
    }
    QString text = MinutesSeconds(Position()) + " / " + MinutesSeconds(m_lengthSeconds);
    if (Finished()) text += "  (ended)";
    m_position->setText(text);
    // For the whole replay, so that it is never taken for a live session; a
    // menu's prompt passes over it and the next refresh gives it back.
    const QString status = "Replaying " + m_title + ", " + MinutesSeconds(Position()) + " of " +
                           MinutesSeconds(m_lengthSeconds) + (Finished() ? " (ended)" : "");
    if (m_frame.statusBar()->currentMessage().isEmpty() ||
        m_frame.statusBar()->currentMessage().startsWith("Replaying "))
        m_frame.statusBar()->showMessage(status);
}
