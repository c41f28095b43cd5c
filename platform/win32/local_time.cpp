#include "platform/local_time.h"

#include "common/civil_time.h"

LocalTime LocalTimeAt(int64_t epochSeconds)
{
    const auto at = static_cast<std::time_t>(epochSeconds);
    LocalTime local;
    localtime_s(&local.fields, &at);
    // The local fields read as if they were UTC, less the moment itself.
    local.utcOffsetMinutes = static_cast<int>((EpochSecondsOf(local.fields) - epochSeconds) / 60);
    return local;
}
