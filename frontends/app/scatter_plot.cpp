#include "app/scatter_plot.h"

#include "app/axis_ticks.h"

#include <QLinearGradient>
#include <QPainter>
#include <algorithm>
#include <array>
#include <cmath>

namespace {

constexpr int kLeft = 52, kBottom = 34, kTop = 22, kRight = 12;
constexpr int kKeyWidth = 12, kKeyRoom = 64;  // the colour key, and its labels beside it
constexpr int kTicks = 6;
constexpr int kDot = 4;
constexpr size_t kShades = 32;

// Blue through green and yellow to red.
QColor ShadeAt(double t)
{
    // Hue 0.66 is blue and 0 is red: t = 0 gives 0.66, t = 0.5 gives 0.33 (green) and t = 1 gives
    // 0.
    return QColor::fromHsvF(static_cast<float>((1 - std::clamp(t, 0.0, 1.0)) * 0.66), 0.85f, 0.9f);
}

void Bounds(const std::vector<ScatterPoint>& points, double ScatterPoint::*field, double* low, double* high)
{
    *low = *high = points.empty() ? 0 : points.front().*field;
    for (const ScatterPoint& p : points) {
        *low = std::min(*low, p.*field);
        *high = std::max(*high, p.*field);
    }
    // Also leaves paintEvent a span to divide by: a lone 5 gives 5 to 6, and no points give 0 to
    // 1.
    if (*high <= *low) *high = *low + 1;  // one value alone still gets an axis
}

// A twentieth of the span beyond the outermost points, off the frame.
void Widen(double* low, double* high)
{
    // Taken before either bound moves, so both sides get the same margin: 0 to 100 becomes -5 to
    // 105.
    const double margin = (*high - *low) / 20;
    *low -= margin;
    *high += margin;
}

QString Number(double value) { return QString::number(value, 'g', 5); }

}  // namespace

ScatterPlot::ScatterPlot(QWidget* parent) : QWidget(parent)
{
    setMinimumSize(320, 240);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);
}

void ScatterPlot::Show(std::vector<ScatterPoint> points, const QString& xName, const QString& yName,
                       const QString& colourName)
{
    m_points = std::move(points);
    m_xName = xName;
    m_yName = yName;
    m_colourName = colourName;
    Bounds(m_points, &ScatterPoint::x, &m_xLow, &m_xHigh);
    Bounds(m_points, &ScatterPoint::y, &m_yLow, &m_yHigh);
    Widen(&m_xLow, &m_xHigh);
    Widen(&m_yLow, &m_yHigh);
    // Not widened, so the lowest and highest colour values get the end shades and the legend shows
    // the true bounds.
    Bounds(m_points, &ScatterPoint::colour, &m_cLow, &m_cHigh);
    update();
}

void ScatterPlot::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const bool keyed = !m_colourName.isEmpty();
    const QRect plot = rect().adjusted(kLeft, kTop, -kRight - (keyed ? kKeyRoom : 0), -kBottom);
    const double xScale = plot.width() / (m_xHigh - m_xLow), yScale = plot.height() / (m_yHigh - m_yLow);
    const auto xAt = [&](double x) { return plot.left() + static_cast<int>((x - m_xLow) * xScale); };
    const auto yAt = [&](double y) { return plot.bottom() - static_cast<int>((y - m_yLow) * yScale); };
    PaintGrid(painter, plot, xAt, yAt);
    // Shades made once, each point a fill of its shade: no pen or brush changes per point.
    std::array<QColor, kShades> shades;
    for (size_t i = 0; i < kShades; ++i) shades[i] = ShadeAt(static_cast<double>(i) / (kShades - 1));
    for (const ScatterPoint& p : m_points) {
        const auto shade = keyed ? static_cast<size_t>((p.colour - m_cLow) / (m_cHigh - m_cLow) * (kShades - 1)) : 0;
        painter.fillRect(xAt(p.x) - kDot / 2, yAt(p.y) - kDot / 2, kDot, kDot, shades[std::min(shade, kShades - 1)]);
    }
    painter.setPen(palette().color(QPalette::Mid));
    painter.drawRect(plot);
    painter.setPen(palette().color(QPalette::Text));
    painter.drawText(QPoint(plot.center().x() - painter.fontMetrics().horizontalAdvance(m_xName) / 2, height() - 4),
                     m_xName);
    painter.drawText(QPoint(4, 15), m_yName + QString("   %1 points").arg(m_points.size()));
    if (keyed) PaintColourKey(painter, plot);
}

// Light lines at round values, labelled under the plot and left of it.
void ScatterPlot::PaintGrid(QPainter& painter, const QRect& plot, const std::function<int(double)>& xAt,
                            const std::function<int(double)>& yAt) const
{
    const QColor line(225, 225, 225), text = palette().color(QPalette::Text);
    for (const double x : AxisTicks(m_xLow, m_xHigh, kTicks)) {
        painter.setPen(line);
        painter.drawLine(xAt(x), plot.top(), xAt(x), plot.bottom());
        painter.setPen(text);
        const QString label = Number(x);
        painter.drawText(QPoint(xAt(x) - painter.fontMetrics().horizontalAdvance(label) / 2, plot.bottom() + 14),
                         label);
    }
    for (const double y : AxisTicks(m_yLow, m_yHigh, kTicks)) {
        painter.setPen(line);
        painter.drawLine(plot.left(), yAt(y), plot.right(), yAt(y));
        painter.setPen(text);
        painter.drawText(QRect(0, yAt(y) - 8, kLeft - 4, 16), Qt::AlignRight | Qt::AlignVCenter, Number(y));
    }
}

// The colour's scale at the right: blue at its lowest, red at its highest, round values beside it.
void ScatterPlot::PaintColourKey(QPainter& painter, const QRect& plot) const
{
    const QRect key(plot.right() + 10, plot.top(), kKeyWidth, plot.height());
    QLinearGradient gradient(key.bottomLeft(), key.topLeft());
    for (size_t i = 0; i < kShades; ++i) {
        const double t = static_cast<double>(i) / (kShades - 1);
        gradient.setColorAt(t, ShadeAt(t));
    }
    painter.fillRect(key, gradient);
    painter.setPen(palette().color(QPalette::Text));
    for (const double c : AxisTicks(m_cLow, m_cHigh, kTicks)) {
        const int y = key.bottom() - static_cast<int>((c - m_cLow) / (m_cHigh - m_cLow) * key.height());
        painter.drawText(QRect(key.right() + 4, y - 8, kKeyRoom - kKeyWidth - 14, 16), Qt::AlignLeft | Qt::AlignVCenter,
                         Number(c));
    }
    painter.drawText(QRect(key.left() - 10, 2, kKeyRoom + 10, kTop - 4), Qt::AlignLeft | Qt::AlignVCenter,
                     m_colourName);
}
