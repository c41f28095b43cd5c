#pragma once
// kestrane-log's word on its exports (the files --csv and --msl ask for).
#include <memory>
#include <vector>

#include "export/cycle_export.h"

class ConsoleOutput;

// A file that got no row is the silent failure users dread: say so.
void ReportEmptyExports(const std::vector<std::unique_ptr<CycleExport>>& exports, ConsoleOutput& console);
