#include "export/table_formats.h"

#include <algorithm>
#include <cmath>
#include <charconv>
#include <cstdio>
#include <cstdlib>

#include "common/iso_time.h"
#include "data/readings.h"
#include "data/units.h"

namespace {

constexpr const char* kLineEnd = "\r\n";
constexpr const char* kNoNote = "(no note)";
// The most decimals a small derived value is written with.
constexpr int kMostDerivedDecimals = 15;

// The field as RFC 4180 wants it: as it is, or quoted, its quotes doubled,
// when it holds a separator, a quote or a line end.
std::string CsvField(const std::string& field, char separator)
{
    if (field.find_first_of(std::string("\"\r\n") + separator) == std::string::npos) return field;
    std::string quoted = "\"";
    for (const char c : field) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + '"';
}

// Tab-separated: no field of the table holds a tab.
std::string TabRecord(const std::vector<std::string>& fields)
{
    std::string line;
    for (size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) line += '\t';
        line += fields[i];
    }
    return line + kLineEnd;
}

// Whole-number arithmetic keeps the milliseconds exact: 12045 gives 12.045, where the padding to
// three digits keeps the zero. Expects ms of zero or more, since the remainder would carry a sign
// of its own.
std::string Seconds(int64_t ms)
{
    char text[32];
    std::snprintf(text, sizeof text, "%lld.%03lld", static_cast<long long>(ms / 1000),
                  static_cast<long long>(ms % 1000));
    return text;
}

// Blanks between the numbers keep the list one CSV field without quotes; no numbers give an empty
// field.
std::string NumberList(const std::vector<int>& numbers)
{
    std::string list;
    for (const int number : numbers) {
        if (!list.empty()) list += ' ';
        list += std::to_string(number);
    }
    return list;
}

// The value and its decimals must be asked for in the same unit system as the head's units, or the
// numbers would not fit their heading.
void AppendReadings(const TableRow& row, UnitSystem units, std::vector<std::string>* fields)
{
    for (const Reading& reading : Readings()) {
        fields->push_back(FormatNumber(ValueIn(reading, reading.value(*row.blocks, row.filtered), units),
                                       DecimalsIn(reading, units)));
    }
}

// The notes of a row's markers, one a marker; one without a note still shows.
std::string MarkerNotes(const std::vector<std::string>& markers)
{
    std::string notes;
    for (const std::string& note : markers) notes += (notes.empty() ? "" : "; ") + (note.empty() ? kNoNote : note);
    return notes;
}

// A derived reading's value: three decimals, enough for a ratio, and more
// for a small one, so that it keeps three significant digits.
std::string DerivedText(double value)
{
    int decimals = 3;
    if (value != 0 && std::fabs(value) < 0.1)
        decimals = std::min(kMostDerivedDecimals, 2 - static_cast<int>(std::floor(std::log10(std::fabs(value)))));
    return FormatNumber(value, decimals);
}

// None for a reading with no value (0/0, the cycle before the first): an
// empty field, or, where every field must be a number (the MSL), 0.
void AppendDerived(const TableRow& row, const char* none, std::vector<std::string>* fields)
{
    for (const double value : row.derived) fields->push_back(std::isfinite(value) ? DerivedText(value) : none);
}

class Csv : public TableFormat {
public:
    Csv(UnitSystem units, std::vector<std::string> derived, CsvDialect dialect)
        : m_units(units), m_derived(std::move(derived)), m_separator(dialect == CsvDialect::kSemicolon ? ';' : ',')
    {
    }

    std::string Head(const TableStart&) const override
    {
        std::vector<std::string> names{"Time (s)", "Clock"};
        for (const Reading& reading : Readings()) {
            const char* unit = UnitIn(reading, m_units);
            names.push_back(*unit ? std::string(reading.name) + " (" + unit + ")" : reading.name);
        }
        names.insert(names.end(), {"Trouble codes", "Failed frames", "Marker"});
        names.insert(names.end(), m_derived.begin(), m_derived.end());
        return CsvRecord(names, m_separator);
    }

    std::string Row(const TableStart& start, const TableRow& row) const override
    {
        std::vector<std::string> fields{Seconds(row.sinceStartMs),
                                        IsoTime(start.epochMs + row.sinceStartMs, start.utcOffsetMinutes)};
        AppendReadings(row, m_units, &fields);
        fields.push_back(NumberList(row.troubleCodes));
        fields.push_back(std::to_string(row.failedFrames));
        fields.push_back(MarkerNotes(row.markers));
        AppendDerived(row, "", &fields);
        // The numbers with the locale's decimal comma; the clock and the marker's note are texts.
        if (m_separator == ';') {
            for (size_t i = 0; i < fields.size(); ++i) {
                if (i != kClockField && i != fields.size() - m_derived.size() - 1)
                    std::replace(fields[i].begin(), fields[i].end(), '.', ',');
            }
        }
        return CsvRecord(fields, m_separator);
    }

private:
    static constexpr size_t kClockField = 1;

    UnitSystem m_units;
    std::vector<std::string> m_derived;
    char m_separator;
};

class Msl : public TableFormat {
public:
    Msl(UnitSystem units, std::vector<std::string> derived) : m_units(units), m_derived(std::move(derived)) {}

    std::string Head(const TableStart& start) const override
    {
        char offset[16];
        std::snprintf(offset, sizeof offset, "%c%02d:%02d", start.utcOffsetMinutes < 0 ? '-' : '+',
                      std::abs(start.utcOffsetMinutes) / 60, std::abs(start.utcOffsetMinutes) % 60);
        // Two quoted lines, as viewers and their scripts look for before the names.
        const std::string started = IsoTime(start.epochMs, start.utcOffsetMinutes) + offset;
        std::string head = "\"Kestrane " + start.programVersion + ": " + start.port + ", started " + started + "\"" +
                           kLineEnd + "\"Capture Date: " + started + "\"" + kLineEnd;
        std::vector<std::string> names{"Time"}, units{"s"};
        for (const Reading& reading : Readings()) {
            names.push_back(reading.name);
            units.push_back(UnitIn(reading, m_units));
        }
        names.insert(names.end(), {"Trouble codes set", "Failed frames"});
        units.insert(units.end(), {"", ""});
        names.insert(names.end(), m_derived.begin(), m_derived.end());
        units.insert(units.end(), m_derived.size(), "");
        return head + TabRecord(names) + TabRecord(units);
    }

    std::string Row(const TableStart&, const TableRow& row) const override
    {
        std::vector<std::string> fields{Seconds(row.sinceStartMs)};
        AppendReadings(row, m_units, &fields);
        fields.push_back(std::to_string(row.troubleCodes.size()));
        fields.push_back(std::to_string(row.failedFrames));
        AppendDerived(row, "0", &fields);
        return MarkLine(row.markers) + TabRecord(fields);
    }

private:
    // Every field of a row is a number: a row's markers are a line of their
    // own before it, "MARK 001 - " and their notes on one line.
    std::string MarkLine(const std::vector<std::string>& markers) const
    {
        if (markers.empty()) return {};
        std::string notes = MarkerNotes(markers);
        std::replace_if(notes.begin(), notes.end(), [](char c) { return c == '\t' || c == '\r' || c == '\n'; }, ' ');
        char number[16];
        std::snprintf(number, sizeof number, "%03d", ++m_marks);
        return std::string("MARK ") + number + " - " + notes + kLineEnd;
    }

    UnitSystem m_units;
    std::vector<std::string> m_derived;
    mutable int m_marks = 0;  // counted through the file
};

}  // namespace

std::vector<std::string> RecordedColumnNames()
{
    std::vector<std::string> names = {"Time (s)", "Clock", "Trouble codes", "Failed frames", "Marker", "Time",
                                      "Trouble codes set"};
    for (const Reading& reading : Readings()) {
        names.emplace_back(reading.name);
        for (const UnitSystem units : {UnitSystem::kUs, UnitSystem::kMetric}) {
            const std::string unit = UnitIn(reading, units);
            if (!unit.empty()) names.push_back(std::string(reading.name) + " (" + unit + ")");
        }
    }
    return names;
}

std::string CsvRecord(const std::vector<std::string>& fields, char separator)
{
    std::string line;
    for (size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) line += separator;
        line += CsvField(fields[i], separator);
    }
    return line + kLineEnd;
}

std::unique_ptr<TableFormat> CsvFormat(UnitSystem units, std::vector<std::string> derived, CsvDialect dialect)
{
    return std::make_unique<Csv>(units, std::move(derived), dialect);
}

std::unique_ptr<TableFormat> MslFormat(UnitSystem units, std::vector<std::string> derived)
{
    return std::make_unique<Msl>(units, std::move(derived));
}

std::string FormatNumber(double value, int decimals)
{
    char text[64];
    auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
    // Too long in fixed form (1e62 and up): in exponent form, which always fits.
    if (result.ec != std::errc{})
        result = std::to_chars(text, text + sizeof text, value, std::chars_format::scientific, decimals);
    std::string number(text, result.ptr);
    // No "-0" or "-0.00": a value that rounds to zero is zero.
    if (number[0] == '-' && number.find_first_of("123456789") == std::string::npos) number.erase(0, 1);
    return number;
}
