#pragma once
// A cycle's row of values for the analysis: every reading of the panel (by
// its name as the CSV header has it, without the unit), then the derived
// readings in the order they were given, each of which may name those
// before it. The row before is kept for "[...@-1]".
#include <optional>
#include <string>
#include <vector>

#include "analysis/expression.h"
#include "data/data_blocks.h"

class CycleValues {
public:
    CycleValues();

    // "NAME=EXPR": false with *error when the name is taken or the formula is bad.
    bool Derive(const std::string& definition, std::string* error);
    // The place of a reading or a derived reading; none for another name.
    std::optional<size_t> Find(const std::string& name) const;
    const std::vector<std::string>& Names() const { return m_names; }
    // "Engine speed (rpm)"; a derived reading has no unit.
    std::string NameWithUnit(size_t place) const;

    // Takes a completed cycle's values; the first takes itself as the one before.
    void Take(const DataBlocks& blocks, bool filtered);
    // The same from the readings already decoded (places in Readings()), as the charts keep them.
    void TakeReadings(const std::vector<double>& readings);
    const std::vector<double>& Now() const { return m_now; }
    const std::vector<double>& Previous() const { return m_previous; }

private:
    std::vector<std::string> m_names;
    std::vector<Expression> m_derived;  // from m_readings on
    size_t m_readings;                  // how many of the names are the panel's
    std::vector<double> m_now, m_previous;
    bool m_first = true;
};
