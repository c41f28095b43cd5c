#pragma once
// The one way moments are written as text: ISO 8601 to the millisecond.
#include <cstdint>
#include <string>

// "2026-12-22T07:40:12.345": the moment epochMs (UTC), moved on by
// offsetMinutes (local time minus UTC) when local time is wanted.
std::string IsoTime(int64_t epochMs, int offsetMinutes = 0);
// "2026-12-22T07:40:12.345Z"
std::string UtcIsoTime(int64_t epochMs);
