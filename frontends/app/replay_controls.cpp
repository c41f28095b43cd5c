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

namespace {

constexpr int kPositionRefreshMs = 100;
// The slider holds whole tenths of a second: value 123 stands for 12.3 s, and a release there
// seeks to 123 / 10.
constexpr int kSliderStepsPerSecond = 10;

}  // namespace

// The time slider, with the recording's trouble-code changes (red) and
// markers (blue) as ticks under its groove.
class MarkedSlider : public QSlider {
public:
    explicit MarkedSlider(QWidget* parent) : QSlider(Qt::Horizontal, parent) { setMinimumHeight(24); }

    // Keeps its own copy of the marks, so it must be called again when the run's marks change. A
    // length of zero or less leaves the slider without ticks.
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
        // The handle's centre travels from half a handle inside the left edge to half a handle
        // inside the right, so the ticks use that shorter span. With a width of 210, a handle of
        // 10 and a 100 s recording, a mark at 25 s gets x = 5 + 0.25 * 200 = 55.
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

ReplayControls::ReplayControls(QMainWindow& window, ReplayRun::SessionOf session, MainFramePanes& panes,
                               const ReplayServices& services)
    : QToolBar("Replay", &window), m_window(window), m_run(std::move(session), panes, services)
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
    // Checked means paused; the text, set in SetPaused, names what the next click will do.
    connect(m_play, &QAction::toggled, this, [this](bool paused) { SetPaused(paused); });
    m_speed = new QComboBox(this);
    m_speed->setObjectName("replaySpeed");
    for (const double speed : kSpeeds) m_speed->addItem(QString::number(speed) + "x", speed);
    // Chosen before the signal is connected, so this first choice makes no call to SetSpeed.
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
    // Seeks once, when the handle is let go, and not at each step of a drag.
    connect(m_slider, &QSlider::sliderReleased, this,
            [this] { SeekTo(static_cast<double>(m_slider->value()) / kSliderStepsPerSecond); });
    addWidget(m_slider);
    m_position = new QLabel(this);
    m_position->setObjectName("replayPosition");
    m_position->setMinimumWidth(m_position->fontMetrics().horizontalAdvance("00:00 / 00:00  (ended)"));
    addWidget(m_position);
    window.addToolBar(Qt::BottomToolBarArea, this);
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
    m_run.Start(std::move(recording), title.toStdString(), source.toStdString(), std::move(drive));
    // Rounded up so that the slider reaches the end: 12.34 s gives 124 steps, where cutting off
    // would stop at 12.3 s.
    m_slider->setRange(0, static_cast<int>(std::ceil(m_run.LengthSeconds() * kSliderStepsPerSecond)));
    m_slider->SetMarks(m_run.Marks(), m_run.LengthSeconds());
    show();
    ShowPosition();
}

void ReplayControls::StepToNextCycle()
{
    m_run.StepToNextCycle();
    // The step may change the run's paused state, so the button is set from what the run reports.
    SetPaused(m_run.Paused());
}

void ReplayControls::AddMarkLater(int64_t tUs, const std::string& note)
{
    m_run.AddMarkLater(tUs, note);
    m_slider->SetMarks(m_run.Marks(), m_run.LengthSeconds());
}

void ReplayControls::ChangeMark(int64_t tUs, const std::string& was, const std::optional<std::string>& note)
{
    m_run.ChangeMark(tUs, was, note);
    m_slider->SetMarks(m_run.Marks(), m_run.LengthSeconds());
}

void ReplayControls::Close()
{
    if (!Replaying()) return;
    m_run.Close();
    m_window.statusBar()->clearMessage();
    hide();
    // Told last, when the run is closed and the bar is already hidden.
    if (m_closed) m_closed();
}

void ReplayControls::SetPaused(bool paused)
{
    m_run.SetPaused(paused);
    m_play->setText(paused ? "Play" : "Pause");
    // setChecked emits toggled, which calls SetPaused again with the same value; that second pass
    // finds the button in agreement and stops.
    if (m_play->isChecked() != paused) m_play->setChecked(paused);
}

void ReplayControls::SetSpeed(double speed)
{
    m_run.SetSpeed(speed);
    // A speed that is not in the box still goes to the run, and the box keeps its old choice. A
    // found one comes back through the box's signal, and that second pass finds its index already
    // current.
    const int index = m_speed->findData(speed);
    if (index >= 0 && index != m_speed->currentIndex()) m_speed->setCurrentIndex(index);
}

void ReplayControls::ShowPosition()
{
    if (!Replaying()) return;
    m_run.EndSeekWhenThere();
    // While the user holds the handle, the refresh must not pull it back to the playing position.
    if (!m_slider->isSliderDown()) {
        const QSignalBlocker quiet(m_slider);
        m_slider->setValue(static_cast<int>(Position() * kSliderStepsPerSecond));
    }
    m_position->setText(QString::fromStdString(m_run.PositionText()));
    // A menu's prompt passes over the replay's word and the next refresh gives it back.
    const QString status = QString::fromStdString(m_run.StatusText());
    if (m_window.statusBar()->currentMessage().isEmpty() ||
        m_window.statusBar()->currentMessage().startsWith("Replaying "))
        m_window.statusBar()->showMessage(status);
}
