#pragma once
// A cell table drawn as a grid: X cells across, Y cells down, each holding
// its mean (or its cycles, or its seconds), coloured so that lean and rich
// corrections read at a glance. A cell with fewer cycles than asked is
// faded; one that took cycles since the last look flashes.
#include <QTableWidget>
#include <optional>
#include <vector>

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
    // The next Show flashes nothing: the cells were filled all at once.
    void Forget() { m_cycles.clear(); }

private:
    std::vector<size_t> m_cycles;  // by cell, as last shown
};
