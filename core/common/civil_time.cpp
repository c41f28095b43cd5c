#include "common/civil_time.h"

#include <chrono>

std::tm UtcFields(int64_t epochSeconds)
{
    using namespace std::chrono;
    const sys_seconds moment{seconds{epochSeconds}};
    const sys_days day = floor<days>(moment);
    const year_month_day date{day};
    const hh_mm_ss<seconds> time{moment - day};
    std::tm fields{};
    fields.tm_year = static_cast<int>(date.year()) - 1900;
    fields.tm_mon = static_cast<int>(static_cast<unsigned>(date.month())) - 1;
    fields.tm_mday = static_cast<int>(static_cast<unsigned>(date.day()));
    fields.tm_hour = static_cast<int>(time.hours().count());
    fields.tm_min = static_cast<int>(time.minutes().count());
    fields.tm_sec = static_cast<int>(time.seconds().count());
    fields.tm_wday = static_cast<int>(weekday{day}.c_encoding());
    fields.tm_yday = static_cast<int>((day - sys_days{date.year() / January / 1}).count());
    return fields;
}

int64_t EpochSecondsOf(const std::tm& utcFields)
{
    using namespace std::chrono;
    const sys_days day = year{utcFields.tm_year + 1900} / month{static_cast<unsigned>(utcFields.tm_mon + 1)} /
                         std::chrono::day{static_cast<unsigned>(utcFields.tm_mday)};
    return int64_t{day.time_since_epoch().count()} * 86400 + utcFields.tm_hour * 3600 + utcFields.tm_min * 60 +
           utcFields.tm_sec;
}
