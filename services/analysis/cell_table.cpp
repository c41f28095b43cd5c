/*
 * Sorts cycles into a grid of cells by two readings and writes the result as text or CSV.
 * ParseCellAxis turns an axis text into breakpoints, CellOf finds the interval a number falls in,
 * and Add uses both axes to pick the one cell a cycle is counted in. The writers walk the cells
 * row by row and take their headings from the same CycleValues that named the readings.
 */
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

// The name may hold colons of its own ("Airflow per rev:0:1:0.1"): the bounds are the last three fields.
bool ParseCellAxis(const std::string& text, const CycleValues& values, CellAxis* axis, std::string* error)
{
    std::vector<std::string> fields;
    std::stringstream stream(text);
    for (std::string field; std::getline(stream, field, ':');) fields.push_back(field);
    double from = 0, to = 0, step = 0;
    if (fields.size() < 4 || !ParseNumber(fields[fields.size() - 3], &from) ||
        !ParseNumber(fields[fields.size() - 2], &to) || !ParseNumber(fields.back(), &step)) {
        *error = "an axis is READING:FROM:TO:STEP: " + text;
        return false;
    }
    std::string name = fields[0];
    // Puts a name with colons together again: "A:B:0:10:5" has five fields, so only field 1 is
    // added and the name is "A:B".
    for (size_t i = 1; i + 3 < fields.size(); ++i) name += ":" + fields[i];
    const std::optional<size_t> reading = values.Find(name);
    if (!reading) {
        *error = "no reading named \"" + name + "\" (readings are named as in the CSV header, without the unit)";
        return false;
    }
    // Checked before the count is converted and the breakpoints are stored, so neither can grow
    // without bound. The axis is still untouched when this refuses.
    if (!(step > 0) || !(to > from) || (to - from) / step > 10'000) {
        *error = "an axis needs FROM below TO and a STEP above 0 that makes at most 10000 cells: " + text;
        return false;
    }
    axis->reading = *reading;
    axis->breakpoints.clear();
    // A step that does not divide the range leaves a narrower last cell: 0:10:4 gives 2.5, so 3
    // cells with breakpoints 0, 4, 8 and 10. The slack makes 12.0000000001 steps 12 cells and not
    // 13.
    const auto cells = static_cast<size_t>(std::ceil((to - from) / step - kStepSlack));
    // There is one breakpoint more than there are cells. Each is computed from its index and not
    // added to the last, so rounding errors do not pile up.
    for (size_t i = 0; i <= cells; ++i) axis->breakpoints.push_back(std::min(from + step * static_cast<double>(i), to));
    return true;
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

std::string CellGrid(const CellTable& table, const CycleValues& values, size_t minCycles)
{
    constexpr int kWidth = 8;
    std::string text = values.NameWithUnit(table.Value()) + " by " + values.NameWithUnit(table.X().reading) +
                       " (across) and " + values.NameWithUnit(table.Y().reading) + " (down), cells of at least " +
                       std::to_string(minCycles) + " cycles\n";
    char field[64];
    // A blank field above the row labels, so that the column headings line up with their cells.
    // Columns and rows are labelled with their lower bounds.
    std::snprintf(field, sizeof field, "%*s", kWidth, "");
    text += field;
    for (size_t x = 0; x < table.X().Cells(); ++x) {
        std::snprintf(field, sizeof field, "%*s", kWidth, Trimmed(table.X().breakpoints[x]).c_str());
        text += field;
    }
    text += "\n";
    for (size_t y = 0; y < table.Y().Cells(); ++y) {
        std::snprintf(field, sizeof field, "%*s", kWidth, Trimmed(table.Y().breakpoints[y]).c_str());
        text += field;
        for (size_t x = 0; x < table.X().Cells(); ++x) {
            const Cell& cell = table.At(x, y);
            // A minimum of 0 is treated as 1, since a cell without cycles has no mean. Cells below
            // the minimum stay blank but keep their width.
            const std::string mean = cell.cycles >= std::max<size_t>(minCycles, 1) ? FormatNumber(cell.Mean(), 1) : "";
            std::snprintf(field, sizeof field, "%*s", kWidth, mean.c_str());
            text += field;
        }
        // No blanks at the line's end.
        text.erase(text.find_last_not_of(' ') + 1);
        text += "\n";
    }
    return text;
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
