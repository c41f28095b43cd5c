#pragma once
// A classic comm log as a recording to replay. The frames of its
// "Interp: at" lines come in their order, each second's frames spread over
// that second (the log stamps whole seconds). A frame the live run gave up
// on (a receive time-out, a stalled cycle) is followed by the quiet spell
// that made the framing give it up. The user's requests are read off the
// requests the tool sent (clear codes, a dump, a custom frame, monitored
// addresses) and raised just before the frame that chose them.
#include <cstdint>
#include <istream>
#include <string>

#include "platform/replay/recording.h"

struct CommLogTiming {
    int frameGapMs;      // a frame's bytes stopped coming
    int stalledAfterMs;  // the cycle stalled
};

// The recording of the log's lines; false with *error when there is no
// frame in it. The start is the first line's time of day on the day of
// lastWriteEpochSeconds (the log's last write, which ends its last second).
bool RecordingFromCommLog(std::istream& log, int64_t lastWriteEpochSeconds, const CommLogTiming& timing,
                          Recording* recording, std::string* error);
// The log at path, dated by its modification time.
bool ReadCommLog(const std::string& path, const CommLogTiming& timing, Recording* recording, std::string* error);
