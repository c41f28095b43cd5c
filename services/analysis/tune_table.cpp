#include "analysis/tune_table.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>

namespace {

constexpr int kMostDecimals = 3;

// A tab first (a spreadsheet's copy), then ; and , (CSV files of either
// kind of locale), else blanks.
char SeparatorOf(const std::string& text)
{
    for (const char separator : {'\t', ';', ','}) {
        if (text.find(separator) != std::string::npos) return separator;
    }
    return ' ';
}

std::string Trim(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// The fields of a line; a spreadsheet's trailing empty fields dropped.
std::vector<std::string> FieldsOf(const std::string& line, char separator)
{
    std::vector<std::string> fields;
    if (separator == ' ') {
        std::istringstream words(line);
        for (std::string word; words >> word;) fields.push_back(word);
        return fields;
    }
    std::stringstream stream(line);
    for (std::string field; std::getline(stream, field, separator);) fields.push_back(Trim(field));
    while (!fields.empty() && fields.back().empty()) fields.pop_back();
    return fields;
}

bool ParseValue(std::string field, char separator, double* value, int* decimals)
{
    if (separator != ',') std::replace(field.begin(), field.end(), ',', '.');
    char* end = nullptr;
    *value = std::strtod(field.c_str(), &end);
    if (field.empty() || end != field.c_str() + field.size() || !std::isfinite(*value)) return false;
    const size_t point = field.find('.');
    *decimals = point == std::string::npos ? 0 : static_cast<int>(field.size() - point - 1);
    return true;
}

std::string ShapeProblem(size_t rows, size_t fields, size_t columns, size_t cellRows)
{
    return "the tune table has " + std::to_string(rows) + " rows of " + std::to_string(fields) +
           " values; the cells make " + std::to_string(columns) + " across by " + std::to_string(cellRows) +
           " down (a row and a column of axis values may come first: give the axes' edges so that each value is "
           "a cell)";
}

}  // namespace

std::optional<TuneTable> ParseTuneTable(const std::string& text, size_t columns, size_t rows, std::string* error)
{
    const char separator = SeparatorOf(text);
    std::vector<std::vector<std::string>> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) {
        std::vector<std::string> fields = FieldsOf(line, separator);
        if (!fields.empty()) lines.push_back(std::move(fields));
    }
    // With axis values: a first row (its corner there or not) and a first column to pass over.
    const bool labelled = lines.size() == rows + 1;
    const size_t skip = labelled ? 1 : 0;
    const size_t widest = lines.empty() ? 0 : lines.back().size();
    if (lines.size() != rows + skip) {
        *error = ShapeProblem(lines.size(), widest, columns, rows);
        return std::nullopt;
    }
    TuneTable tune{columns, rows, {}, 0};
    for (size_t row = skip; row < lines.size(); ++row) {
        const std::vector<std::string>& fields = lines[row];
        if (fields.size() != columns + skip) {
            *error = ShapeProblem(lines.size(), fields.size(), columns, rows);
            return std::nullopt;
        }
        for (size_t column = skip; column < fields.size(); ++column) {
            double value = 0;
            int decimals = 0;
            if (!ParseValue(fields[column], separator, &value, &decimals)) {
                *error = "the tune table's row " + std::to_string(row + 1) + ", value " + std::to_string(column + 1) +
                         ": \"" + fields[column] + "\" is not a number";
                return std::nullopt;
            }
            tune.values.push_back(value);
            tune.decimals = std::max(tune.decimals, decimals);
        }
    }
    return tune;
}

CellFigures ApplyCorrections(const TuneTable& tune, const CellTable& corrections, size_t minCycles)
{
    CellFigures applied{corrections.X(), corrections.Y(), {}, {}};
    for (size_t place = 0; place < tune.values.size(); ++place) {
        const Cell& cell = corrections.At(place % tune.columns, place / tune.columns);
        const bool changed = cell.cycles >= std::max<size_t>(minCycles, 1);
        applied.figures.emplace_back(changed ? tune.values[place] * (1 + cell.Mean() / 100) : tune.values[place]);
        applied.marked.push_back(!changed);
    }
    return applied;
}

int AppliedDecimals(const TuneTable& tune) { return std::min(tune.decimals + 1, kMostDecimals); }
