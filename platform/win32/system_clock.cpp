#include "platform/system_clock.h"

#include <windows.h>

namespace {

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
