#include "common/iso_time.h"

#include <chrono>
#include <cstdio>

std::string IsoTime(int64_t epochMs, int offsetMinutes)
{
    using namespace std::chrono;
    const sys_time<milliseconds> moment{milliseconds{epochMs + int64_t{offsetMinutes} * 60'000}};
    const sys_days day = floor<days>(moment);
    const year_month_day date{day};
    const hh_mm_ss<milliseconds> time{moment - day};
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d.%03d", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                  static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                  static_cast<int>(time.seconds().count()), static_cast<int>(time.subseconds().count()));
    return text;
}

std::string UtcIsoTime(int64_t epochMs) { return IsoTime(epochMs) + "Z"; }
