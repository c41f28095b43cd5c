#pragma once
// What a table shows in each cell, apart from how it is shown: the means of
// the cells that took enough cycles, two sessions' difference, a tune's
// table with the correction applied. Written as a grid (X across, Y down)
// for a terminal, or for a spreadsheet and a tune editor to paste.
#include <optional>
#include <string>
#include <vector>

#include "analysis/cell_table.h"

struct CellFigures {
    CellAxis x, y;
    std::vector<std::optional<double>> figures;  // by row (Y), then column (X); none: blank
    std::vector<bool> marked;                    // beside the figures (a cell left unchanged); empty: none
    std::vector<std::string> texts;              // beside them: a figure as it was read (empty: written afresh)

    const std::optional<double>& At(size_t column, size_t row) const { return figures[row * x.Cells() + column]; }
    bool Marked(size_t column, size_t row) const { return !marked.empty() && marked[row * x.Cells() + column]; }
    // The figure as the grids write it: as it was read, else with these decimals; empty for none.
    std::string Shown(size_t column, size_t row, int decimals) const;
};

// The mean of each cell of at least minCycles (and one) cycles.
CellFigures MeansOf(const CellTable& table, size_t minCycles);
// after - before in each cell where both show a mean; the tables have one shape.
CellFigures DifferenceOf(const CellTable& after, const CellTable& before, size_t minCycles);

// For a terminal: the title, the X cells' lower edges across and the Y's
// down, in columns as wide as the widest figure needs, a marked figure
// followed by *; no blanks at a line's end.
std::string FiguresText(const CellFigures& figures, const std::string& title, int decimals);
// The means so, titled with the value's and the axes' names.
std::string CellGrid(const CellTable& table, const CycleValues& values, size_t minCycles);

// For a spreadsheet or a tune editor: the corner, then each cell's range
// ("400 to 800", never taken for a date) across the first row and down the
// first column, and the figures with a dot for decimals; blank where none.
// Where some cells are marked (left unchanged), a last column "Unchanged
// (fewer cycles)" names them in each row by their ranges across.
// Tab-separated lines for the clipboard, or CSV records (CR LF) for a file.
enum class GridForm { kTabs, kCsv };
std::string FiguresGrid(const CellFigures& figures, const std::string& corner, int decimals, GridForm form);
// "Airflow (g/s) down, Engine speed (rpm) across" (the across alone for one row): what a grid's corner says.
std::string GridCorner(const CellTable& table, const CycleValues& values);
