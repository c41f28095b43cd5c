#pragma once
// kestrane-log's cell table: --cells READING over --cells-x and --cells-y,
// with --cells-filter, --cells-min and --derive, filled as the run's cycles
// complete and printed at its end (--cells-csv writes it long).
#include <CLI/CLI.hpp>
#include <memory>
#include <string>
#include <vector>

#include "analysis/cell_recorder.h"
#include "analysis/cell_setup.h"

class ConsoleOutput;

struct CellOptions {
    std::string reading;  // empty: no table
    std::string x = DefaultCellSpec().x;
    std::string y = DefaultCellSpec().y;
    std::string filter;
    size_t minCycles = 5;
    std::string csv;
    std::vector<std::string> derive;
};

void DefineCellOptions(CLI::App& app, CellOptions& o);
// What the options ask for, or null with *problem when they cannot be
// used (a bad formula says where its fault is); null without one for none.
std::unique_ptr<CellRecorder> MakeCellRecorder(const CLI::App& app, const CellOptions& o, std::string* problem);
// The grid on standard output, the long form into --cells-csv; false, said, when that file cannot be written.
bool PrintCells(const CellRecorder& cells, const CellOptions& o, ConsoleOutput& console);
