#pragma once
// A cycle's row of values for the analysis: every reading of the panel (by
// its name as the CSV header has it, without the unit), then Time (seconds
// from the session's start), then the derived readings in the order they
// were given, each of which may name those before it. The row before is
// kept for "[...@-1]". Names match without regard to case. The readings
// come in US units, as the controller gives them, and are kept in the units
// chosen, so that a filter is typed in the user's own.
#include <optional>
#include <string>
#include <vector>

#include "analysis/expression.h"
#include "data/data_blocks.h"
#include "data/units.h"

class CycleValues {
public:
    explicit CycleValues(UnitSystem units = UnitSystem::kUs);

    // "NAME=EXPR": false with *error when the name is taken or the formula
    // is bad. unit: what the value is in, for its labels ("%").
    bool Derive(const std::string& definition, std::string* error, const std::string& unit = {});
    // The place of a reading or a derived reading; none for another name.
    std::optional<size_t> Find(const std::string& name) const;
    const std::vector<std::string>& Names() const { return m_names; }
    // The place of the first derived reading: they run from it to the end.
    size_t FirstDerived() const { return m_readings + 1; }
    // "Engine speed (rpm)", "Coolant temperature (C)" in metric; a derived
    // reading has the unit it was given, if any.
    std::string NameWithUnit(size_t place) const;
    UnitSystem Units() const { return m_units; }

    // Takes a completed cycle's values; the first takes itself as the one before.
    void Take(double seconds, const DataBlocks& blocks, bool filtered);
    // The same from the readings already decoded (places in Readings(), US
    // units), as the charts keep them.
    void TakeReadings(double seconds, const std::vector<double>& readings);
    // A drive starts again: the next cycle is its own one before.
    void Restart() { m_first = true; }
    const std::vector<double>& Now() const { return m_now; }
    const std::vector<double>& Previous() const { return m_previous; }

private:
    UnitSystem m_units;
    std::vector<std::string> m_names;
    std::vector<std::string> m_derivedUnits;
    std::vector<Expression> m_derived;  // from m_readings + 1 on
    size_t m_readings;                  // how many of the names are the panel's
    std::vector<double> m_now, m_previous;
    bool m_first = true;
};

// The name that stands for the seconds from the session's start.
extern const char* const kTimeName;
