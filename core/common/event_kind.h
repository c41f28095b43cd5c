#pragma once
// What happened on a session, besides bytes, requests and cycles: every kind
// the recordings are told of, with the one name each is stored under in the
// archive (unchanged since its schema began).
#include <optional>
#include <string>

enum class EventKind {
    kFailedCheck,     // a frame failed a check
    kReceiveTimeout,  // a frame's bytes stopped coming
    kCycleStalled,    // nothing for a second: the cycle was started again
    kBusQuiet,        // the first stall of a quiet spell ...
    kBusBack,         // ... and the first good frame after it
    kDeviceLost,
    kDeviceBack,
    kDtc,           // the DTC monitor's line
    kMarker,        // the user's note
    kRecordingGap,  // cycles the archive could not keep
};

// The stored name: "failed check", "receive timeout", ...
const char* EventKindName(EventKind kind);
// The kind of a stored name; nothing for a name this program does not know.
std::optional<EventKind> ParseEventKind(const std::string& name);
// A failed frame of any of the three kinds.
bool IsFailedFrame(EventKind kind);
