#pragma once
// The cycle table as the files users open lay it out: a CSV for spreadsheets
// and an MSL (tab-separated, with a units row) for log viewers. Each row is
// one completed polling cycle; every reading of the live panel has a column.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "data/data_blocks.h"
#include "data/units.h"

// The moment a session started, for the lines before the first row.
struct TableStart {
    std::string programVersion;
    std::string port;
    int64_t epochMs = 0;
    int utcOffsetMinutes = 0;
};

// One completed cycle.
struct TableRow {
    int64_t sinceStartMs = 0;  // the end of its last reply
    const DataBlocks* blocks = nullptr;
    bool filtered = true;
    std::vector<int> troubleCodes;
    int64_t failedFrames = 0;     // since the row before
    std::vector<std::string> markers;  // the notes of the markers put since the row before (one may be empty)
    std::vector<double> derived;  // the derived readings' values, in the format's order
};

class TableFormat {
public:
    virtual ~TableFormat() = default;
    // The lines before the first row, each ending in CR LF.
    virtual std::string Head(const TableStart& start) const = 0;
    virtual std::string Row(const TableStart& start, const TableRow& row) const = 0;
};

// Time (s), Clock (local ISO 8601), the readings as "Name (unit)", Trouble
// codes (their numbers, blank-separated), Failed frames, Marker; RFC 4180.
// Readings and their units in the units given.
// How a spreadsheet's locale reads a CSV: a comma between fields and a dot
// for decimals, or (where the comma is the decimal mark) a semicolon and a
// comma.
enum class CsvDialect { kComma, kSemicolon };
// derived: the names of readings derived for the run, columns after the
// last, each row's values in TableRow::derived (blank where no number).
std::unique_ptr<TableFormat> CsvFormat(UnitSystem units, std::vector<std::string> derived = {},
                                       CsvDialect dialect = CsvDialect::kComma);
// A quoted title line with the start and a quoted "Capture Date: " line,
// then Time and the readings by name, a units row, the data, every field a
// number; Trouble codes as how many are set; a marker a line of its own
// before its cycle's row, "MARK 001 - " and its note (tabs as blanks).
std::unique_ptr<TableFormat> MslFormat(UnitSystem units, std::vector<std::string> derived = {});
// Every column either format writes before the derived readings, in either
// unit system ("Time (s)", "Engine speed (rpm)", "Marker"): names a derived
// reading may not take, or a reader by name would take one for the other.
std::vector<std::string> RecordedColumnNames();

// One record of a CSV file: the fields joined by the separator, each quoted
// where it needs it, and CR LF.
std::string CsvRecord(const std::vector<std::string>& fields, char separator = ',');
// Unpadded, with a dot for the decimals whatever the locale; a number too
// long for that (1e62 and up) in exponent form, "1.0e+62".
std::string FormatNumber(double value, int decimals);
