// The system clock's parts that are the same on every system; the sleep is
// each system's own (posix/, win32/).
#include "platform/system_clock.h"

#include <chrono>
#include <ctime>

#include "platform/local_time.h"

namespace {

std::string LocalTimeText(std::time_t at, const char* format)
{
    const LocalTime local = LocalTimeAt(at);
    char text[16];
    std::strftime(text, sizeof text, format, &local.fields);
    return text;
}

}  // namespace

int64_t SystemClock::CalendarSeconds() { return static_cast<int64_t>(std::time(nullptr)); }
// Every frame's log line asks; the local time changes once a second.
std::string SystemClock::TimeOfDay()
{
    thread_local std::time_t second = -1;
    thread_local std::string text;
    if (const std::time_t now = std::time(nullptr); now != second) {
        second = now;
        text = LocalTimeText(now, "%H:%M:%S");
    }
    return text;
}
std::string SystemClock::Date() { return LocalTimeText(std::time(nullptr), "%m/%d/%y"); }

int64_t SystemClock::MonotonicMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

int64_t SystemClock::MonotonicUs()
{
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

int64_t SystemClock::EpochMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

int SystemClock::UtcOffsetMinutes() { return LocalTimeAt(std::time(nullptr)).utcOffsetMinutes; }
