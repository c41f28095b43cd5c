// Moments as text: the offset moves the day and the year over their edges,
// and the milliseconds stay whole.
#include <gtest/gtest.h>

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

}  // namespace
