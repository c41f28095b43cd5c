#pragma once
// kestrane-log's exports: the files --csv and --msl ask for, each fed the
// session's cycles as another recording.
#include <memory>
#include <string>
#include <vector>

#include "export/cycle_export.h"

class ConsoleOutput;
struct MainFramePanes;

struct ExportRequest {
    std::string path;
    bool msl = false;
};

// The exports, their files created or emptied; empty with the reason when
// one cannot be made. A failure while writing goes to the Comm err pane and
// to standard error; the panes must outlive the exports.
std::vector<std::unique_ptr<CycleExport>> OpenExports(const std::vector<ExportRequest>& requests, MainFramePanes& panes,
                                                      ConsoleOutput& console, std::string* error);
// A file that got no row is the silent failure users dread: say so.
void ReportEmptyExports(const std::vector<std::unique_ptr<CycleExport>>& exports, ConsoleOutput& console);
