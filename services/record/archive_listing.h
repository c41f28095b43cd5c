#pragma once
// What an archive holds, session by session, for `kestrane-log --sessions`.
#include <cstdint>
#include <string>
#include <vector>

struct SessionSummary {
    int64_t id = 0;
    std::string startedUtc;
    int utcOffsetMinutes = 0;
    double lengthSeconds = 0;
    int64_t cycles = 0;
    int64_t failedFrames = 0;  // failed checks, receive time-outs, stalled cycles
    int64_t markers = 0;       // recorded and added later
    std::string identification;
    std::string name, note;          // given in the viewer; empty when not
    bool recording = false;          // its program is still at it
    bool endedUnexpectedly = false;  // its program went without ending it
};

// Reads the sessions, oldest first; false with *error set when the archive
// cannot be read.
bool ListSessions(const std::string& path, std::vector<SessionSummary>* sessions, std::string* error);
// The table's heading, and one session's line under it.
std::string SessionHeading();
std::string SessionLine(const SessionSummary& session);
// A table for a terminal, a header line and a line a session.
std::string SessionTable(const std::vector<SessionSummary>& sessions);
