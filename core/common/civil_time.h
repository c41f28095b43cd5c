#pragma once
// The calendar fields of a moment and back, in UTC (or in any local time
// taken as if it were UTC), in standard C++ alone: the C library's timegm
// and gmtime_r are not on every platform.
#include <cstdint>
#include <ctime>

std::tm UtcFields(int64_t epochSeconds);
// tm_year, tm_mon, tm_mday, tm_hour, tm_min and tm_sec as std::tm has them.
int64_t EpochSecondsOf(const std::tm& utcFields);
