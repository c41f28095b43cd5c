#include "cli/cells.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/paths/utf8_path.h"
#include "analysis/cell_figures.h"
#include "cli/console_output.h"
#include "record/archive_listing.h"
#include "record/drive_reader.h"

namespace {


// A grid as it is printed and, for the last one, written.
struct Grid {
    std::string title;
    CellFigures figures;
    int decimals = 1;
};

std::string WhatIsWrong(const CellSetupError& error)
{
    switch (error.fault) {
        case CellFault::kDerive: return "--derive " + error.message;
        case CellFault::kValue: return "--cells: " + error.message;
        case CellFault::kAxis: return "--cells-x/--cells-y: " + error.message;
        case CellFault::kFilter: return "--cells-filter " + error.message;
        case CellFault::kCorrection: return "--cells-correction " + error.message;
    }
    return error.message;
}

// A tune's table is a small file: a device or a FIFO would be read for ever.
std::optional<TuneTable> ReadTune(const std::string& path, const CellTable& table, std::string* problem)
{
    std::error_code error;
    if (!std::filesystem::exists(Utf8Path(path), error)) {
        *problem = "--cells-apply: no file " + path;
        return std::nullopt;
    }
    if (!std::filesystem::is_regular_file(Utf8Path(path), error) ||
        std::filesystem::file_size(Utf8Path(path), error) > kLargestTuneText) {
        *problem = "--cells-apply: " + path + " is not a tune table's file (a text file of at most 1 MB)";
        return std::nullopt;
    }
    // At most a byte past the limit: a file that says it is empty (/proc's) may still be endless.
    std::ifstream file(Utf8Path(path), std::ios::binary);
    std::string read(kLargestTuneText + 1, '\0');
    if (!file || (!file.read(read.data(), static_cast<std::streamsize>(read.size())) && !file.eof())) {
        *problem = "--cells-apply: cannot read " + path;
        return std::nullopt;
    }
    read.resize(static_cast<size_t>(file.gcount()));
    if (read.size() > kLargestTuneText) {
        *problem = "--cells-apply: " + path + " is not a tune table's file (a text file of at most 1 MB)";
        return std::nullopt;
    }
    std::optional<TuneTable> tune = ParseTuneTable(read, table.X(), table.Y(), problem);
    if (!tune) *problem = "--cells-apply: " + *problem;
    return tune;
}

// "drive.sqlite:3", or the archive alone for its last session.
bool ParseCompared(const std::string& text, std::string* path, std::optional<int64_t>* id)
{
    const size_t colon = text.rfind(':');
    const std::string after = colon == std::string::npos ? "" : text.substr(colon + 1);
    const bool numbered =
        colon > 0 && !after.empty() && after.size() <= 18 && after.find_first_not_of("0123456789") == std::string::npos;
    *path = numbered ? text.substr(0, colon) : text;
    if (numbered) *id = std::stoll(after);
    return !path->empty();
}

// The same table over a recorded session, counted at once.
std::optional<CellTable> CountRecorded(const std::string& text, const CellSpec& spec, UnitSystem units,
                                       std::string* name, std::string* problem)
{
    std::string path;
    std::optional<int64_t> id;
    if (!ParseCompared(text, &path, &id)) {
        *problem = "--cells-compare wants ARCHIVE or ARCHIVE:ID";
        return std::nullopt;
    }
    std::string error;
    if (!id) {
        std::vector<SessionSummary> sessions;
        if (!ListSessions(path, &sessions, &error) || sessions.empty()) {
            *problem = "--cells-compare: " + (error.empty() ? path + " holds no session" : error);
            return std::nullopt;
        }
        id = sessions.back().id;
    }
    DriveReadings drive;
    if (!ReadDrive(path, *id, &drive, &error)) {
        *problem = "--cells-compare: " + error;
        return std::nullopt;
    }
    CellSetupError unused;
    std::optional<CellParts> parts = BuildCells(spec, units, &unused);
    CountDrive(drive, *parts);
    *name = "session " + std::to_string(*id) + " of " + path;
    return std::move(parts->table);
}

std::string Axes(const CellTable& table, const CycleValues& values)
{
    return values.NameWithUnit(table.X().reading) + " (across) and " + values.NameWithUnit(table.Y().reading) +
           " (down)";
}

// Every grid the run ends with, in order; the last is the one a tuner is after.
std::vector<Grid> GridsOf(const CellRun& run, const CellOptions& o)
{
    const CycleValues& values = run.recorder->Values();
    const CellTable table = run.recorder->Table();
    const std::string value = values.NameWithUnit(table.Value());
    const std::string cells = ", cells of at least " + std::to_string(o.minCycles) + " cycles";
    std::vector<Grid> grids;
    grids.push_back({value + " by " + Axes(table, values) + cells, MeansOf(table, o.minCycles)});
    if (run.before) {
        grids.push_back({value + " of " + run.beforeName + " (before)" + cells, MeansOf(*run.before, o.minCycles)});
        grids.push_back({value + ", this run minus " + run.beforeName + " (difference)" + cells,
                         DifferenceOf(table, *run.before, o.minCycles)});
    }
    if (const std::optional<CellTable> corrections = run.recorder->Corrections()) {
        const std::string formula = values.NameWithUnit(corrections->Value()) + " = " + run.correction;
        grids.push_back(
            {formula + "\n" + values.NameWithUnit(corrections->Value()) + " by " + Axes(table, values) + cells,
             MeansOf(*corrections, o.minCycles)});
        if (run.tune) {
            grids.push_back({"The tune table with the correction applied, * unchanged (fewer than " +
                                 std::to_string(o.minCycles) + " cycles)",
                             ApplyCorrections(*run.tune, *corrections, o.minCycles), AppliedDecimals(*run.tune)});
        }
    }
    return grids;
}

bool WriteFile(const std::string& path, const std::string& text, const char* what, ConsoleOutput& console)
{
    std::ofstream file(Utf8Path(path), std::ios::binary | std::ios::trunc);
    file << text;
    file.close();
    if (file) return true;
    console.WriteError(std::string("kestrane-log: cannot write ") + what + " to " + path);
    return false;
}

}  // namespace

void DefineCellOptions(CLI::App& app, CellOptions& o)
{
    app.add_option("--cells", o.reading,
                   "average READING (named as in the CSV header, without the unit, in any case) over cells of two "
                   "readings, printed at the end of the run")
        ->type_name("READING");
    app.add_option("--cells-x", o.x,
                   "the cells across: READING:FROM:TO:STEP, each cell [from, to), or READING:EDGE,EDGE,... as a "
                   "tune's axis has them")
        ->type_name("AXIS")
        ->capture_default_str();
    app.add_option("--cells-y", o.y, "the cells down, the same way")->type_name("AXIS")->capture_default_str();
    app.add_option("--cells-filter", o.filter,
                   "count only the cycles where EXPR holds, in the --units given (\"\" counts every cycle, cold "
                   "and open loop too); by default a careful tuner's, as the desktop's: \"" +
                       DefaultFilter(UnitSystem::kUs) + "\" (70 for metric)")
        ->type_name("EXPR");
    app.add_option("--cells-min", o.minCycles,
                   "leave a cell blank in the grid below N cycles (and unchanged by --cells-apply)")
        ->check(CLI::Range(0, 1'000'000))
        ->type_name("N")
        ->capture_default_str();
    app.add_option("--cells-csv", o.csv, "also write the table to FILE, a row a cell that took a cycle")
        ->type_name("FILE");
    app.add_option("--cells-correction", o.correction,
                   "also print the percent of fuel the controller adds (or takes away) in each cell, by EXPR")
        ->expected(0, 1)
        ->default_str(kDefaultCorrection)
        ->type_name("[EXPR]");
    app.add_option("--cells-apply", o.tune,
                   "the tune's table in FILE (a cell each value, apart by tabs, ; , or blanks, with or without a row "
                   "and column of axis values): print it with the correction applied, old x (1 + correction/100), "
                   "where a cell took --cells-min cycles")
        ->type_name("FILE");
    app.add_option("--cells-compare", o.compare,
                   "also print the same table of a recorded session (the archive's last without ID) and the "
                   "difference, this run minus that one")
        ->type_name("ARCHIVE[:ID]");
    app.add_option("--cells-grid-csv", o.gridCsv,
                   "also write the last table printed (the applied tune table, else the correction, else the "
                   "difference, else the means) as a grid: each cell's range in the first row and column")
        ->type_name("FILE");
    app.add_option("--derive", o.derive,
                   "a derived reading for this run (repeatable), e.g. \"Airflow per rev=[Airflow] / [Engine speed] "
                   "* 60\"; [NAME@-1] is the cycle before, [Time] the seconds from the session's start; for the "
                   "cells, and a column of its own after the last in --csv and --msl")
        ->type_name("NAME=EXPR");
}

std::optional<CellRun> MakeCellRun(const CLI::App& app, const CellOptions& o, UnitSystem units, std::string* problem)
{
    if (o.reading.empty()) {
        for (const char* option : {"--cells-x", "--cells-y", "--cells-filter", "--cells-min", "--cells-csv",
                                   "--cells-correction", "--cells-apply", "--cells-compare", "--cells-grid-csv"}) {
            if (app.count(option) > 0) *problem = std::string(option) + " goes with --cells";
        }
        return std::nullopt;
    }
    CellSpec spec{o.derive, o.reading, o.x, o.y, app.count("--cells-filter") > 0 ? o.filter : DefaultFilter(units),
                  o.correction};
    if (spec.correction.empty() && (app.count("--cells-correction") > 0 || !o.tune.empty()))
        spec.correction = kDefaultCorrection;
    CellSetupError error;
    std::optional<CellParts> parts = BuildCells(spec, units, &error);
    if (!parts) {
        *problem = WhatIsWrong(error);
        return std::nullopt;
    }
    CellRun run;
    run.correction = spec.correction;
    run.units = units;
    if (!o.tune.empty() && !(run.tune = ReadTune(o.tune, parts->table, problem))) return std::nullopt;
    if (!o.compare.empty() && !(run.before = CountRecorded(o.compare, spec, units, &run.beforeName, problem)))
        return std::nullopt;
    run.recorder = std::make_unique<CellRecorder>(std::move(*parts));
    return run;
}

bool PrintCells(const CellRun& run, const CellOptions& o, ConsoleOutput& console)
{
    const std::vector<Grid> grids = GridsOf(run, o);
    for (const Grid& grid : grids) {
        std::string text = FiguresText(grid.figures, grid.title, grid.decimals);
        for (size_t end; (end = text.find('\n')) != std::string::npos; text.erase(0, end + 1))
            console.WriteLine(text.substr(0, end));
    }
    std::string counted = "kestrane-log: cells: " + std::to_string(run.recorder->CyclesKept()) + " cycles counted, " +
                          std::to_string(run.recorder->CyclesLeftOut()) + " left out by the filter";
    if (const std::string reasons = run.recorder->LeftOutByGate(); !reasons.empty()) counted += " (" + reasons + ")";
    if (run.recorder->CyclesKept() == 0 && run.recorder->CyclesLeftOut() > 0)
        counted += "; it kept none: its numbers are read in " + std::string(UnitSystemName(run.units)) +
                   " units (--units)";
    console.WriteError(counted);
    bool written = true;
    if (!o.csv.empty())
        written = WriteFile(o.csv, CellCsv(run.recorder->Table(), run.recorder->Values()), "the cell table", console);
    if (!o.gridCsv.empty()) {
        const Grid& last = grids.back();
        const std::string corner = GridCorner(run.recorder->Table(), run.recorder->Values());
        written = WriteFile(o.gridCsv, FiguresGrid(last.figures, corner, last.decimals, GridForm::kCsv),
                            "the cell grid", console) &&
                  written;
    }
    return written;
}
