#include "cli/exports.h"

#include "cli/console_output.h"

void ReportEmptyExports(const std::vector<std::unique_ptr<CycleExport>>& exports, ConsoleOutput& console)
{
    for (const auto& cycleExport : exports) {
        if (cycleExport->Rows() > 0) continue;
        console.WriteError("kestrane-log: " + cycleExport->Path() + " has no rows: no polling cycle completed");
    }
}
