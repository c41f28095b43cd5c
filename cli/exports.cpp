#include "cli/exports.h"

#include "cli/console_output.h"
#include "cli/recording.h"
#include "res/resources.h"

std::vector<std::unique_ptr<CycleExport>> OpenExports(const std::vector<ExportRequest>& requests, MainFramePanes& panes,
                                                      ConsoleOutput& console, std::string* error)
{
    const auto report = ReportToCommErr(panes, console);
    std::vector<std::unique_ptr<CycleExport>> exports;
    for (const ExportRequest& request : requests) {
        std::string why;
        auto file = ExportFile::Create(request.path, report, &why);
        if (!file) {
            *error = "cannot write " + request.path + ": " + why;
            return {};
        }
        exports.push_back(std::make_unique<CycleExport>(std::move(file), request.msl ? MslFormat() : CsvFormat(),
                                                        VersionInfo().productVersion));
    }
    return exports;
}

void ReportEmptyExports(const std::vector<std::unique_ptr<CycleExport>>& exports, ConsoleOutput& console)
{
    for (const auto& cycleExport : exports) {
        if (cycleExport->Rows() > 0) continue;
        console.WriteError("kestrane-log: " + cycleExport->Path() + " has no rows: no polling cycle completed");
    }
}
