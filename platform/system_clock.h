#pragma once
// The system clock: local time texts, calendar seconds, a monotonic clock.
#include "platform/clock.h"

class SystemClock : public Clock {
public:
    int64_t CalendarSeconds() override;
    std::string TimeOfDay() override;
    std::string Date() override;
    int64_t MonotonicMs() override;
    int64_t MonotonicUs() override;
    int64_t EpochMs() override;
    int UtcOffsetMinutes() override;
    void SleepUntilUs(int64_t monotonicUs) override;
};
