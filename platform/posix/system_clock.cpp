#include "platform/system_clock.h"

#include <sys/prctl.h>
#include <time.h>

#include <cerrno>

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
