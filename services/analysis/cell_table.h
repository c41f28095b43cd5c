#pragma once
// A reading averaged over the cells of two axis readings, as a tuner reads
// block learn by RPM and airflow: each cell holds [from, to) of each axis,
// and a value outside the axes is not counted. Printed as a grid (X across,
// Y down) or written long, a row a cell that took a cycle.
#include <cstddef>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "analysis/cycle_values.h"

struct CellAxis {
    size_t reading = 0;               // its place in the cycle's values
    std::vector<double> breakpoints;  // ascending; cell i is [b[i], b[i + 1])

    size_t Cells() const { return breakpoints.empty() ? 0 : breakpoints.size() - 1; }
    // The cell holding the value; none outside the axis.
    std::optional<size_t> CellOf(double value) const;
};

// "Engine speed:400:4800:400", or the edges as a list, uneven as a tune's
// axis may be: "Engine speed:400,800,1200,1600,2000,2800,3600,4800".
// False with *error for a name the values lack or bounds that make no cell.
bool ParseCellAxis(const std::string& text, const CycleValues& values, CellAxis* axis, std::string* error);
// "400 to 800"; "all" for the one cell of a whole line.
std::string CellRangeLabel(const CellAxis& axis, size_t cell);

struct Cell {
    size_t cycles = 0;
    double sum = 0;
    double low = std::numeric_limits<double>::infinity();
    double high = -std::numeric_limits<double>::infinity();

    double Mean() const { return cycles ? sum / static_cast<double>(cycles) : 0; }
};

class CellTable {
public:
    CellTable(size_t value, CellAxis x, CellAxis y);

    // One cycle's row: counted in its cell when both axes hold it and the value is a number.
    void Add(const std::vector<double>& row);
    const Cell& At(size_t x, size_t y) const { return m_cells[y * m_x.Cells() + x]; }
    const CellAxis& X() const { return m_x; }
    const CellAxis& Y() const { return m_y; }
    size_t Value() const { return m_value; }

private:
    size_t m_value;
    CellAxis m_x, m_y;
    std::vector<Cell> m_cells;  // by row (Y), then column (X)
};

// The header, then X from, X to, Y from, Y to, cycles, mean, min, max for
// each cell that took a cycle; CR LF, a dot for decimals.
std::string CellCsv(const CellTable& table, const CycleValues& values);
// A histogram (a table whose value is each cycle's seconds) the same way:
// the axes' bounds (Y's only when it has cells of its own), cycles, seconds.
std::string HistogramCsv(const CellTable& table, const CycleValues& values);
