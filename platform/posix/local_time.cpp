/*
 * Splits an epoch second into local calendar fields and derives the offset in whole minutes.
 */
#include "platform/local_time.h"

LocalTime LocalTimeAt(int64_t epochSeconds)
{
    const auto at = static_cast<std::time_t>(epochSeconds);
    LocalTime local;
    localtime_r(&at, &local.fields);
    local.utcOffsetMinutes = static_cast<int>(local.fields.tm_gmtoff / 60);
    return local;
}
