#pragma once
// The clock of a session that is live at one time and replays at another:
// it reads whichever clock it was last pointed at. Switched only while the
// session is not connected, so no reader sees the change half-way.
#include <atomic>

#include "platform/clock.h"

class SwitchableClock : public Clock {
public:
    explicit SwitchableClock(Clock& clock) : m_clock(&clock) {}

    void Use(Clock& clock) { m_clock = &clock; }

    int64_t CalendarSeconds() override { return m_clock.load()->CalendarSeconds(); }
    std::string TimeOfDay() override { return m_clock.load()->TimeOfDay(); }
    std::string Date() override { return m_clock.load()->Date(); }
    int64_t MonotonicMs() override { return m_clock.load()->MonotonicMs(); }
    int64_t MonotonicUs() override { return m_clock.load()->MonotonicUs(); }
    int64_t EpochMs() override { return m_clock.load()->EpochMs(); }
    int UtcOffsetMinutes() override { return m_clock.load()->UtcOffsetMinutes(); }
    void SleepUntilUs(int64_t monotonicUs) override { m_clock.load()->SleepUntilUs(monotonicUs); }

private:
    std::atomic<Clock*> m_clock;
};
