#pragma once
// A cell table as a user gives it, in texts: derived readings, the value,
// the two axes and a filter, checked and made into the parts that count
// cycles. Shared by kestrane-log's options and the desktop's windows, so a
// formula is refused with the same words in both.
#include <optional>
#include <string>
#include <vector>

#include "analysis/cell_table.h"
#include "analysis/cycle_values.h"
#include "analysis/expression.h"

struct CellSpec {
    std::vector<std::string> derive;  // "NAME=EXPR", in order
    std::string value;                // a reading's name
    std::string x, y;                 // "READING:FROM:TO:STEP"; y empty: one row
    std::string filter;               // empty: every cycle
};

struct CellParts {
    CycleValues values;
    CellTable table;
    std::optional<Expression> filter;
};

// Which text was refused.
enum class CellFault { kDerive, kValue, kAxis, kFilter };

struct CellSetupError {
    CellFault fault;
    std::string message;  // "at 17: ..." for a formula
};

// valueColumn: the place in each row the table averages; none for the
// value's own reading, or one past the readings for a column the caller
// appends (a cycle's seconds).
std::optional<CellParts> BuildCells(const CellSpec& spec, CellSetupError* error,
                                    std::optional<size_t> valueColumn = std::nullopt);

// Whether a cycle counts: a filter that comes out as no number (0/0) keeps nothing.
bool KeepsCycle(const std::optional<Expression>& filter, const CycleValues& values);
