/*
 * Builds one row of numbers a cycle: the panel's readings first, then the result of each derived
 * formula. m_names and the rows share their places, so derived reading d stands at m_readings + d,
 * and Derive must add to m_names and m_derived together. Take decodes the blocks and leaves the
 * rest to TakeReadings, which makes the last row the previous one before it fills the new.
 */
#include "analysis/cycle_values.h"

#include <algorithm>

#include "data/readings.h"

CycleValues::CycleValues() : m_readings(Readings().size())
{
    for (const Reading& reading : Readings()) m_names.emplace_back(reading.name);
}

bool CycleValues::Derive(const std::string& definition, std::string* error)
{
    const size_t equals = definition.find('=');
    const std::string name = definition.substr(0, equals);
    if (equals == std::string::npos || name.empty()) {
        *error = "a derived reading is NAME=EXPR: " + definition;
        return false;
    }
    // Expression::Parse ends a bracket at ] and cuts the name at @, so a name holding either could
    // not be found again from a formula.
    if (name.find_first_of("[]@") != std::string::npos || Find(name)) {
        *error = "the name of a derived reading must be new and without [ ] @: " + name;
        return false;
    }
    // Parsed before its own name is added, so a formula cannot name itself, not even as the cycle
    // before.
    ExpressionError fault;
    std::optional<Expression> expression = Expression::Parse(definition.substr(equals + 1), m_names, &fault);
    if (!expression) {
        *error = name + ": " + fault.message;
        return false;
    }
    m_derived.push_back(std::move(*expression));
    m_names.push_back(name);
    return true;
}

std::optional<size_t> CycleValues::Find(const std::string& name) const
{
    for (size_t place = 0; place < m_names.size(); ++place) {
        if (m_names[place] == name) return place;
    }
    return std::nullopt;
}

std::string CycleValues::NameWithUnit(size_t place) const
{
    if (place >= m_readings || !*Readings()[place].unit) return m_names[place];
    return m_names[place] + " (" + Readings()[place].unit + ")";
}

void CycleValues::Take(const DataBlocks& blocks, bool filtered)
{
    std::vector<double> readings(m_readings);
    for (size_t place = 0; place < m_readings; ++place) readings[place] = Readings()[place].value(blocks, filtered);
    TakeReadings(readings);
}

void CycleValues::TakeReadings(const std::vector<double>& readings)
{
    m_previous.swap(m_now);
    m_now.resize(m_names.size());
    std::copy_n(readings.begin(), std::min(readings.size(), m_readings), m_now.begin());
    // A derived reading names only what comes before it, so each is ready in turn.
    if (m_first) m_previous = m_now;
    // In the first cycle a formula may ask for the previous value of a derived reading before it,
    // so that value is filled in as soon as it is known, not after the loop.
    for (size_t d = 0; d < m_derived.size(); ++d) {
        m_now[m_readings + d] = m_derived[d].Evaluate(m_now, m_previous);
        if (m_first) m_previous[m_readings + d] = m_now[m_readings + d];
    }
    m_first = false;
}
