#pragma once
// A recorded session as replay needs it: when it started, its settings, and
// in the session's one order the chunks read and written, the requests, the
// moments the receive thread gave up a frame, and the device going away.
#include <cstdint>
#include <string>
#include <vector>

// The request a replay makes where the DTC monitor ran and reported.
inline constexpr const char* kDtcPass = "dtc pass";

struct ReplayEntry {
    enum class Kind { kRead, kWrite, kRequest, kDeadline, kDeviceLost };
    Kind kind = Kind::kRead;
    int64_t tUs = 0;  // since the connection opened; a read's is its last byte's
    std::vector<uint8_t> bytes;
    std::string request, value;  // kRequest
};

// A moment to jump to: a trouble code set or cleared, or a marker.
struct ReplayMark {
    enum class Kind { kDtc, kMarker };
    Kind kind = Kind::kMarker;
    int64_t tUs = 0;
    std::string text;
};

struct Recording {
    int64_t startEpochSeconds = 0;  // UTC
    int startMicros = 0;
    int utcOffsetMinutes = 0;
    std::string settings;  // "port=COM1 baud=8192 display_comm=0 ..."
    std::vector<ReplayEntry> entries;
    // For moving about in it; a comm log says nothing of marks.
    std::vector<ReplayMark> marks;     // in their order
    std::vector<int64_t> cycleEndsUs;  // each completed cycle's last read
};
