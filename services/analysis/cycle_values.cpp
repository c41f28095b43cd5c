#include "analysis/cycle_values.h"

#include <algorithm>
#include <cstdio>

#include "data/readings.h"
#include "export/table_formats.h"

const char* const kTimeName = "Time";

namespace {

// A name as a message shows it: bytes that are not printable as \xNN.
std::string EscapedName(const std::string& name)
{
    std::string shown;
    for (const char c : name) {
        char escaped[8];
        std::snprintf(escaped, sizeof escaped, "\\x%02X", static_cast<unsigned char>(c));
        shown += static_cast<unsigned char>(c) >= 0x20 && c != 0x7F ? std::string(1, c) : std::string(escaped);
    }
    return shown;
}

}  // namespace

CycleValues::CycleValues(UnitSystem units) : m_units(units), m_readings(Readings().size())
{
    for (const Reading& reading : Readings()) m_names.emplace_back(reading.name);
    m_names.emplace_back(kTimeName);
}

bool CycleValues::Derive(const std::string& definition, std::string* error, const std::string& unit)
{
    const size_t equals = definition.find('=');
    const std::string name = definition.substr(0, equals);
    if (equals == std::string::npos || name.empty()) {
        *error = "a derived reading is NAME=EXPR: " + definition;
        return false;
    }
    if (name.find_first_of("[]@") != std::string::npos || Find(name)) {
        *error = "the name of a derived reading must be new and without [ ] @: " + name;
        return false;
    }
    // A tab or a line end would split an export's line of names.
    if (std::any_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; })) {
        *error = "the name of a derived reading must be one line without tabs: " + EscapedName(name);
        return false;
    }
    const std::vector<std::string> recorded = RecordedColumnNames();
    if (std::any_of(recorded.begin(), recorded.end(), [&](const std::string& column) { return SameReadingName(column, name); })) {
        *error = "the name of a derived reading must not be a recorded column's: " + name;
        return false;
    }
    ExpressionError fault;
    std::optional<Expression> expression = Expression::Parse(definition.substr(equals + 1), m_names, &fault);
    if (!expression) {
        *error = name + ": " + fault.message;
        return false;
    }
    m_derived.push_back(std::move(*expression));
    m_derivedUnits.push_back(unit);
    m_names.push_back(name);
    return true;
}

std::optional<size_t> CycleValues::Find(const std::string& name) const
{
    for (size_t place = 0; place < m_names.size(); ++place) {
        if (SameReadingName(m_names[place], name)) return place;
    }
    return std::nullopt;
}

std::string CycleValues::NameWithUnit(size_t place) const
{
    const std::string unit = place < m_readings    ? UnitIn(Readings()[place], m_units)
                             : place == m_readings ? "s"
                                                   : m_derivedUnits[place - m_readings - 1];
    return unit.empty() ? m_names[place] : m_names[place] + " (" + unit + ")";
}

void CycleValues::Take(double seconds, const DataBlocks& blocks, bool filtered)
{
    std::vector<double> readings(m_readings);
    for (size_t place = 0; place < m_readings; ++place) readings[place] = Readings()[place].value(blocks, filtered);
    TakeReadings(seconds, readings);
}

void CycleValues::TakeReadings(double seconds, const std::vector<double>& readings)
{
    m_previous.swap(m_now);
    m_now.resize(m_names.size());
    const size_t given = std::min(readings.size(), m_readings);
    for (size_t place = 0; place < given; ++place) m_now[place] = ValueIn(Readings()[place], readings[place], m_units);
    m_now[m_readings] = seconds;
    // A derived reading names only what comes before it, so each is ready in turn.
    if (m_first) m_previous = m_now;
    for (size_t d = 0; d < m_derived.size(); ++d) {
        const size_t place = m_readings + 1 + d;
        m_now[place] = m_derived[d].Evaluate(m_now, m_previous);
        if (m_first) m_previous[place] = m_now[place];
    }
    m_first = false;
}
