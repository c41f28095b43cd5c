/*
 * Reads time from two sources: the system clock for calendar values, which can jump when the clock
 * is set, and the steady clock for the monotonic values, which never run backwards. Measure
 * intervals with the latter; their starting point has no calendar meaning.
 */
#include "platform/posix/posix_clock.h"

#include <chrono>
#include <ctime>
#include <thread>

namespace {

std::string LocalTimeText(const char* format)
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // Both formats in use give eight characters and a terminator; a longer one must still fit in
    // 16.
    char text[16];
    std::strftime(text, sizeof text, format, &local);
    return text;
}

}  // namespace

int64_t PosixClock::CalendarSeconds() { return static_cast<int64_t>(std::time(nullptr)); }
std::string PosixClock::TimeOfDay() { return LocalTimeText("%H:%M:%S"); }
std::string PosixClock::Date() { return LocalTimeText("%m/%d/%y"); }

int64_t PosixClock::MonotonicMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

int64_t PosixClock::MonotonicUs()
{
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

int64_t PosixClock::EpochMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

int PosixClock::UtcOffsetMinutes()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // tm_gmtoff is in seconds east of UTC: 19800 gives 330, and zones to the west come out
    // negative.
    return static_cast<int>(local.tm_gmtoff / 60);
}

void PosixClock::SleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
