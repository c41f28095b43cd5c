#pragma once
// Time as the core needs it: the calendar clock in whole seconds for rate
// limits, the local time-of-day and date texts for report lines and the
// run-log header, a monotonic millisecond clock for the receive time-out,
// and a sleep for the pause before each request.
#include <cstdint>
#include <string>

class Clock {
public:
    virtual ~Clock() = default;
    virtual int64_t CalendarSeconds() = 0;
    virtual std::string TimeOfDay() = 0;  // "HH:MM:SS", local, 24-hour
    virtual std::string Date() = 0;       // "MM/DD/YY", local
    virtual int64_t MonotonicMs() = 0;
    virtual void SleepMs(int ms) = 0;
};
