#include "analysis/tune_table.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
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

// A field as a message quotes it: bytes that are not printable as \xNN.
std::string Quoted(const std::string& field)
{
    std::string quoted = "\"";
    for (const char c : field) {
        const auto byte = static_cast<unsigned char>(c);
        char escaped[8];
        std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
        quoted += byte >= 0x20 && byte < 0x7F ? std::string(1, c) : std::string(escaped);
    }
    return quoted + "\"";
}

void AppendUtf8(std::string* text, unsigned code)
{
    if (code < 0x80) {
        *text += static_cast<char>(code);
    } else if (code < 0x800) {
        *text += static_cast<char>(0xC0 | (code >> 6));
        *text += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        *text += static_cast<char>(0xE0 | (code >> 12));
        *text += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        *text += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// UTF-16 as Windows programs save it (its mark first) made UTF-8; a
// character outside the basic plane, which no number has, becomes '?'.
std::string FromUtf16(const std::string& bytes, bool littleEndian)
{
    std::string text;
    for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
        const auto low = static_cast<unsigned char>(bytes[littleEndian ? i : i + 1]);
        const auto high = static_cast<unsigned char>(bytes[littleEndian ? i + 1 : i]);
        const unsigned code = high << 8 | low;
        AppendUtf8(&text, code >= 0xD800 && code < 0xE000 ? '?' : code);
    }
    return text;
}

// The text as UTF-8 with LF line ends, or none with *error.
std::optional<std::string> PlainText(const std::string& bytes, std::string* error)
{
    std::string text;
    if (bytes.rfind("\xFF\xFE", 0) == 0 || bytes.rfind("\xFE\xFF", 0) == 0) {
        text = FromUtf16(bytes, bytes[0] == '\xFF');
    } else if (bytes.rfind("\xEF\xBB\xBF", 0) == 0) {
        text = bytes.substr(3);
    } else {
        text = bytes;
    }
    if (text.find('\0') != std::string::npos) {
        *error = "the tune table holds NUL bytes: it is not a text (save it as text, UTF-8 or UTF-16)";
        return std::nullopt;
    }
    std::string lines;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        lines += text[i] == '\r' ? '\n' : text[i];
    }
    return lines;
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

// The field with a dot for its decimals, and its value.
bool ParseValue(std::string field, char separator, double* value, std::string* text)
{
    if (separator != ',') std::replace(field.begin(), field.end(), ',', '.');
    char* end = nullptr;
    *value = std::strtod(field.c_str(), &end);
    if (field.empty() || end != field.c_str() + field.size() || !std::isfinite(*value)) return false;
    *text = field;
    return true;
}

int DecimalsOf(const std::string& text)
{
    const size_t point = text.find('.');
    if (point == std::string::npos) return 0;
    const size_t exponent = text.find_first_of("eE", point);
    return static_cast<int>((exponent == std::string::npos ? text.size() : exponent) - point - 1);
}

std::string ShapeProblem(size_t rows, size_t fields, size_t columns, size_t cellRows)
{
    return "the tune table has " + std::to_string(rows) + " rows of " + std::to_string(fields) +
           " values; the cells make " + std::to_string(columns) + " across by " + std::to_string(cellRows) +
           " down (a row and a column of axis values may come first: give the axes' edges so that each value is "
           "a cell)";
}

std::string EdgesText(const CellAxis& axis)
{
    std::string text;
    for (size_t cell = 0; cell < axis.Cells(); ++cell) text += (cell ? ", " : "") + CellRangeLabel(axis, cell);
    return text;
}

// The cell a label names: its range as the grids write it, or one edge of
// it (`upper`: the cell's upper edge, else its lower).
std::optional<size_t> CellNamed(const CellAxis& axis, const std::string& label, bool upper)
{
    if (axis.Cells() == 1 && !std::isfinite(axis.breakpoints[0])) return 0;  // a whole line: any label
    for (size_t cell = 0; cell < axis.Cells(); ++cell) {
        if (label == CellRangeLabel(axis, cell)) return cell;
    }
    std::string number = label;
    std::replace(number.begin(), number.end(), ',', '.');
    char* end = nullptr;
    const double value = std::strtod(number.c_str(), &end);
    if (number.empty() || end != number.c_str() + number.size()) return std::nullopt;
    for (size_t cell = 0; cell < axis.Cells(); ++cell) {
        const double edge = axis.breakpoints[upper ? cell + 1 : cell];
        if (std::fabs(edge - value) <= 1e-9 * std::max(1.0, std::fabs(edge))) return cell;
    }
    return std::nullopt;
}

// Each label's cell, read as lower edges or, failing that, as upper edges;
// none, with *error, when a label names no cell or one named twice.
std::optional<std::vector<size_t>> CellsOfLabels(const CellAxis& axis, const std::vector<std::string>& labels,
                                                 const char* where, std::string* error)
{
    std::string firstProblem;
    for (const bool upper : {false, true}) {
        std::vector<size_t> cells;
        std::vector<bool> taken(axis.Cells());
        for (const std::string& label : labels) {
            const std::optional<size_t> cell = CellNamed(axis, label, upper);
            if (!cell || (taken[*cell] && axis.Cells() > 1)) {
                if (firstProblem.empty())
                    firstProblem = "the tune table's " + std::string(where) + " label " + Quoted(label) +
                                   (cell ? " names a cell twice" : " is no edge of the cells") + " (the cells: " +
                                   EdgesText(axis) + ")";
                break;
            }
            taken[*cell] = true;
            cells.push_back(*cell);
        }
        if (cells.size() == labels.size()) return cells;
    }
    *error = firstProblem;
    return std::nullopt;
}

std::vector<size_t> InOrder(size_t count)
{
    std::vector<size_t> order(count);
    for (size_t i = 0; i < count; ++i) order[i] = i;
    return order;
}

}  // namespace

std::optional<TuneTable> ParseTuneTable(const std::string& bytes, const CellAxis& x, const CellAxis& y,
                                        std::string* error)
{
    const size_t columns = x.Cells(), rows = y.Cells();
    const std::optional<std::string> text = PlainText(bytes, error);
    if (!text) return std::nullopt;
    const char separator = SeparatorOf(*text);
    std::vector<std::vector<std::string>> lines;
    std::istringstream stream(*text);
    for (std::string line; std::getline(stream, line);) {
        std::vector<std::string> fields = FieldsOf(line, separator);
        if (!fields.empty()) lines.push_back(std::move(fields));
    }
    // With axis values: a first row (its corner there or not) and a first column.
    const bool labelled = lines.size() == rows + 1;
    const size_t skip = labelled ? 1 : 0;
    const size_t widest = lines.empty() ? 0 : lines.back().size();
    if (lines.size() != rows + skip) {
        *error = ShapeProblem(lines.size(), widest, columns, rows);
        return std::nullopt;
    }
    for (size_t row = skip; row < lines.size(); ++row) {
        if (lines[row].size() != columns + skip) {
            *error = ShapeProblem(lines.size(), lines[row].size(), columns, rows);
            return std::nullopt;
        }
    }
    std::vector<size_t> columnCells = InOrder(columns), rowCells = InOrder(rows);
    if (labelled) {
        const std::vector<std::string>& header = lines.front();
        if (header.size() != columns && header.size() != columns + 1) {
            *error = ShapeProblem(lines.size(), header.size(), columns, rows);
            return std::nullopt;
        }
        const std::vector<std::string> across(header.end() - static_cast<std::ptrdiff_t>(columns), header.end());
        std::vector<std::string> down;
        for (size_t row = 1; row < lines.size(); ++row) down.push_back(lines[row].front());
        const auto xCells = CellsOfLabels(x, across, "column", error);
        if (!xCells) return std::nullopt;
        const auto yCells = CellsOfLabels(y, down, "row", error);
        if (!yCells) return std::nullopt;
        columnCells = *xCells;
        rowCells = *yCells;
    }
    TuneTable tune{columns, rows, std::vector<double>(columns * rows), std::vector<std::string>(columns * rows), 0};
    for (size_t row = skip; row < lines.size(); ++row) {
        const std::vector<std::string>& fields = lines[row];
        for (size_t column = skip; column < fields.size(); ++column) {
            double value = 0;
            std::string written;
            if (!ParseValue(fields[column], separator, &value, &written)) {
                *error = "the tune table's row " + std::to_string(row + 1) + ", value " + std::to_string(column + 1) +
                         ": " + Quoted(fields[column]) + " is not a number";
                return std::nullopt;
            }
            const size_t place = rowCells[row - skip] * columns + columnCells[column - skip];
            tune.values[place] = value;
            tune.texts[place] = written;
            tune.decimals = std::max(tune.decimals, DecimalsOf(written));
        }
    }
    return tune;
}

CellFigures ApplyCorrections(const TuneTable& tune, const CellTable& corrections, size_t minCycles)
{
    CellFigures applied{corrections.X(), corrections.Y(), {}, {}, {}};
    for (size_t place = 0; place < tune.values.size(); ++place) {
        const Cell& cell = corrections.At(place % tune.columns, place / tune.columns);
        const bool changed = cell.cycles >= std::max<size_t>(minCycles, 1);
        applied.figures.emplace_back(changed ? tune.values[place] * (1 + cell.Mean() / 100) : tune.values[place]);
        applied.marked.push_back(!changed);
        applied.texts.push_back(changed ? std::string() : tune.texts[place]);
    }
    return applied;
}

int AppliedDecimals(const TuneTable& tune)
{
    return std::max(tune.decimals, std::min(tune.decimals + 1, kMostDecimals));
}
