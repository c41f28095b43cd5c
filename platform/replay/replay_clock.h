#pragma once
// The clock of a replay: it reads the recorded time, which the replay port
// moves on as it hands out what was recorded. Sleeping does not move it.
#include <atomic>

#include "platform/clock.h"
#include "platform/replay/recording.h"

class ReplayClock : public Clock {
public:
    explicit ReplayClock(const Recording& recording);

    int64_t CalendarSeconds() override;
    std::string TimeOfDay() override;
    std::string Date() override;
    int64_t MonotonicMs() override;
    int64_t MonotonicUs() override;
    int64_t EpochMs() override;
    int UtcOffsetMinutes() override;
    void SleepUntilUs(int64_t) override {}

    // Microseconds since the recorded connection opened.
    void MoveTo(int64_t tUs) { m_nowUs = tUs; }
    int64_t NowUs() const { return m_nowUs; }

private:
    std::string LocalText(const char* format);

    int64_t m_startEpochUs;
    int m_offsetSeconds;
    std::atomic<int64_t> m_nowUs{0};
};
