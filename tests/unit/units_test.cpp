// Readings in the units chosen: what converts, into what, and what stays.
#include <gtest/gtest.h>

#include <cstring>

#include "data/units.h"

namespace {

// Linear search by exact name. A miss records a failure without ending the test and hands back the
// first reading, so callers get a usable reference as long as Readings() is not empty.
const Reading& ReadingNamed(const char* name)
{
    for (const Reading& reading : Readings()) {
        if (std::strcmp(reading.name, name) == 0) return reading;
    }
    ADD_FAILURE() << "no reading " << name;
    return Readings()[0];
}

TEST(Units, MetricConvertsTemperaturesAndSpeedsOnly)
{
    // The metric figures follow from the US ones: (212 - 32) * 5 / 9 = 100, -40 is the same on
    // both scales, and 60 * 1.609344 = 96.56064. Rows with equal values pin readings that must not
    // convert.
    const struct {
        const char* reading;
        double us;
        const char* unit;
        double metric;
        int decimals;
    } cases[] = {
        {"Coolant temperature", 212, "C", 100, 1},
        {"Coolant temperature", -40, "C", -40, 1},
        {"Trans temperature", 32, "C", 0, 1},
        {"Road speed", 60, "km/h", 96.56064, 0},
        {"Engine speed", 2400, "rpm", 2400, 0},
        {"Battery", 13.9, "V", 13.9, 2},
        {"Closed loop", 1, "", 1, 0},
    };
    for (const auto& c : cases) {
        const Reading& reading = ReadingNamed(c.reading);
        EXPECT_STREQ(UnitIn(reading, UnitSystem::kMetric), c.unit) << c.reading;
        EXPECT_NEAR(ValueIn(reading, c.us, UnitSystem::kMetric), c.metric, 1e-9) << c.reading;
        EXPECT_EQ(DecimalsIn(reading, UnitSystem::kMetric), c.decimals) << c.reading;
        EXPECT_STREQ(UnitIn(reading, UnitSystem::kUs), reading.unit) << c.reading;
        // Exact equality here, unlike the 1e-9 tolerance above: in US units the value must pass
        // through without arithmetic.
        EXPECT_EQ(ValueIn(reading, c.us, UnitSystem::kUs), c.us) << c.reading;
    }
}

TEST(Units, NamesParseBackAndOthersAreRefused)
{
    for (const UnitSystem units : {UnitSystem::kUs, UnitSystem::kMetric})
        EXPECT_EQ(ParseUnitSystem(UnitSystemName(units)), units);
    // A refusal tests as false rather than falling back to one of the systems, and matching is
    // case-sensitive.
    EXPECT_FALSE(ParseUnitSystem("imperial"));
    EXPECT_FALSE(ParseUnitSystem("Metric"));
}

}  // namespace
