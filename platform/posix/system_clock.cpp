#include "platform/system_clock.h"

#include <sys/prctl.h>
#include <time.h>

#include <cerrno>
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

int SystemClock::UtcOffsetMinutes()
{
    return LocalTimeAt(std::time(nullptr)).utcOffsetMinutes;
}

// An absolute sleep on the monotonic clock, with the thread's timer slack
// (50 us by default) cut to 1 us: the pause before a request is part of
// every exchange, so each microsecond it overshoots costs the cycle.
void SystemClock::SleepUntilUs(int64_t monotonicUs)
{
    thread_local const bool precise = ::prctl(PR_SET_TIMERSLACK, 1000UL) == 0;
    (void)precise;
    const timespec until{static_cast<time_t>(monotonicUs / 1'000'000),
                         static_cast<long>(monotonicUs % 1'000'000) * 1000};
    while (::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
    }
}
