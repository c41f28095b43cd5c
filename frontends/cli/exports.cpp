/*
 * Finishes the exports one by one, then reports those cut short or left without rows. An empty
 * file is only mentioned, while a cut-short one also makes the result false.
 */
#include "cli/exports.h"

#include "cli/console_output.h"

bool ReportExports(const std::vector<std::unique_ptr<CycleExport>>& exports, ConsoleOutput& console)
{
    bool whole = true;
    for (const auto& cycleExport : exports) {
        cycleExport->Finish();
        if (cycleExport->Failed()) {
            console.WriteError("kestrane-log: " + cycleExport->Path() + " is incomplete: its export stopped");
            whole = false;
        } else if (cycleExport->Rows() == 0) {
            console.WriteError("kestrane-log: " + cycleExport->Path() + " has no rows: no polling cycle completed");
        }
    }
    return whole;
}
