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
#include "view/chart_history.h"

struct CellSpec {
    std::vector<std::string> derive;  // "NAME=EXPR", in order
    std::string value;                // a reading's name
    std::string x, y;                 // "READING:FROM:TO:STEP"; y empty: one row
    std::string filter;               // empty: every cycle
    std::string correction;           // a formula of the correction in percent; empty: none
};

// The derived reading that holds each cycle's correction, in percent.
extern const char* const kCorrectionName;
// The percent of fuel the controller adds (above 0) or takes away, from
// block learn and the integrator, 128 neutral each, a count about 0.8 %.
extern const char* const kDefaultCorrection;
// A careful tuner's filter: closed loop with learning on, the coolant warm
// (in the units' own degrees), the integrator near neutral (block learn has
// caught up, so the integrator's share is small beside it) and the throttle
// steady since the cycle before (no transient's enrichment).
std::string DefaultFilter(UnitSystem units);
// A cell trusted with fewer cycles than this would follow a few noisy ones.
inline constexpr size_t kDefaultMinCycles = 20;

// The tuner's first table: Left O2 BLM over 400 to 4800 rpm by 400 across
// and 0 to 120 g/s by 10 down, every cycle counted.
CellSpec DefaultCellSpec();

struct CellParts {
    CycleValues values;
    CellTable table;
    std::optional<Expression> filter;
    std::vector<Expression> gates;  // the filter's parts that leave cycles out (FilterGates)
    std::optional<CellTable> corrections;  // the correction over the same cells, when asked for
};

// Which text was refused.
enum class CellFault { kDerive, kValue, kAxis, kFilter, kCorrection };

struct CellSetupError {
    CellFault fault;
    std::string message;  // "at 17: ..." for a formula
};

// The values a view counts: the readings (in the units) with the derived
// ones and the correction, and the filter over them; refused as kDerive,
// kCorrection or kFilter.
struct FilteredValues {
    CycleValues values;
    std::optional<Expression> filter;
    std::vector<Expression> gates;
};
std::optional<FilteredValues> BuildValues(const CellSpec& spec, UnitSystem units, CellSetupError* error);

// What a table's cells average: the value named, or (a histogram) each
// cycle's seconds, a column the caller appends after the values.
enum class CellMeasure { kValue, kCycleSeconds };
std::optional<CellParts> BuildCells(const CellSpec& spec, UnitSystem units, CellSetupError* error,
                                    CellMeasure measure = CellMeasure::kValue);

// The mean that is no correction, by the value's name: 128 for block learn
// and the integrator, 0 for the correction (red above it where fuel is
// added, blue below); none for the rest.
std::optional<double> NeutralOf(const std::string& name);

// Whether a cycle counts: a filter that comes out as no number (0/0) keeps nothing.
bool KeepsCycle(const std::optional<Expression>& filter, const CycleValues& values);
// A filter's gates, each of which may leave a cycle out, to say why cycles
// were: the terms of a filter A && B && C, or the filter whole when it is
// not such a chain.
std::vector<Expression> FilterGates(const Expression& filter, const CycleValues& values);
// The first gate that leaves the cycle the values took last out; none when all keep it.
std::optional<size_t> GateLeavingOut(const std::vector<Expression>& gates, const CycleValues& values);
// "120 by [Closed loop], 3 by [Coolant temperature] >= 160": the cycles each gate left out, those that left any.
std::string LeftOutByGate(const std::vector<Expression>& gates, const std::vector<size_t>& counts);
// Counts the cycle the values took last in the table (and the corrections)
// when the filter keeps it; false when it leaves it out.
bool CountCycle(CellParts& parts);
// Takes and counts every cycle of a recorded drive, in order.
void CountDrive(const DriveReadings& drive, CellParts& parts);
