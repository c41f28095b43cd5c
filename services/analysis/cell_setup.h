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

// The tuner's first table: Left O2 BLM over 400 to 4800 rpm by 400 across
// and 0 to 120 g/s by 10 down, every cycle counted.
CellSpec DefaultCellSpec();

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

// The values a view counts: the readings with the derived ones, and the
// filter over them; refused as kDerive or kFilter.
struct FilteredValues {
    CycleValues values;
    std::optional<Expression> filter;
};
std::optional<FilteredValues> BuildValues(const std::vector<std::string>& derive, const std::string& filter,
                                          CellSetupError* error);

// What a table's cells average: the value named, or (a histogram) each
// cycle's seconds, a column the caller appends after the values.
enum class CellMeasure { kValue, kCycleSeconds };
std::optional<CellParts> BuildCells(const CellSpec& spec, CellSetupError* error,
                                    CellMeasure measure = CellMeasure::kValue);

// The mean that is no correction, by the value's name: 128 for block learn
// and the integrator (red above it where fuel is added, blue below); none
// for the rest.
std::optional<double> NeutralOf(const std::string& name);

// Whether a cycle counts: a filter that comes out as no number (0/0) keeps nothing.
bool KeepsCycle(const std::optional<Expression>& filter, const CycleValues& values);
