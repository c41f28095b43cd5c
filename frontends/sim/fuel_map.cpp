/*
 * Supplies a grid of whole-number targets, a row per airflow step and a column per engine speed
 * step, either computed or read from text. CellOf finds the cell for a running engine and must
 * divide the axes as Default does.
 */
#include "sim/fuel_map.h"

#include <algorithm>
#include <cmath>
#include <sstream>

FuelMap FuelMap::Default()
{
    FuelMap map;
    for (int row = 0; row < kRows; ++row) {
        for (int column = 0; column < kColumns; ++column) {
            // The middle of the cell: column 5, row 4 is 2600 RPM and 45 g/s. There lean is 9 and
            // rich 2.25, so the target is 128 + 7 = 135.
            const double rpm = 600 + 400 * column, airflow = 5 + 10 * row;
            const double lean = 9 * std::exp(-std::pow((rpm - 2600) / 1300, 2) - std::pow((airflow - 45) / 30, 2));
            const double rich = 6 * airflow / 120;
            map.m_targets[row][column] = 128 + static_cast<int>(std::lround(lean - rich));
        }
    }
    return map;
}

std::optional<FuelMap> FuelMap::Parse(std::istream& text, std::string& error)
{
    FuelMap map;
    int row = 0, lineNumber = 0;
    for (std::string line; std::getline(text, line);) {
        ++lineNumber;
        line = line.substr(0, line.find('#'));
        std::replace(line.begin(), line.end(), ',', ' ');
        std::istringstream numbers(line);
        std::array<int, kColumns> values{};
        int count = 0;
        for (std::string word; numbers >> word; ++count) {
            size_t used = 0;
            int value = -1;
            try {
                value = std::stoi(word, &used);
            } catch (const std::exception&) {
            }
            // stoi stops at the first odd character, so "12x" is refused because only two
            // characters were used. A word it throws on leaves value at -1 and is refused as well.
            if (used != word.size() || value < 0 || value > 255) {
                const bool printable = std::all_of(word.begin(), word.end(), [](char c) { return c > ' ' && c < 127; });
                error = "line " + std::to_string(lineNumber) + ": " + (printable ? "\"" + word + "\"" : "a word") +
                        " is not a whole number from 0 to 255";
                return std::nullopt;
            }
            // Numbers past the last column are counted but not stored, so the message can give the
            // true count.
            if (count < kColumns) values[count] = value;
        }
        // Blank and comment-only lines are no rows, though they count in the line numbers of
        // messages.
        if (count == 0) continue;
        // Refusing a surplus row here also keeps the store below within the grid.
        if (count != kColumns || row == kRows) {
            error = "line " + std::to_string(lineNumber) + ": " +
                    (row == kRows ? "more than " + std::to_string(kRows) + " rows"
                                  : std::to_string(count) + " numbers, not " + std::to_string(kColumns));
            return std::nullopt;
        }
        map.m_targets[row++] = values;
    }
    if (row != kRows) {
        error = std::to_string(row) + " rows, not " + std::to_string(kRows);
        return std::nullopt;
    }
    return map;
}

FuelMap::Cell FuelMap::CellOf(int rpm, int airflow)
{
    // Anything off the grid goes to the nearest edge cell: 300 RPM gives -1, held at column 0,
    // which 600 RPM reaches by itself.
    return {std::clamp(airflow / 10, 0, kRows - 1), std::clamp(rpm / 400 - 1, 0, kColumns - 1)};
}
