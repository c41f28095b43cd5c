// Moments as text: the offset moves the day and the year over their edges,
// and the milliseconds stay whole.
#include <gtest/gtest.h>

#include "common/civil_time.h"
#include "common/iso_time.h"

namespace {

TEST(IsoTime, TheMomentAtItsOffset)
{
    const struct {
        int64_t epochMs;
        int offsetMinutes;
        const char* text;
    } cases[] = {
        {1'798'000'000'123, 0, "2026-12-23T04:26:40.123"},
        {1'798'000'000'123, 60, "2026-12-23T05:26:40.123"},
        {1'798'000'000'123, -300, "2026-12-22T23:26:40.123"},    // back over midnight
        {1'830'297'599'999, 60, "2028-01-01T00:59:59.999"},      // over the year's end
        {1'709'164'800'000, 0, "2024-02-29T00:00:00.000"},       // a leap day
        {0, 0, "1970-01-01T00:00:00.000"},
    };
    for (const auto& c : cases) EXPECT_EQ(IsoTime(c.epochMs, c.offsetMinutes), c.text) << c.epochMs;
    EXPECT_EQ(UtcIsoTime(1'798'000'000'123), "2026-12-23T04:26:40.123Z");
}

// The calendar fields the platform's C library would give (gmtime_r and
// timegm), and back, over a leap day, a year's end and before 1970.
TEST(CivilTime, FieldsOfAMomentAndBack)
{
    const struct {
        int64_t epochSeconds;
        int year, month, day, hour, minute, second, weekday, yearDay;
    } cases[] = {
        {1'798'000'000, 2026, 12, 23, 4, 26, 40, 3, 356},
        {1'709'164'800, 2024, 2, 29, 0, 0, 0, 4, 59},
        {1'830'297'599, 2027, 12, 31, 23, 59, 59, 5, 364},
        {0, 1970, 1, 1, 0, 0, 0, 4, 0},
        {-1, 1969, 12, 31, 23, 59, 59, 3, 364},
    };
    for (const auto& c : cases) {
        const std::tm fields = UtcFields(c.epochSeconds);
        EXPECT_EQ(fields.tm_year, c.year - 1900) << c.epochSeconds;
        EXPECT_EQ(fields.tm_mon, c.month - 1) << c.epochSeconds;
        EXPECT_EQ(fields.tm_mday, c.day) << c.epochSeconds;
        EXPECT_EQ(fields.tm_hour * 3600 + fields.tm_min * 60 + fields.tm_sec, c.hour * 3600 + c.minute * 60 + c.second)
            << c.epochSeconds;
        EXPECT_EQ(fields.tm_wday, c.weekday) << c.epochSeconds;
        EXPECT_EQ(fields.tm_yday, c.yearDay) << c.epochSeconds;
        EXPECT_EQ(EpochSecondsOf(fields), c.epochSeconds);
    }
}

}  // namespace
