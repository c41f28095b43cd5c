#include "cli/cells.h"

#include <fstream>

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
        for (const char* option : {"--cells-x", "--cells-y", "--cells-filter", "--cells-min", "--cells-csv"}) {
            if (app.count(option) > 0) *problem = std::string(option) + " goes with --cells";
        }
        if (app.count("--derive") > 0) *problem = "--derive goes with --cells";
        return nullptr;
    }
    CycleValues values;
    for (const std::string& definition : o.derive) {
        if (!values.Derive(definition, problem)) {
            *problem = "--derive " + *problem;
            return nullptr;
        }
    }
    const std::optional<size_t> reading = values.Find(o.reading);
    if (!reading) {
        *problem = "--cells: no reading named \"" + o.reading +
                   "\" (readings are named as in the CSV header, without the unit)";
        return nullptr;
    }
    CellAxis x, y;
    if (!ParseCellAxis(o.x, values, &x, problem) || !ParseCellAxis(o.y, values, &y, problem)) {
        *problem = "--cells-x/--cells-y: " + *problem;
        return nullptr;
    }
    std::optional<Expression> filter;
    if (!o.filter.empty()) {
        ExpressionError fault;
        filter = Expression::Parse(o.filter, values.Names(), &fault);
        if (!filter) {
            *problem = "--cells-filter " + fault.message;
            return nullptr;
        }
    }
    CellTable table(*reading, std::move(x), std::move(y));
    return std::make_unique<CellRecorder>(std::move(values), std::move(table), std::move(filter));
}

bool PrintCells(const CellRecorder& cells, const CellOptions& o, ConsoleOutput& console)
{
    const CellTable table = cells.Table();
    std::string grid = CellGrid(table, cells.Values(), o.minCycles);
    for (size_t end; (end = grid.find('\n')) != std::string::npos; grid.erase(0, end + 1))
        console.WriteLine(grid.substr(0, end));
    console.WriteError("kestrane-log: cells: " + std::to_string(cells.CyclesKept()) + " cycles counted, " +
                       std::to_string(cells.CyclesLeftOut()) + " left out by the filter");
    if (o.csv.empty()) return true;
    std::ofstream file(o.csv, std::ios::binary | std::ios::trunc);
    file << CellCsv(table, cells.Values());
    file.close();
    if (file) return true;
    console.WriteError("kestrane-log: cannot write the cell table to " + o.csv);
    return false;
}
