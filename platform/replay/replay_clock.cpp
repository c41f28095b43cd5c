#include "platform/replay/replay_clock.h"

#include <ctime>

#include "common/civil_time.h"

namespace {
// The live monotonic clock never reads 0 after start: neither does this.
constexpr int64_t kMonotonicStartMs = 1'000'000;
}  // namespace

ReplayClock::ReplayClock(const Recording& recording)
    : m_startEpochUs(recording.startEpochSeconds * 1'000'000 + recording.startMicros),
      m_offsetSeconds(recording.utcOffsetMinutes * 60)
{
}

int64_t ReplayClock::CalendarSeconds() { return (m_startEpochUs + m_nowUs) / 1'000'000; }
std::string ReplayClock::TimeOfDay() { return LocalText("%H:%M:%S"); }
std::string ReplayClock::Date() { return LocalText("%m/%d/%y"); }
int64_t ReplayClock::MonotonicMs() { return kMonotonicStartMs + m_nowUs / 1000; }
int64_t ReplayClock::MonotonicUs() { return kMonotonicStartMs * 1000 + m_nowUs; }
int64_t ReplayClock::EpochMs() { return (m_startEpochUs + m_nowUs) / 1000; }
int ReplayClock::UtcOffsetMinutes() { return m_offsetSeconds / 60; }

// The local time of the recording, at its own offset from UTC.
std::string ReplayClock::LocalText(const char* format)
{
    const std::tm fields = UtcFields(CalendarSeconds() + m_offsetSeconds);
    char text[16];
    std::strftime(text, sizeof text, format, &fields);
    return text;
}
