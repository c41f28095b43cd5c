#pragma once
// Time as the core needs it: the calendar clock in whole seconds for rate
// limits, the local time-of-day and date texts for report lines and the
// run-log header, a monotonic millisecond clock for the receive time-out,
// a sleep to the end of the pause before each request, and the stamps of a recording:
// monotonic microseconds and the calendar in milliseconds.
#include <cstdint>
#include <string>

class Clock {
public:
    virtual ~Clock() = default;
    virtual int64_t CalendarSeconds() = 0;
    virtual std::string TimeOfDay() = 0;  // "HH:MM:SS", local, 24-hour
    virtual std::string Date() = 0;       // "MM/DD/YY", local
    virtual int64_t MonotonicMs() = 0;
    virtual int64_t MonotonicUs() = 0;
    virtual int64_t EpochMs() = 0;       // since 1970, UTC
    virtual int UtcOffsetMinutes() = 0;  // local time minus UTC, now
    // Until MonotonicUs reads at least this; at once when it already does.
    virtual void SleepUntilUs(int64_t monotonicUs) = 0;
};
