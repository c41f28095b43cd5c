#pragma once
// The local calendar at a moment, and how far local time stood from UTC
// then (daylight saving included).
#include <cstdint>
#include <ctime>

struct LocalTime {
    std::tm fields{};
    int utcOffsetMinutes = 0;
};

LocalTime LocalTimeAt(int64_t epochSeconds);
