#pragma once
// The simulated engine's hidden fuel error: in each cell of engine speed by
// airflow, the block-learn value (128 neutral, above it the controller adds
// fuel) that its controller learns there. The cells are a tuner's usual
// ones: 400 to 4800 rpm by 400 across, 0 to 120 g/s by 10 down; speeds and
// airflows beyond them count in the nearest edge cell.
#include <array>
#include <istream>
#include <optional>
#include <string>

class FuelMap {
public:
    static constexpr int kColumns = 11;
    static constexpr int kRows = 12;
    struct Cell {
        int row, column;
    };

    // A lean middle and a rich top, a few counts either way.
    static FuelMap Default();
    // kRows lines of kColumns whole numbers (0 to 255) apart by blanks or
    // commas, the 0 to 10 g/s row first; blank lines and '#' comments skipped.
    static std::optional<FuelMap> Parse(std::istream& text, std::string& error);

    // The cell of an engine speed and an airflow as the controller reports
    // them (whole rpm, whole g/s).
    static Cell CellOf(int rpm, int airflow);
    int Target(Cell cell) const { return m_targets[cell.row][cell.column]; }

private:
    std::array<std::array<int, kColumns>, kRows> m_targets{};
};
