#include "app/strip_chart.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QToolTip>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "app/event_style.h"
#include "data/readings.h"
#include "data/units.h"
#include "platform/clock.h"
#include "view/chart_history.h"

namespace {

constexpr double kZoomStep = 1.25;
constexpr double kShortestSpan = 2;
constexpr double kLongestSpan = 24 * 3600;
constexpr int kLabelMargin = 4;
constexpr int kAxisLabelWidth = 80;
constexpr int kClickSlop = 3;   // pixels a click may move and stay a click
constexpr int kEventReach = 4;  // pixels from an event's tick that show its text
constexpr double kZoomOutStep = 2;
constexpr double kFitRoom = 1.02;
constexpr double kPanStep = 0.1;  // of the span, a press of an arrow key
const QColor kTraceColour(20, 90, 40);
const QColor kComparedColour(120, 175, 230);  // lighter, and apart from the trace where they cross

// "12:34" or "1:02:03"
QString TimeText(double seconds)
{
    const auto whole = static_cast<long long>(std::floor(std::max(seconds, 0.0)));
    if (whole >= 3600) {
        return QString::asprintf("%lld:%02lld:%02lld", whole / 3600, whole / 60 % 60, whole % 60);
    }
    return QString::asprintf("%lld:%02lld", whole / 60, whole % 60);
}

// A value as the history keeps it (US), in the units shown.
QString Number(const Reading& r, double usValue, UnitSystem units)
{
    return QString::number(ValueIn(r, usValue, units), 'f', DecimalsIn(r, units));
}

QString ValueText(const Reading& reading, double usValue, UnitSystem units)
{
    const char* unit = UnitIn(reading, units);
    return Number(reading, usValue, units) + (*unit ? QString(" ") + unit : QString());
}

// Each column's ends in the units shown; a conversion that rises keeps them ends.
std::vector<ColumnExtremes> InUnits(std::vector<ColumnExtremes> columns, const Reading& r, UnitSystem units)
{
    if (units == UnitSystem::kUs) return columns;
    for (ColumnExtremes& c : columns) {
        c.low = static_cast<float>(ValueIn(r, c.low, units));
        c.high = static_cast<float>(ValueIn(r, c.high, units));
    }
    return columns;
}

}  // namespace

StripChart::StripChart(const ChartHistory& history, Clock& clock, QWidget* parent)
    : QWidget(parent), m_history(history), m_clock(clock)
{
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setMinimumSize(320, 200);
    auto* refresh = new QTimer(this);
    connect(refresh, &QTimer::timeout, this, [this] {
        // A view held still over a drive still shows the replay going through it and the markers put on it.
        if (!m_paused || m_history.ShowsDrive()) update();
    });
    refresh->start(kRefreshMs);
}

void StripChart::SetCharts(std::vector<ChartGroup> charts)
{
    m_charts = std::move(charts);
    update();
}

std::vector<size_t> StripChart::ChartedReadings() const
{
    std::vector<size_t> readings;
    for (const ChartGroup& chart : m_charts) readings.insert(readings.end(), chart.begin(), chart.end());
    return readings;
}

QRect StripChart::Band(size_t chart) const
{
    const int chartsHeight = height() - kAxisHeight;
    const int charts = static_cast<int>(m_charts.size());
    const int i = static_cast<int>(chart);
    return QRect(0, chartsHeight * i / charts, width(), chartsHeight / charts);
}

int StripChart::ChartAt(int y) const
{
    for (size_t chart = 0; chart < m_charts.size(); ++chart) {
        if (Band(chart).contains(0, y)) return static_cast<int>(chart);
    }
    return -1;
}

void StripChart::SetPaused(bool paused)
{
    if (paused && !m_paused) m_pausedEnd = ViewEnd();
    m_paused = paused;
    update();
}

double StripChart::ViewEnd() const { return m_paused ? m_pausedEnd : m_history.SecondsAt(m_clock.MonotonicUs()); }

double StripChart::TimeAt(int x) const
{
    const double end = ViewEnd();
    return end - m_span + m_span * x / std::max(width(), 1);
}

int StripChart::XOf(double seconds, double from) const
{
    return static_cast<int>(std::lround((seconds - from) / m_span * width()));
}

// Paused on [from, to).
void StripChart::ViewRange(double from, double to)
{
    m_span = std::clamp(to - from, kShortestSpan, kLongestSpan);
    m_pausedEnd = from + m_span;
    m_paused = true;
    update();
}

// With a little room after the end, so that the last cycle shows.
void StripChart::Fit()
{
    const double end = m_history.ShowsDrive() ? m_history.LastCycleSeconds() : ViewEnd();
    if (end > 0) ViewRange(0, end * kFitRoom);
}

void StripChart::Pan(double spans)
{
    const double from = ViewEnd() - m_span + m_span * spans;
    ViewRange(from, from + m_span);
}

void StripChart::CenterOn(double seconds) { ViewRange(seconds - m_span / 2, seconds + m_span / 2); }

void StripChart::ZoomOut()
{
    const double middle = ViewEnd() - m_span / 2;
    const double span = m_span * kZoomOutStep;
    ViewRange(std::max(middle - span / 2, 0.0), std::max(middle - span / 2, 0.0) + span);
}

void StripChart::Select(double from, double to)
{
    if (to < from) std::swap(from, to);
    m_selection.reset();
    if (to > from) m_selection = std::pair{from, to};
    if (m_selectionChanged) m_selectionChanged();
    update();
}

void StripChart::ZoomToSelection()
{
    if (m_selection) ViewRange(m_selection->first, m_selection->second);
}

void StripChart::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    const double to = ViewEnd();
    const double from = to - m_span;
    for (size_t chart = 0; chart < m_charts.size(); ++chart)
        PaintChart(painter, m_charts[chart], Band(chart), from, to);
    PaintSelection(painter, from, to);
    PaintMarkers(painter, from, to);
    PaintAxis(painter, QRect(0, height() - kAxisHeight, width(), kAxisHeight), from, to);
    PaintReplayPosition(painter, from, to);
    PaintCursor(painter, from, to);
}

void StripChart::PaintSelection(QPainter& painter, double from, double) const
{
    if (!m_selection) return;
    const int left = XOf(m_selection->first, from), right = XOf(m_selection->second, from);
    painter.fillRect(QRect(left, 0, std::max(right - left, 1), height() - kAxisHeight), QColor(0, 90, 220, 40));
}

// A marker stands as a line through the charts, its note beside it at the
// top where it fits before the next one.
void StripChart::PaintMarkers(QPainter& painter, double from, double to) const
{
    std::vector<ChartEvent> markers;
    for (const ChartEvent& event : m_history.Events(from, to)) {
        if (event.kind == ChartEvent::Kind::kMarker) markers.push_back(event);
    }
    const QFontMetrics metrics = painter.fontMetrics();
    for (size_t i = 0; i < markers.size(); ++i) {
        const int x = XOf(markers[i].seconds, from);
        painter.setPen(QPen(EventColour(ChartEvent::Kind::kMarker), 1, Qt::DotLine));
        painter.drawLine(x, 0, x, height() - kAxisHeight);
        const int room = (i + 1 < markers.size() ? XOf(markers[i + 1].seconds, from) : width()) - x - 2 * kLabelMargin;
        const QString note = QString::fromStdString(markers[i].text);
        if (note.isEmpty() || room < metrics.horizontalAdvance(note)) continue;
        painter.setPen(EventColour(ChartEvent::Kind::kMarker));
        painter.drawText(QPoint(x + kLabelMargin, height() - kAxisHeight - 4), note);
    }
}

// Where the replay stands on a drive shown whole.
void StripChart::PaintReplayPosition(QPainter& painter, double from, double to) const
{
    if (!m_history.ShowsDrive()) return;
    const double now = m_history.SecondsAt(m_clock.MonotonicUs());
    if (now < from || now > to) return;
    m_positionShown = now;
    painter.setPen(QPen(QColor(220, 0, 0), 1));
    const int x = XOf(now, from);
    painter.drawLine(x, 0, x, height() - kAxisHeight);
}

namespace {

// The lowest and highest of what the columns hold; false when they hold nothing.
bool Bounds(const std::vector<ColumnExtremes>& columns, float* low, float* high)
{
    bool any = false;
    for (const ColumnExtremes& c : columns) {
        if (c.empty) continue;
        *low = any ? std::min(*low, c.low) : c.low;
        *high = any ? std::max(*high, c.high) : c.high;
        any = true;
    }
    return any;
}

// A chart's readings in these colours, in turn; a compared drive's lighter.
QColor TraceColour(size_t place)
{
    static const QColor colours[] = {{20, 90, 40}, {190, 50, 30}, {40, 70, 200}, {140, 90, 0}, {130, 40, 160}};
    return colours[place % std::size(colours)];
}

QColor Lighter(const QColor& colour)
{
    const auto toWhite = [](int part) { return part + (255 - part) * 55 / 100; };
    return QColor(toWhite(colour.red()), toWhite(colour.green()), toWhite(colour.blue()));
}

// Round steps (1, 2 or 5 times a power of ten) at least minimum apart.
double ScaleStep(double minimum)
{
    double step = std::pow(10.0, std::floor(std::log10(std::max(minimum, 1e-9))));
    for (const double factor : {1.0, 2.0, 5.0, 10.0}) {
        if (step * factor >= minimum) return step * factor;
    }
    return step * 10;
}

// Each column's span, and a line from the column before to this one's
// nearer end, so single samples read as a line.
template <typename ToY>
void PaintTrace(QPainter& painter, const std::vector<ColumnExtremes>& columns, const QColor& colour, ToY y)
{
    painter.setPen(QPen(colour, 1));
    int previousX = -1;
    for (int x = 0; x < static_cast<int>(columns.size()); ++x) {
        const ColumnExtremes& c = columns[static_cast<size_t>(x)];
        if (c.empty) continue;
        painter.drawLine(QPointF(x, y(c.low)), QPointF(x, y(c.high)));
        if (previousX >= 0) {
            const ColumnExtremes& p = columns[static_cast<size_t>(previousX)];
            const float from = p.high < c.low ? p.high : (p.low > c.high ? p.low : (c.low + c.high) / 2);
            const float to = p.high < c.low ? c.low : (p.low > c.high ? c.high : (c.low + c.high) / 2);
            painter.drawLine(QPointF(previousX, y(from)), QPointF(x, y(to)));
        }
        previousX = x;
    }
}

}  // namespace

void StripChart::SetUnits(UnitSystem units)
{
    m_units = units;
    update();
}

void StripChart::Compare(const ChartHistory* other, double shift)
{
    m_compared = other;
    m_comparedShift = shift;
    update();
}

// Ticks at round values of the scale, their numbers against the edge;
// as many as there is height for, one label to every 14 pixels at most.
void StripChart::PaintScale(QPainter& painter, const QRect& plot, float low, float high, int decimals,
                            const QColor& colour, bool left) const
{
    constexpr int kLabelSpacing = 14;
    const int room = std::max(plot.height() / kLabelSpacing, 1);
    const double step = ScaleStep((high - low) / room);
    QFont small = painter.font();
    small.setPointSizeF(small.pointSizeF() * 0.8);
    painter.save();
    painter.setFont(small);
    painter.setPen(colour);
    for (double value = std::ceil(low / step) * step; value <= high + step * 1e-6; value += step) {
        const int y = static_cast<int>(std::lround(plot.bottom() - (value - low) / (high - low) * plot.height()));
        const int edge = left ? plot.left() : plot.right();
        painter.drawLine(edge, y, left ? edge + 4 : edge - 4, y);
        const QString text = QString::number(value, 'f', step < 1 ? std::max(decimals, 1) : 0);
        // Kept within the plot, clear of the names above it.
        const QRect box(left ? edge + 6 : edge - 66, std::clamp(y - 7, plot.top(), plot.bottom() - 13), 60, 14);
        painter.drawText(box, (left ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter, text);
    }
    painter.restore();
}

const ChartHistory* StripChart::Compared() const { return m_history.ShowsDrive() ? m_compared : nullptr; }

// Each reading of the chart as its lowest and highest value in each pixel
// column, joined to the column before, in its own colour and on its own
// scale, fitted to what is in view (of both drives when one is compared):
// the first's ticks on the left, the second's on the right, the names in
// their colours along the top.
void StripChart::PaintChart(QPainter& painter, const ChartGroup& readings, const QRect& band, double from,
                            double to) const
{
    painter.setPen(QColor(225, 225, 225));
    painter.drawLine(band.bottomLeft(), band.bottomRight());
    const QRect plot = band.adjusted(0, 18, 0, -4);
    int legendX = kLabelMargin;
    for (size_t i = 0; i < readings.size(); ++i) {
        const size_t reading = readings[i];
        const Reading shownAs = m_history.ReadingAt(reading);
        const std::vector<ColumnExtremes> columns =
            InUnits(m_history.Extremes(reading, from, to, band.width()), shownAs, m_units);
        std::vector<ColumnExtremes> compared;
        if (const ChartHistory* other = Compared()) {
            compared = InUnits(other->Extremes(reading, from - m_comparedShift, to - m_comparedShift, band.width()),
                               shownAs, m_units);
        }
        float low = 0, high = 0;
        const bool any = Bounds(columns, &low, &high);
        float comparedLow = low, comparedHigh = high;
        if (Bounds(compared, &comparedLow, &comparedHigh)) {
            low = any ? std::min(low, comparedLow) : comparedLow;
            high = any ? std::max(high, comparedHigh) : comparedHigh;
        }
        const float shownLow = low, shownHigh = high;
        if (high - low < 1e-6f) {  // a flat line sits in the middle
            low -= 1;
            high += 1;
        }
        const auto y = [&](float value) { return plot.bottom() - (value - low) / (high - low) * plot.height(); };
        const QColor colour = TraceColour(i);
        PaintTrace(painter, compared, Lighter(colour), y);
        PaintTrace(painter, columns, colour, y);
        if (i < 2) PaintScale(painter, plot, low, high, DecimalsIn(shownAs, m_units), colour, i == 0);
        const QString label = ChartLabel(reading, from, to, shownLow, shownHigh, any || !compared.empty());
        painter.setPen(colour);
        const QRect room = band.adjusted(legendX, 2, 0, 0);
        painter.drawText(room, Qt::AlignLeft | Qt::AlignTop,
                         painter.fontMetrics().elidedText(label, Qt::ElideRight, std::max(room.width(), 0)));
        legendX += painter.fontMetrics().horizontalAdvance(label) + 3 * kLabelMargin;
    }
}

// The name, the value at the cursor (else the newest in view), and the scale's ends.
QString StripChart::ChartLabel(size_t reading, double from, double to, float low, float high, bool any) const
{
    const Reading r = m_history.ReadingAt(reading);
    QString label = QString::fromUtf8(r.name);
    if (const char* unit = UnitIn(r, m_units); *unit) label += QString(" (%1)").arg(unit);
    const double at = m_cursorX >= 0 ? from + (to - from) * m_cursorX / std::max(width(), 1) : to;
    if (double value = 0; m_history.ValueAt(reading, at, &value)) label += "  " + Number(r, value, m_units);
    if (double value = 0; Compared() && Compared()->ValueAt(reading, at - m_comparedShift, &value))
        label += " (compared " + Number(r, value, m_units) + ")";
    if (any) {
        // low and high are in the units shown already
        const int decimals = DecimalsIn(r, m_units);
        label += "   max " + QString::number(high, 'f', decimals) + " / min " + QString::number(low, 'f', decimals);
    }
    return label;
}

void StripChart::PaintAxis(QPainter& painter, const QRect& axis, double from, double to) const
{
    painter.setPen(Qt::black);
    painter.drawLine(axis.topLeft(), axis.topRight());
    // About one label per 100 pixels, on a round number of seconds.
    const double rough = m_span * 100 / std::max(axis.width(), 1);
    double step = 1;
    for (const double candidate : {1, 2, 5, 10, 15, 30, 60, 120, 300, 600, 900, 1800, 3600, 7200}) {
        step = candidate;
        if (candidate >= rough) break;
    }
    for (double t = std::max(std::ceil(from / step) * step, 0.0); t < to; t += step) {
        const int x = static_cast<int>((t - from) / m_span * axis.width());
        painter.drawLine(x, axis.top(), x, axis.top() + 4);
        // Kept whole at the ends, against the edge: cut off, "0:30" reads as "0:3".
        const int centredLeft = x - kAxisLabelWidth / 2;
        const int left = std::clamp(centredLeft, 0, std::max(axis.width() - kAxisLabelWidth, 0));
        const Qt::Alignment align = left > centredLeft   ? Qt::AlignLeft
                                    : left < centredLeft ? Qt::AlignRight
                                                         : Qt::AlignHCenter;
        painter.drawText(QRect(left, axis.top() + 12, kAxisLabelWidth, 14), align, TimeText(t));
    }
    for (const ChartEvent& event : m_history.Events(from, to)) {
        const int x = XOf(event.seconds, from);
        painter.setPen(QPen(EventColour(event.kind), 2));
        painter.drawLine(x, axis.top() + 1, x, axis.top() + 10);
    }
}

// The values there of each chart's readings, beside the cursor.
void StripChart::PaintCursor(QPainter& painter, double from, double to) const
{
    if (m_cursorX < 0 || m_charts.empty()) return;
    const double t = from + (to - from) * m_cursorX / std::max(width(), 1);
    painter.setPen(QPen(QColor(0, 0, 0, 120), 1, Qt::DashLine));
    painter.drawLine(m_cursorX, 0, m_cursorX, height() - kAxisHeight);
    const bool leftOfCursor = m_cursorX > width() / 2;
    painter.setPen(Qt::black);
    for (size_t chart = 0; chart < m_charts.size(); ++chart) {
        QStringList values;
        for (const size_t reading : m_charts[chart]) {
            if (double value = 0; m_history.ValueAt(reading, t, &value))
                values << ValueText(m_history.ReadingAt(reading), value, m_units);
        }
        if (values.isEmpty()) continue;
        const QRect text(leftOfCursor ? m_cursorX - 306 : m_cursorX + 6, Band(chart).top() + 18, 300, 16);
        painter.drawText(text, leftOfCursor ? Qt::AlignRight : Qt::AlignLeft, values.join(" / "));
    }
    painter.drawText(QRect(m_cursorX - 40, height() - kAxisHeight - 16, 80, 14), Qt::AlignHCenter, TimeText(t));
}

// Zooms about the pointer's time; live, the right edge stays now.
void StripChart::wheelEvent(QWheelEvent* event)
{
    const double pointer = TimeAt(static_cast<int>(event->position().x()));
    const double end = ViewEnd();
    const double span =
        std::clamp(event->angleDelta().y() > 0 ? m_span / kZoomStep : m_span * kZoomStep, kShortestSpan, kLongestSpan);
    if (m_paused) m_pausedEnd = pointer + (end - pointer) * span / m_span;
    m_span = span;
    update();
    event->accept();
}

void StripChart::mousePressEvent(QMouseEvent* event)
{
    m_dragX = static_cast<int>(event->position().x());
    m_dragEnd = ViewEnd();
    m_selecting = (event->modifiers() & Qt::ShiftModifier) != 0;
    if (m_selecting) m_selectFrom = OnTheDrive(TimeAt(m_dragX));
}

// A selection holds cycles: it stops at the drive's first and last.
double StripChart::OnTheDrive(double seconds) const
{
    const double last = m_history.LastCycleSeconds();
    return last < 0 ? seconds : std::clamp(seconds, 0.0, last);
}

void StripChart::mouseMoveEvent(QMouseEvent* event)
{
    m_cursorX = static_cast<int>(event->position().x());
    if (event->buttons() & Qt::LeftButton && m_dragX >= 0) {
        if (m_selecting) {
            Select(m_selectFrom, OnTheDrive(TimeAt(m_cursorX)));
        } else {
            if (!m_paused) SetPaused(true);
            m_pausedEnd = m_dragEnd - (m_cursorX - m_dragX) * m_span / std::max(width(), 1);
        }
    }
    ShowEventUnder(m_cursorX, static_cast<int>(event->position().y()));
    update();
}

// A click that did not drag: on a drive, the replay goes there.
void StripChart::mouseReleaseEvent(QMouseEvent* event)
{
    const int x = static_cast<int>(event->position().x());
    const bool click = m_dragX >= 0 && std::abs(x - m_dragX) <= kClickSlop && !m_selecting;
    m_dragX = -1;
    m_selecting = false;
    if (click && m_history.ShowsDrive() && m_seek) m_seek(std::max(TimeAt(x), 0.0));
}

void StripChart::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
        case Qt::Key_Home: Fit(); break;
        case Qt::Key_Minus: ZoomOut(); break;
        case Qt::Key_Z: ZoomToSelection(); break;
        case Qt::Key_Escape: Select(0, 0); break;
        case Qt::Key_Left: Pan(-kPanStep); break;
        case Qt::Key_Right: Pan(kPanStep); break;
        default: QWidget::keyPressEvent(event); return;
    }
    event->accept();
}

// On the axis, the text of the event whose tick is under the pointer.
void StripChart::ShowEventUnder(int x, int y)
{
    if (y < height() - kAxisHeight) {
        QToolTip::hideText();
        return;
    }
    const double to = ViewEnd(), from = to - m_span;
    for (const ChartEvent& event : m_history.Events(from, to)) {
        if (std::abs(XOf(event.seconds, from) - x) > kEventReach || event.text.empty()) continue;
        QToolTip::showText(mapToGlobal(QPoint(x, y)),
                           QString::fromStdString(event.text) + (event.addedLater ? " (added later)" : ""), this);
        return;
    }
    QToolTip::hideText();
}

void StripChart::leaveEvent(QEvent*)
{
    m_cursorX = -1;
    update();
}
