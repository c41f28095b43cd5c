#pragma once
// A cell table drawn as a grid: X cells across, Y cells down, each holding
// its mean (or its cycles, or its seconds), coloured so that lean and rich
// corrections read at a glance. A cell with fewer cycles than asked is
// faded; one that took cycles since the last look flashes. Ctrl+C copies
// the selected cells (all of them when none is) as a grid with each cell's
// range, for a spreadsheet or a tune editor.
#include <QTableWidget>
#include <optional>
#include <vector>

#include "analysis/cell_figures.h"
#include "analysis/cell_table.h"

class CellGridView : public QTableWidget {
public:
    enum class Figure { kMean, kCycles, kSeconds };
    // Set on a cell's item while it flashes.
    static constexpr int kFlashRole = Qt::UserRole + 1;

    explicit CellGridView(QWidget* parent);

    // neutral: the mean that is no correction (128 for block learn), drawn
    // white, above it red, below it blue; none: colours from the lowest to
    // the highest figure.
    void Show(const CellTable& table, Figure figure, size_t minCycles, std::optional<double> neutral);
    // Figures made of tables (an applied tune table, a difference), a marked
    // one grey with a *; coloured around neutral, or white without one.
    void ShowFigures(const CellFigures& figures, int decimals, std::optional<double> neutral);
    // after - before, coloured by each cell's distance from neutral after beside before.
    void ShowDifference(const CellFigures& difference, const CellTable& after, const CellTable& before, double neutral);
    // The next Show flashes nothing: the cells were filled all at once.
    void Forget() { m_cycles.clear(); }
    // What a copy's corner says: the axes' names.
    void SetCorner(const QString& corner) { m_corner = corner; }
    // The selected cells (or all) as Ctrl+C puts them on the clipboard.
    QString CopyText() const;
    // Every cell shown in full as a CSV grid, each cell's range in the first row and column.
    std::string GridCsv() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void ShowAxes(const CellAxis& x, const CellAxis& y);

    std::vector<size_t> m_cycles;  // by cell, as last shown
    CellFigures m_shown;           // the figures of the cells shown in full, for a copy
    int m_decimals = 1;
    QString m_corner;
};
