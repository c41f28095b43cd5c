#pragma once
// What a replay plays and how it plays it: a session of an archive or a
// classic comm log, and the recorded settings and requests applied to the
// view as the live session had them.
#include <string>

#include "record/comm_log_reader.h"

class CLarkspinView;
struct Recording;

// What --replay names: a session of an archive (an id or "last"; empty for
// the default), or a classic comm log, read until `stopped` says so. False
// with *error when it cannot be read, or is not a file (a FIFO, a device).
bool ReadReplaySource(const std::string& path, const std::string& session, Recording* recording, std::string* error,
                      const ReadingStopped& stopped = {});

// "display_comm=1 filtered=0 log_delay_s=2 monitor=0,1,..." as the session
// recorded them; the comm display also stays on when asked for.
void ApplyRecordedSettings(CLarkspinView& view, const std::string& settings, bool displayComm);
// A recorded request, at its place in the byte stream (on the receive thread).
void ApplyRecordedRequest(CLarkspinView& view, const std::string& kind, const std::string& value, bool displayComm);
