#pragma once
// A classic comm log as a recording to replay. The frames of its
// "Interp: at" lines come in their order, each second's frames spread over
// that second (the log stamps whole seconds). A frame the live run gave up
// on (a receive time-out, a stalled cycle) is followed by the quiet spell
// that made the framing give it up. The user's requests are read off the
// requests the tool sent (clear codes, a dump, a custom frame, monitored
// addresses) and raised just before the frame that chose them.
#include <cstdint>
#include <functional>
#include <istream>
#include <string>

#include "platform/replay/recording.h"

struct CommLogTiming {
    int frameGapMs;      // a frame's bytes stopped coming
    int stalledAfterMs;  // the cycle stalled
};

// Asked between lines: true ends the reading (a user who stopped the program).
using ReadingStopped = std::function<bool()>;

// The recording of the log's lines; false with *error when there is no
// frame in it, or when `stopped` said so. The start is the first line's time
// of day on the day of lastWriteEpochSeconds (the log's last write, which
// ends its last second). A line longer than any the tool writes (not a comm
// log's: a file without line ends) is passed over, never held whole.
bool RecordingFromCommLog(std::istream& log, int64_t lastWriteEpochSeconds, const CommLogTiming& timing,
                          Recording* recording, std::string* error, const ReadingStopped& stopped = {});
// The log at path, dated by its modification time.
bool ReadCommLog(const std::string& path, const CommLogTiming& timing, Recording* recording, std::string* error,
                 const ReadingStopped& stopped = {});
