#include "app/histogram_bars.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

namespace {

constexpr int kMargin = 28;  // room for the labels under and beside the bars
const QColor kBar(31, 119, 180);

}  // namespace

HistogramBars::HistogramBars(QWidget* parent) : QWidget(parent)
{
    setMinimumSize(240, 140);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);
}

void HistogramBars::Show(const CellTable& table, bool seconds, const QString& axisName)
{
    m_heights.clear();
    for (size_t x = 0; x < table.X().Cells(); ++x) {
        // Only row 0 is read: the bars run along X.
        const Cell& cell = table.At(x, 0);
        m_heights.push_back(seconds ? cell.sum : static_cast<double>(cell.cycles));
    }
    m_bounds = table.X().breakpoints;
    m_seconds = seconds;
    m_axisName = axisName;
    update();
}

QString HistogramBars::FigureText(size_t bar) const { return QString::number(m_heights[bar], 'f', m_seconds ? 1 : 0); }

void HistogramBars::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (m_heights.empty()) return;
    const QRect plot = rect().adjusted(kMargin + 16, 8, -8, -kMargin);
    const double tallest = std::max(*std::max_element(m_heights.begin(), m_heights.end()), 1e-9);
    const double width = static_cast<double>(plot.width()) / static_cast<double>(m_heights.size());
    painter.setPen(palette().color(QPalette::Text));
    const QFontMetrics metrics = painter.fontMetrics();
    // Every bin's lower edge where they fit side by side, else every second, third...
    const int widestEdge = metrics.horizontalAdvance(QString::number(m_bounds.back(), 'g', 5)) + 6;
    const size_t edgeEvery = std::max<size_t>(1, static_cast<size_t>(std::ceil(widestEdge / std::max(width, 1.0))));
    for (size_t i = 0; i < m_heights.size(); ++i) {
        const int left = plot.left() + static_cast<int>(width * static_cast<double>(i));
        const int height = static_cast<int>(plot.height() * m_heights[i] / tallest);
        const QRect bar(left + 1, plot.bottom() - height, std::max(1, static_cast<int>(width) - 2), height);
        painter.fillRect(bar, kBar);
        if (i % edgeEvery == 0)
            painter.drawText(QPoint(left, plot.bottom() + 14), QString::number(m_bounds[i], 'g', 5));
        // Its count (or seconds) over the bar, where the bar is wide enough to hold it.
        const QString figure = FigureText(i);
        if (m_heights[i] > 0 && metrics.horizontalAdvance(figure) <= bar.width())
            painter.drawText(QRect(bar.left(), std::max(plot.top(), bar.top() - 16), bar.width(), 14), Qt::AlignCenter,
                             figure);
    }
    painter.drawLine(plot.bottomLeft(), plot.bottomRight());
    painter.drawText(QPoint(plot.left(), height() - 2), m_axisName);
    painter.save();
    painter.translate(12, plot.center().y());
    painter.rotate(-90);
    const QString scale = QString::number(tallest, 'f', m_seconds ? 1 : 0) + (m_seconds ? " s" : " cycles");
    painter.drawText(QPoint(-painter.fontMetrics().horizontalAdvance(scale) / 2, 0), scale);
    painter.restore();
}
