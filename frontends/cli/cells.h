#pragma once
// kestrane-log's cell table: --cells READING over --cells-x and --cells-y,
// with --cells-filter, --cells-min and --derive, filled as the run's cycles
// complete and printed at its end (--cells-csv writes it long). Beside it,
// as a tuner goes on: the correction per cell, a tune's table with it
// applied, and another session's table with the difference.
#include <CLI/CLI.hpp>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "analysis/cell_recorder.h"
#include "analysis/cell_setup.h"
#include "analysis/tune_table.h"
#include "data/units.h"

class ConsoleOutput;

struct CellOptions {
    std::string reading;  // empty: no table
    std::string x = DefaultCellSpec().x;
    std::string y = DefaultCellSpec().y;
    std::string filter;
    size_t minCycles = kDefaultMinCycles;
    std::string csv;
    std::vector<std::string> derive;
    std::string correction;  // empty: none
    std::string tune;        // the tune table's file
    std::string compare;     // ARCHIVE[:ID]
    std::string gridCsv;
};

// The tables of a run: this run's, counted as it goes, and those known before it.
struct CellRun {
    std::unique_ptr<CellRecorder> recorder;
    std::string correction;  // its formula, as counted
    std::optional<TuneTable> tune;
    std::optional<CellTable> before;  // the session compared with
    std::string beforeName;           // "session 3 of drive.sqlite"
    UnitSystem units = UnitSystem::kUs;  // what the filter's numbers are in
};

void DefineCellOptions(CLI::App& app, CellOptions& o);
// What the options ask for, in the units given, or none with *problem when
// they cannot be used (a bad formula says where its fault is, a tune table
// of the wrong shape says its shape); none without one for no table.
std::optional<CellRun> MakeCellRun(const CLI::App& app, const CellOptions& o, UnitSystem units, std::string* problem);
// The grids on standard output, the long form into --cells-csv and the last
// grid into --cells-grid-csv; false, said, when a file cannot be written.
bool PrintCells(const CellRun& run, const CellOptions& o, ConsoleOutput& console);
