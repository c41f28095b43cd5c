/*
 * Turns the cell-table options into a recorder before a run and prints what it gathered
 * afterwards. The maker either refuses the options with a text naming the one at fault or hands
 * back a recorder for the caller to feed with cycles. At the end the grid goes to standard output,
 * the cycle counts to standard error and, if asked for, the long table to a file.
 */
#include "cli/cells.h"

#include <fstream>

#include "analysis/cell_setup.h"
#include "cli/console_output.h"

void DefineCellOptions(CLI::App& app, CellOptions& o)
{
    app.add_option("--cells", o.reading,
                   "average READING (named as in the CSV header, without the unit) over cells of two readings, "
                   "printed at the end of the run")
        ->type_name("READING");
    app.add_option("--cells-x", o.x, "the cells across: READING:FROM:TO:STEP, each cell [from, to)")
        ->type_name("AXIS")
        ->capture_default_str();
    app.add_option("--cells-y", o.y, "the cells down: READING:FROM:TO:STEP")->type_name("AXIS")->capture_default_str();
    app.add_option("--cells-filter", o.filter,
                   "count only the cycles where EXPR holds, e.g. \"[Closed loop] && [Coolant temperature] >= 160\"")
        ->type_name("EXPR");
    app.add_option("--cells-min", o.minCycles, "leave a cell blank in the grid below N cycles")
        ->check(CLI::Range(0, 1'000'000))
        ->type_name("N")
        ->capture_default_str();
    app.add_option("--cells-csv", o.csv, "also write the table to FILE, a row a cell that took a cycle")
        ->type_name("FILE");
    app.add_option("--derive", o.derive,
                   "a derived reading for this run (repeatable), e.g. \"Airflow per rev=[Airflow] / [Engine speed] "
                   "* 60\"; [NAME@-1] is the cycle before")
        ->type_name("NAME=EXPR");
}

std::unique_ptr<CellRecorder> MakeCellRecorder(const CLI::App& app, const CellOptions& o, std::string* problem)
{
    if (o.reading.empty()) {
        // The axes have defaults, so their values cannot tell whether they were given; the
        // parser's count can. The loop does not stop at the first hit: with --cells-x and
        // --cells-csv both given, the problem names --cells-csv.
        for (const char* option : {"--cells-x", "--cells-y", "--cells-filter", "--cells-min", "--cells-csv"}) {
            if (app.count(option) > 0) *problem = std::string(option) + " goes with --cells";
        }
        if (app.count("--derive") > 0) *problem = "--derive goes with --cells";
        return nullptr;
    }
    CellSetupError error;
    std::optional<CellParts> parts = BuildCells({o.derive, o.reading, o.x, o.y, o.filter}, &error);
    if (!parts) {
        // The fault's kind picks the option to name, since the message alone does not say which
        // one it came from.
        switch (error.fault) {
            case CellFault::kDerive: *problem = "--derive " + error.message; break;
            case CellFault::kValue: *problem = "--cells: " + error.message; break;
            case CellFault::kAxis: *problem = "--cells-x/--cells-y: " + error.message; break;
            case CellFault::kFilter: *problem = "--cells-filter " + error.message; break;
        }
        return nullptr;
    }
    return std::make_unique<CellRecorder>(std::move(parts->values), std::move(parts->table), std::move(parts->filter));
}

bool PrintCells(const CellRecorder& cells, const CellOptions& o, ConsoleOutput& console)
{
    const CellTable table = cells.Table();
    std::string grid = CellGrid(table, cells.Values(), o.minCycles);
    // Each pass prints up to a newline and erases that much. Text after the last newline would not
    // be printed, so the grid has to end its last row with one.
    for (size_t end; (end = grid.find('\n')) != std::string::npos; grid.erase(0, end + 1))
        console.WriteLine(grid.substr(0, end));
    console.WriteError("kestrane-log: cells: " + std::to_string(cells.CyclesKept()) + " cycles counted, " +
                       std::to_string(cells.CyclesLeftOut()) + " left out by the filter");
    if (o.csv.empty()) return true;
    std::ofstream file(o.csv, std::ios::binary | std::ios::trunc);
    file << CellCsv(table, cells.Values());
    // Closing flushes the buffer, so a full disk may show only now; the stream is tested after it.
    file.close();
    if (file) return true;
    console.WriteError("kestrane-log: cannot write the cell table to " + o.csv);
    return false;
}
