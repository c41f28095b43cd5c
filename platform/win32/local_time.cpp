#include "platform/local_time.h"

#include <chrono>

LocalTime LocalTimeAt(int64_t epochSeconds)
{
    const auto at = static_cast<std::time_t>(epochSeconds);
    LocalTime local;
    localtime_s(&local.fields, &at);
    // The local fields read as if they were UTC, less the moment itself.
    using namespace std::chrono;
    const std::tm& f = local.fields;
    const sys_days day = year{f.tm_year + 1900} / month{static_cast<unsigned>(f.tm_mon + 1)} /
                         std::chrono::day{static_cast<unsigned>(f.tm_mday)};
    const int64_t asUtc = day.time_since_epoch().count() * 86400LL + f.tm_hour * 3600 + f.tm_min * 60 + f.tm_sec;
    local.utcOffsetMinutes = static_cast<int>((asUtc - epochSeconds) / 60);
    return local;
}
