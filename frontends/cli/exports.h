#pragma once
// kestrane-log's word on its exports (the files --csv and --msl ask for).
#include <memory>
#include <vector>

#include "export/cycle_export.h"

class ConsoleOutput;

// Writes out what the exports hold and closes them. A file that got no row
// is the silent failure users dread, and one cut short a loss: says so;
// false when one was cut short.
bool ReportExports(const std::vector<std::unique_ptr<CycleExport>>& exports, ConsoleOutput& console);
