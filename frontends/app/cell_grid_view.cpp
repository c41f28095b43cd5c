#include "app/cell_grid_view.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QKeyEvent>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>

namespace {

constexpr int kCellWidth = 46, kCellHeight = 22;
constexpr double kFullColourCounts = 16;  // a correction this far from neutral takes the full colour
constexpr double kFaded = 0.75;           // how far a thin cell's colour goes to white
const QColor kLean(214, 39, 40), kRich(31, 119, 180), kMuch(255, 127, 14), kFlash(255, 225, 77);
const QColor kFarther(214, 39, 40), kNearer(44, 160, 44);  // a difference: from neutral, or toward it

// The clamp makes anything past the full colour stay at it; 0 gives from, 1 gives to.
QColor Blend(const QColor& from, const QColor& to, double toward)
{
    const double t = std::clamp(toward, 0.0, 1.0);
    return QColor::fromRgbF(static_cast<float>(from.redF() + (to.redF() - from.redF()) * t),
                            static_cast<float>(from.greenF() + (to.greenF() - from.greenF()) * t),
                            static_cast<float>(from.blueF() + (to.blueF() - from.blueF()) * t));
}

// Decimals as written, a negative that rounds to nothing written as 0 ("-0.0" is no figure).
QString Decimal(double value, int decimals)
{
    QString text = QString::number(value, 'f', decimals);
    if (text.startsWith('-') && text.indexOf(QRegularExpression("[1-9]")) < 0) text.remove(0, 1);
    return text;
}

// An edge at infinity gets an empty header instead of "inf".
QString Bound(double value) { return std::isfinite(value) ? QString::number(value, 'g', 6) : QString(); }

// Seconds come from the cell's sum, so that figure suits a table whose summed values are seconds.
double FigureOf(const Cell& cell, CellGridView::Figure figure)
{
    switch (figure) {
        case CellGridView::Figure::kMean: return cell.Mean();
        case CellGridView::Figure::kCycles: return static_cast<double>(cell.cycles);
        case CellGridView::Figure::kSeconds: return cell.sum;
    }
    return 0;
}

QString FigureText(double value, CellGridView::Figure figure)
{
    return figure == CellGridView::Figure::kCycles ? QString::number(value, 'f', 0) : Decimal(value, 1);
}

QString TipOf(const Cell& cell, CellGridView::Figure figure)
{
    if (figure == CellGridView::Figure::kSeconds)
        return QString("%1 cycles, %2 s").arg(cell.cycles).arg(cell.sum, 0, 'f', 1);
    return QString("%1 cycles, mean %2, min %3, max %4")
        .arg(cell.cycles)
        .arg(cell.Mean(), 0, 'f', 2)
        .arg(cell.low, 0, 'g', 6)
        .arg(cell.high, 0, 'g', 6);
}

}  // namespace

CellGridView::CellGridView(QWidget* parent) : QTableWidget(parent)
{
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::ContiguousSelection);
    // Room for "128.0" in every cell, all twelve rows of a usual table at once.
    horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    horizontalHeader()->setMinimumSectionSize(kCellWidth);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(kCellHeight);
}

// Each cell's lower edge in the headers.
void CellGridView::ShowAxes(const CellAxis& x, const CellAxis& y)
{
    setColumnCount(static_cast<int>(x.Cells()));
    setRowCount(static_cast<int>(y.Cells()));
    QStringList across, down;
    for (size_t column = 0; column < x.Cells(); ++column) across << Bound(x.breakpoints[column]);
    for (size_t row = 0; row < y.Cells(); ++row) down << Bound(y.breakpoints[row]);
    setHorizontalHeaderLabels(across);
    setVerticalHeaderLabels(down);
}

void CellGridView::ShowFigures(const CellFigures& figures, int decimals, std::optional<double> neutral)
{
    const size_t columns = figures.x.Cells(), rows = figures.y.Cells();
    ShowAxes(figures.x, figures.y);
    for (size_t y = 0; y < rows; ++y) {
        for (size_t x = 0; x < columns; ++x) {
            auto* item = new QTableWidgetItem;
            item->setTextAlignment(Qt::AlignCenter);
            if (const std::optional<double>& figure = figures.At(x, y)) {
                const bool marked = figures.Marked(x, y);
                const double toward = neutral ? (*figure - *neutral) / kFullColourCounts : 0;
                item->setBackground(marked ? QColor(Qt::white)
                                           : Blend(Qt::white, toward >= 0 ? kLean : kRich, std::fabs(toward)));
                item->setForeground(marked ? QColor(150, 150, 150) : QColor(Qt::black));
                item->setText(Decimal(*figure, decimals) + (marked ? "*" : ""));
            }
            setItem(static_cast<int>(y), static_cast<int>(x), item);
        }
    }
    m_shown = figures;
    m_decimals = decimals;
    m_cycles.clear();
}

// Coloured by how much farther from neutral (red) or nearer to it (green)
// each cell's mean came, not by the difference's sign: a block learn that
// came down to 128 from above is a fix, not a leaner cell.
void CellGridView::ShowDifference(const CellFigures& difference, const CellTable& after, const CellTable& before,
                                  double neutral)
{
    ShowFigures(difference, 1, std::nullopt);
    for (size_t y = 0; y < difference.y.Cells(); ++y) {
        for (size_t x = 0; x < difference.x.Cells(); ++x) {
            if (!difference.At(x, y)) continue;
            const double farther =
                std::fabs(after.At(x, y).Mean() - neutral) - std::fabs(before.At(x, y).Mean() - neutral);
            item(static_cast<int>(y), static_cast<int>(x))
                ->setBackground(Blend(Qt::white, farther > 0 ? kFarther : kNearer, std::fabs(farther) / kFullColourCounts));
        }
    }
}

void CellGridView::Show(const CellTable& table, Figure figure, size_t minCycles, std::optional<double> neutral)
{
    const size_t columns = table.X().Cells(), rows = table.Y().Cells();
    ShowAxes(table.X(), table.Y());

    double low = 0, high = 0;
    bool any = false;
    for (size_t y = 0; y < rows; ++y) {
        for (size_t x = 0; x < columns; ++x) {
            const Cell& cell = table.At(x, y);
            if (cell.cycles == 0) continue;
            const double value = FigureOf(cell, figure);
            low = any ? std::min(low, value) : value;
            high = any ? std::max(high, value) : value;
            any = true;
        }
    }
    const bool flashes = m_cycles.size() == columns * rows;
    std::vector<size_t> cycles(columns * rows);
    m_shown = {table.X(), table.Y(), std::vector<std::optional<double>>(columns * rows), {}, {}};
    m_decimals = figure == Figure::kCycles ? 0 : 1;
    for (size_t y = 0; y < rows; ++y) {
        for (size_t x = 0; x < columns; ++x) {
            const Cell& cell = table.At(x, y);
            const size_t place = y * columns + x;
            cycles[place] = cell.cycles;
            auto* item = new QTableWidgetItem;
            item->setTextAlignment(Qt::AlignCenter);
            if (cell.cycles > 0) {
                const double value = FigureOf(cell, figure);
                QColor colour;
                if (neutral) {
                    const double toward = (value - *neutral) / kFullColourCounts;
                    colour = Blend(Qt::white, toward >= 0 ? kLean : kRich, std::fabs(toward));
                } else {
                    colour = Blend(Qt::white, kMuch, high > low ? (value - low) / (high - low) : 1);
                }
                const bool thin = cell.cycles < minCycles;
                if (thin) colour = Blend(colour, Qt::white, kFaded);
                if (!thin) m_shown.figures[place] = value;
                const bool flash = flashes && cell.cycles > m_cycles[place];
                item->setBackground(flash ? kFlash : colour);
                item->setData(kFlashRole, flash);
                item->setForeground(thin ? QColor(150, 150, 150) : QColor(Qt::black));
                item->setText(FigureText(value, figure));
                item->setToolTip(TipOf(cell, figure));
            }
            setItem(static_cast<int>(y), static_cast<int>(x), item);
        }
    }
    m_cycles = std::move(cycles);
}

QString CellGridView::CopyText() const
{
    const QList<QTableWidgetSelectionRange> ranges = selectedRanges();
    const size_t columns = m_shown.x.Cells(), rows = m_shown.y.Cells();
    if (columns == 0 || rows == 0) return {};
    size_t left = 0, top = 0, right = columns - 1, bottom = rows - 1;
    if (!ranges.isEmpty()) {
        left = static_cast<size_t>(ranges.front().leftColumn());
        right = static_cast<size_t>(ranges.front().rightColumn());
        top = static_cast<size_t>(ranges.front().topRow());
        bottom = static_cast<size_t>(ranges.front().bottomRow());
    }
    CellFigures part;
    part.x.breakpoints.assign(m_shown.x.breakpoints.begin() + left, m_shown.x.breakpoints.begin() + right + 2);
    part.y.breakpoints.assign(m_shown.y.breakpoints.begin() + top, m_shown.y.breakpoints.begin() + bottom + 2);
    for (size_t row = top; row <= bottom; ++row) {
        for (size_t column = left; column <= right; ++column) {
            const size_t place = row * columns + column;
            part.figures.push_back(m_shown.At(column, row));
            if (!m_shown.marked.empty()) part.marked.push_back(m_shown.marked[place]);
            if (!m_shown.texts.empty()) part.texts.push_back(m_shown.texts[place]);
        }
    }
    return QString::fromStdString(FiguresGrid(part, m_corner.toStdString(), m_decimals, GridForm::kTabs));
}

std::string CellGridView::GridCsv() const
{
    return FiguresGrid(m_shown, m_corner.toStdString(), m_decimals, GridForm::kCsv);
}

void CellGridView::keyPressEvent(QKeyEvent* event)
{
    if (!event->matches(QKeySequence::Copy)) {
        QTableWidget::keyPressEvent(event);
        return;
    }
    QApplication::clipboard()->setText(CopyText());
}
