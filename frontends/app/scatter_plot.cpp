/*
 * Draws a set of points scaled to the widget, with a frame, the axes' bounds and a colour legend.
 * Show takes the points and works out the bounds once; paintEvent only maps points through those
 * stored bounds, so repaints and resizes don't search the data again. Coordinates and colours must
 * be finite, because they are cast to whole pixels and shade indexes.
 */
#include "app/scatter_plot.h"

#include <QPainter>
#include <algorithm>
#include <array>
#include <cmath>

namespace {

// Room around the frame for the text: the y bounds at the left, the x bounds and name below, the
// title line above.
constexpr int kLeft = 52, kBottom = 34, kTop = 22, kRight = 12;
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
    const QRect plot = rect().adjusted(kLeft, kTop, -kRight, -kBottom);
    painter.setPen(palette().color(QPalette::Mid));
    painter.drawRect(plot);
    // Shades made once, each point a fill of its shade: no pen or brush changes per point.
    std::array<QColor, kShades> shades;
    for (size_t i = 0; i < kShades; ++i) shades[i] = ShadeAt(static_cast<double>(i) / (kShades - 1));
    const double xScale = plot.width() / (m_xHigh - m_xLow), yScale = plot.height() / (m_yHigh - m_yLow);
    for (const ScatterPoint& p : m_points) {
        // Half a dot back, so the square is centred on its point. Below, y counts up from the
        // bottom edge, since the widget's own y grows downwards.
        const int px = plot.left() + static_cast<int>((p.x - m_xLow) * xScale) - kDot / 2;
        const int py = plot.bottom() - static_cast<int>((p.y - m_yLow) * yScale) - kDot / 2;
        // The value's share of the span picks one of 32 shades: 25 on 0 to 100 gives 0.25 * 31 =
        // 7.75, so shade 7. The highest value gives 31.
        const auto shade =
            m_colourName.isEmpty() ? 0 : static_cast<size_t>((p.colour - m_cLow) / (m_cHigh - m_cLow) * (kShades - 1));
        painter.fillRect(px, py, kDot, kDot, shades[std::min(shade, kShades - 1)]);
    }
    painter.setPen(palette().color(QPalette::Text));
    painter.drawText(QPoint(plot.left(), plot.bottom() + 14), Number(m_xLow));
    const QString xHigh = Number(m_xHigh);
    painter.drawText(QPoint(plot.right() - painter.fontMetrics().horizontalAdvance(xHigh), plot.bottom() + 14), xHigh);
    painter.drawText(QPoint(plot.center().x() - painter.fontMetrics().horizontalAdvance(m_xName) / 2, height() - 4),
                     m_xName);
    painter.drawText(QRect(0, plot.bottom() - 14, kLeft - 4, 16), Qt::AlignRight, Number(m_yLow));
    painter.drawText(QRect(0, plot.top(), kLeft - 4, 16), Qt::AlignRight, Number(m_yHigh));
    QString top = m_yName + QString("   %1 points").arg(m_points.size());
    if (!m_colourName.isEmpty())
        top += "   colour: " + m_colourName + " " + Number(m_cLow) + " (blue) to " + Number(m_cHigh) + " (red)";
    painter.drawText(QPoint(4, 15), top);
}
