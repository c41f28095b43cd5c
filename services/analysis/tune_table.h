#pragma once
// A table of the tune as a tune editor or a spreadsheet copies it (rows of
// numbers apart by tabs, semicolons, commas or blanks, with or without a
// first row and column of axis values), and the table that a correction
// per cell makes of it.
#include <optional>
#include <string>
#include <vector>

#include "analysis/cell_figures.h"

// The most a tune's table may be, as text: a larger one is no tune's.
inline constexpr size_t kLargestTuneText = 1 << 20;

struct TuneTable {
    size_t columns = 0, rows = 0;
    std::vector<double> values;       // by row, then column of the cells
    std::vector<std::string> texts;   // beside the values: each as written, with a dot for its decimals
    int decimals = 0;                 // the most any value was written with
};

// A table for the cells of the axes (x across, y down); none, with *error,
// for a text of another shape, a value that is not a number, or axis labels
// that name no cell. Labels (a cell's lower or upper edge, or its range as
// the grids write it) place each value in its cell, in whatever order the
// editor shows them. A UTF-8 or UTF-16 text with or without its byte-order
// mark, and lines ended by LF, CR LF or CR, are read alike. Decimal commas
// are taken where commas do not part the values.
std::optional<TuneTable> ParseTuneTable(const std::string& text, const CellAxis& x, const CellAxis& y,
                                        std::string* error);

// old x (1 + correction / 100) in each cell where the corrections took at
// least minCycles (and one); elsewhere the old value as it was written,
// marked as unchanged.
CellFigures ApplyCorrections(const TuneTable& tune, const CellTable& corrections, size_t minCycles);
// The decimals an applied table is written with: one more than the tune's,
// at most 3, and never fewer than the tune's own.
int AppliedDecimals(const TuneTable& tune);
