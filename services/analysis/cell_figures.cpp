#include "analysis/cell_figures.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "export/table_formats.h"

namespace {

constexpr size_t kTextWidth = 8;
constexpr const char* kUnchangedColumn = "Unchanged (fewer cycles)";

std::string Trimmed(double value) { return FormatNumber(value, value == std::floor(value) ? 0 : 2); }

// A cell's lower edge; "all" for the one cell of a whole line.
std::string LowerEdge(const CellAxis& axis, size_t cell)
{
    return std::isfinite(axis.breakpoints[cell]) ? Trimmed(axis.breakpoints[cell]) : "all";
}

std::string Field(const std::string& text, size_t width = kTextWidth)
{
    return std::string(width > text.size() ? width - text.size() : 0, ' ') + text;
}

CellFigures Blank(const CellTable& table)
{
    return {table.X(), table.Y(), std::vector<std::optional<double>>(table.X().Cells() * table.Y().Cells()), {}, {}};
}

bool Shows(const Cell& cell, size_t minCycles) { return cell.cycles >= std::max<size_t>(minCycles, 1); }

}  // namespace

CellFigures MeansOf(const CellTable& table, size_t minCycles)
{
    CellFigures means = Blank(table);
    for (size_t row = 0; row < table.Y().Cells(); ++row) {
        for (size_t column = 0; column < table.X().Cells(); ++column) {
            const Cell& cell = table.At(column, row);
            if (Shows(cell, minCycles)) means.figures[row * table.X().Cells() + column] = cell.Mean();
        }
    }
    return means;
}

CellFigures DifferenceOf(const CellTable& after, const CellTable& before, size_t minCycles)
{
    CellFigures difference = Blank(after);
    for (size_t row = 0; row < after.Y().Cells(); ++row) {
        for (size_t column = 0; column < after.X().Cells(); ++column) {
            const Cell &now = after.At(column, row), &then = before.At(column, row);
            if (Shows(now, minCycles) && Shows(then, minCycles))
                difference.figures[row * after.X().Cells() + column] = now.Mean() - then.Mean();
        }
    }
    return difference;
}

std::string CellFigures::Shown(size_t column, size_t row, int decimals) const
{
    const size_t place = row * x.Cells() + column;
    if (!texts.empty() && !texts[place].empty()) return texts[place];
    return figures[place] ? FormatNumber(*figures[place], decimals) : "";
}

std::string FiguresText(const CellFigures& figures, const std::string& title, int decimals)
{
    std::vector<std::string> shown;
    size_t width = kTextWidth;
    for (size_t row = 0; row < figures.y.Cells(); ++row) {
        width = std::max(width, LowerEdge(figures.y, row).size() + 1);
        for (size_t column = 0; column < figures.x.Cells(); ++column) {
            shown.push_back(figures.Shown(column, row, decimals) + (figures.Marked(column, row) ? "*" : ""));
            width = std::max(width, shown.back().size() + 1);
        }
    }
    for (size_t column = 0; column < figures.x.Cells(); ++column)
        width = std::max(width, LowerEdge(figures.x, column).size() + 1);
    std::string text = title + "\n" + Field("", width);
    for (size_t column = 0; column < figures.x.Cells(); ++column) text += Field(LowerEdge(figures.x, column), width);
    text += "\n";
    for (size_t row = 0; row < figures.y.Cells(); ++row) {
        text += Field(LowerEdge(figures.y, row), width);
        for (size_t column = 0; column < figures.x.Cells(); ++column)
            text += Field(shown[row * figures.x.Cells() + column], width);
        text.erase(text.find_last_not_of(' ') + 1);
        text += "\n";
    }
    return text;
}

std::string CellGrid(const CellTable& table, const CycleValues& values, size_t minCycles)
{
    const std::string title = values.NameWithUnit(table.Value()) + " by " + values.NameWithUnit(table.X().reading) +
                              " (across) and " + values.NameWithUnit(table.Y().reading) +
                              " (down), cells of at least " + std::to_string(minCycles) + " cycles";
    return FiguresText(MeansOf(table, minCycles), title, 1);
}

std::string FiguresGrid(const CellFigures& figures, const std::string& corner, int decimals, GridForm form)
{
    auto line = [form](const std::vector<std::string>& fields) {
        if (form == GridForm::kCsv) return CsvRecord(fields);
        std::string joined;
        for (size_t i = 0; i < fields.size(); ++i) joined += (i > 0 ? "\t" : "") + fields[i];
        return joined + "\n";
    };
    // Unchanged cells are named in a last column of their own, beside the
    // values, as the labels are: a tune editor takes the values' block alone.
    const bool anyMarked = std::find(figures.marked.begin(), figures.marked.end(), true) != figures.marked.end();
    std::vector<std::string> fields = {corner};
    for (size_t column = 0; column < figures.x.Cells(); ++column) fields.push_back(CellRangeLabel(figures.x, column));
    if (anyMarked) fields.push_back(kUnchangedColumn);
    std::string grid = line(fields);
    for (size_t row = 0; row < figures.y.Cells(); ++row) {
        fields = {CellRangeLabel(figures.y, row)};
        std::string unchanged;
        for (size_t column = 0; column < figures.x.Cells(); ++column) {
            fields.push_back(figures.Shown(column, row, decimals));
            if (figures.Marked(column, row))
                unchanged += (unchanged.empty() ? "" : "; ") + CellRangeLabel(figures.x, column);
        }
        if (anyMarked) fields.push_back(unchanged);
        grid += line(fields);
    }
    return grid;
}

std::string GridCorner(const CellTable& table, const CycleValues& values)
{
    const std::string across = values.NameWithUnit(table.X().reading) + " across";
    if (!std::isfinite(table.Y().breakpoints.front())) return across;  // one row
    return values.NameWithUnit(table.Y().reading) + " down, " + across;
}
