#include "analysis/cell_table.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

#include "export/table_formats.h"

namespace {

// Breakpoints a hair past a whole number of steps count as on it:
// 0:120:10 ends at 120 however the sums round.
constexpr double kStepSlack = 1e-9;

// The whole text must be a finite number: "10x", an empty field, "nan" and "1e999" are all
// refused.
bool ParseNumber(const std::string& text, double* number)
{
    char* end = nullptr;
    *number = std::strtod(text.c_str(), &end);
    return !text.empty() && end == text.c_str() + text.size() && std::isfinite(*number);
}

// Whole numbers lose their decimals and others get two: 400 gives "400", 0.25 gives "0.25".
std::string Trimmed(double value) { return FormatNumber(value, value == std::floor(value) ? 0 : 2); }

}  // namespace

std::optional<size_t> CellAxis::CellOf(double value) const
{
    // Each cell includes its lower bound and not its upper one, so the axis's last breakpoint is
    // already outside. The comparisons are negated so that NaN, which fails both, is refused as
    // well.
    if (Cells() == 0 || !(value >= breakpoints.front()) || !(value < breakpoints.back())) return std::nullopt;
    // This finds the first breakpoint above the value, and the cell is the one before it: on
    // 0:120:10 a value of 10 finds 20 at index 2, so cell 1.
    const auto after = std::upper_bound(breakpoints.begin(), breakpoints.end(), value);
    return static_cast<size_t>(after - breakpoints.begin() - 1);
}

namespace {

constexpr size_t kMostAxisCells = 10'000;

// "400,800,1200": the edges as given, ascending; false with *error.
bool ParseEdges(const std::string& list, const std::string& text, std::vector<double>* edges, std::string* error)
{
    edges->clear();
    std::stringstream stream(list);
    for (std::string field; std::getline(stream, field, ',');) {
        double edge = 0;
        if (!ParseNumber(field, &edge)) {
            *error = "an axis's edges are numbers apart by commas: " + text;
            return false;
        }
        if (!edges->empty() && !(edge > edges->back())) {
            *error = "an axis's edges must rise: " + text;
            return false;
        }
        edges->push_back(edge);
    }
    if (edges->size() < 2 || edges->size() > kMostAxisCells + 1) {
        *error = "an axis needs from 2 to " + std::to_string(kMostAxisCells + 1) + " edges: " + text;
        return false;
    }
    return true;
}

// FROM:TO:STEP as edges, the last one at TO.
bool StepEdges(const std::vector<std::string>& bounds, const std::string& text, std::vector<double>* edges,
               std::string* error)
{
    double from = 0, to = 0, step = 0;
    if (!ParseNumber(bounds[0], &from) || !ParseNumber(bounds[1], &to) || !ParseNumber(bounds[2], &step)) {
        *error = "an axis is READING:FROM:TO:STEP or READING:EDGE,EDGE,...: " + text;
        return false;
    }
    if (!(step > 0) || !(to > from) || (to - from) / step > kMostAxisCells) {
        *error = "an axis needs FROM below TO and a STEP above 0 that makes at most 10000 cells: " + text;
        return false;
    }
    edges->clear();
    const auto cells = static_cast<size_t>(std::ceil((to - from) / step - kStepSlack));
    for (size_t i = 0; i <= cells; ++i) edges->push_back(std::min(from + step * static_cast<double>(i), to));
    return true;
}

}  // namespace

// The name may hold colons of its own ("Airflow per rev:0:1:0.1"): the
// bounds are the last three fields, or the edges the last one.
bool ParseCellAxis(const std::string& text, const CycleValues& values, CellAxis* axis, std::string* error)
{
    std::vector<std::string> fields;
    std::stringstream stream(text);
    for (std::string field; std::getline(stream, field, ':');) fields.push_back(field);
    const bool listed = fields.size() >= 2 && fields.back().find(',') != std::string::npos;
    const size_t bounds = listed ? 1 : 3;
    if (fields.size() < bounds + 1) {
        *error = "an axis is READING:FROM:TO:STEP or READING:EDGE,EDGE,...: " + text;
        return false;
    }
    std::string name = fields[0];
    for (size_t i = 1; i + bounds < fields.size(); ++i) name += ":" + fields[i];
    std::vector<double> edges;
    const bool parsed = listed ? ParseEdges(fields.back(), text, &edges, error)
                               : StepEdges({fields.end() - 3, fields.end()}, text, &edges, error);
    if (!parsed) return false;
    const std::optional<size_t> reading = values.Find(name);
    if (!reading) {
        *error = "no reading named \"" + name + "\" (readings are named as in the CSV header, without the unit)";
        return false;
    }
    axis->reading = *reading;
    axis->breakpoints = std::move(edges);
    return true;
}

std::string CellRangeLabel(const CellAxis& axis, size_t cell)
{
    if (!std::isfinite(axis.breakpoints[cell]) && !std::isfinite(axis.breakpoints[cell + 1])) return "all";
    return Trimmed(axis.breakpoints[cell]) + " to " + Trimmed(axis.breakpoints[cell + 1]);
}

CellTable::CellTable(size_t value, CellAxis x, CellAxis y)
    : m_value(value), m_x(std::move(x)), m_y(std::move(y)), m_cells(m_x.Cells() * m_y.Cells())
{
}

void CellTable::Add(const std::vector<double>& row)
{
    // The row must reach the value's index and those of both axes; nothing here checks its length.
    const double value = row[m_value];
    const std::optional<size_t> x = m_x.CellOf(row[m_x.reading]);
    const std::optional<size_t> y = m_y.CellOf(row[m_y.reading]);
    // A cycle outside either axis, or without a finite value, is left out whole: one NaN in the
    // sum would spoil the cell's mean for good.
    if (!x || !y || !std::isfinite(value)) return;
    // Cells lie row after row: with 11 columns, column 2 of row 3 is 3 * 11 + 2 = 35.
    Cell& cell = m_cells[*y * m_x.Cells() + *x];
    ++cell.cycles;
    cell.sum += value;
    cell.low = std::min(cell.low, value);
    cell.high = std::max(cell.high, value);
}

std::string CellCsv(const CellTable& table, const CycleValues& values)
{
    const std::string x = values.NameWithUnit(table.X().reading), y = values.NameWithUnit(table.Y().reading);
    const std::string value = values.NameWithUnit(table.Value());
    std::string csv = CsvRecord(
        {x + " from", x + " to", y + " from", y + " to", "Cycles", value + " mean", value + " min", value + " max"});
    for (size_t row = 0; row < table.Y().Cells(); ++row) {
        for (size_t column = 0; column < table.X().Cells(); ++column) {
            const Cell& cell = table.At(column, row);
            // Empty cells get no record, so a reader has to place records by their bounds and not
            // by their position.
            if (cell.cycles == 0) continue;
            csv += CsvRecord({Trimmed(table.X().breakpoints[column]), Trimmed(table.X().breakpoints[column + 1]),
                              Trimmed(table.Y().breakpoints[row]), Trimmed(table.Y().breakpoints[row + 1]),
                              std::to_string(cell.cycles), FormatNumber(cell.Mean(), 2), Trimmed(cell.low),
                              Trimmed(cell.high)});
        }
    }
    return csv;
}

// Expects a table whose value is each cycle's seconds, so a cell's sum is the time spent there: 20
// cycles of 0.1 s give 2.00. The value's name is not looked up, because its index lies past the
// named readings.
std::string HistogramCsv(const CellTable& table, const CycleValues& values)
{
    // The single row made for an empty y axis begins at minus infinity, while a parsed axis has
    // finite bounds; this tells them apart, and header and records must both follow it.
    const bool down = std::isfinite(table.Y().breakpoints.front());  // else one row: a histogram of one reading
    const std::string x = values.NameWithUnit(table.X().reading), y = values.NameWithUnit(table.Y().reading);
    std::vector<std::string> header = {x + " from", x + " to"};
    if (down) header.insert(header.end(), {y + " from", y + " to"});
    header.insert(header.end(), {"Cycles", "Seconds"});
    std::string csv = CsvRecord(header);
    for (size_t row = 0; row < table.Y().Cells(); ++row) {
        for (size_t column = 0; column < table.X().Cells(); ++column) {
            const Cell& cell = table.At(column, row);
            if (cell.cycles == 0) continue;
            std::vector<std::string> fields = {Trimmed(table.X().breakpoints[column]),
                                               Trimmed(table.X().breakpoints[column + 1])};
            if (down)
                fields.insert(fields.end(),
                              {Trimmed(table.Y().breakpoints[row]), Trimmed(table.Y().breakpoints[row + 1])});
            fields.insert(fields.end(), {std::to_string(cell.cycles), FormatNumber(cell.sum, 2)});
            csv += CsvRecord(fields);
        }
    }
    return csv;
}
