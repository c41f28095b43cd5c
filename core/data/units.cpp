/*
 * Gives a reading's unit, decimals and value in the chosen unit system. UnitIn, DecimalsIn and
 * ValueIn each look up the conversion through ConversionOf, so for the same reading and system
 * their answers belong together. A null from that lookup means the US form stands unchanged.
 */
#include "data/units.h"

#include <cstring>

namespace {

// A US unit and its metric counterpart; every conversion rises with its
// input, so a range's lowest and highest stay lowest and highest.
struct Conversion {
    const char* us;
    const char* metric;
    // Added to the reading's own decimals: a coolant temperature with 0 decimals gets 1 in metric,
    // while road speed stays at 0.
    int extraDecimals;
    double (*convert)(double);
};

constexpr Conversion kConversions[] = {
    {"F", "C", 1, [](double f) { return (f - 32) * 5 / 9; }},
    {"mph", "km/h", 0, [](double mph) { return mph * 1.609344; }},
};

const Conversion* ConversionOf(const Reading& reading, UnitSystem units)
{
    if (units == UnitSystem::kUs) return nullptr;
    for (const Conversion& conversion : kConversions) {
        // Compares the characters, not the pointers; a unit without an entry, such as "rpm", falls
        // through to null.
        if (std::strcmp(reading.unit, conversion.us) == 0) return &conversion;
    }
    return nullptr;
}

}  // namespace

const char* UnitSystemName(UnitSystem units) { return units == UnitSystem::kMetric ? "metric" : "us"; }

std::optional<UnitSystem> ParseUnitSystem(const std::string& name)
{
    // The match is exact and case-sensitive, so "US" gives nullopt.
    if (name == "us") return UnitSystem::kUs;
    if (name == "metric") return UnitSystem::kMetric;
    return std::nullopt;
}

const char* UnitIn(const Reading& reading, UnitSystem units)
{
    const Conversion* conversion = ConversionOf(reading, units);
    return conversion ? conversion->metric : reading.unit;
}

int DecimalsIn(const Reading& reading, UnitSystem units)
{
    const Conversion* conversion = ConversionOf(reading, units);
    return reading.decimals + (conversion ? conversion->extraDecimals : 0);
}

double ValueIn(const Reading& reading, double usValue, UnitSystem units)
{
    const Conversion* conversion = ConversionOf(reading, units);
    return conversion ? conversion->convert(usValue) : usValue;
}
