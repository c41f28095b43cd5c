#include "platform/system_clock.h"

#include <windows.h>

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

// A waitable timer of 0.5 ms resolution where Windows has one (10 1803 on);
// elsewhere an ordinary one, with the system timer asked for 1 ms.
HANDLE PreciseTimer()
{
    constexpr DWORD kHighResolution = 0x00000002;  // CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
    HANDLE timer = ::CreateWaitableTimerExW(nullptr, nullptr, kHighResolution, TIMER_ALL_ACCESS);
    if (timer != nullptr) return timer;
    ::timeBeginPeriod(1);
    return ::CreateWaitableTimerExW(nullptr, nullptr, 0, TIMER_ALL_ACCESS);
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

// Sleep's default tick is 15.6 ms, three times the pause before a request:
// the wait is on a fine timer, per thread.
void SystemClock::SleepUntilUs(int64_t monotonicUs)
{
    thread_local HANDLE timer = PreciseTimer();
    const int64_t left = monotonicUs - MonotonicUs();
    if (left <= 0) return;
    LARGE_INTEGER due{};
    due.QuadPart = -left * 10;  // relative, in 100 ns units
    if (timer != nullptr && ::SetWaitableTimer(timer, &due, 0, nullptr, nullptr, FALSE)) {
        ::WaitForSingleObject(timer, INFINITE);
    } else {
        ::Sleep(static_cast<DWORD>((left + 999) / 1000));
    }
}
