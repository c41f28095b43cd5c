#pragma once
// A table of the tune as a tune editor or a spreadsheet copies it (rows of
// numbers apart by tabs, semicolons, commas or blanks, with or without a
// first row and column of axis values), and the table that a correction
// per cell makes of it.
#include <optional>
#include <string>
#include <vector>

#include "analysis/cell_figures.h"

struct TuneTable {
    size_t columns = 0, rows = 0;
    std::vector<double> values;  // by row, then column
    int decimals = 0;            // the most any value was written with
};

// A table for cells `columns` across by `rows` down; none, with *error, for
// a text of another shape or a value that is not a number. Decimal commas
// are taken where commas do not part the values.
std::optional<TuneTable> ParseTuneTable(const std::string& text, size_t columns, size_t rows, std::string* error);

// old x (1 + correction / 100) in each cell where the corrections took at
// least minCycles (and one); elsewhere the old value, marked as unchanged.
CellFigures ApplyCorrections(const TuneTable& tune, const CellTable& corrections, size_t minCycles);
// The decimals an applied table is written with: one more than the tune's, at most 3.
int AppliedDecimals(const TuneTable& tune);
