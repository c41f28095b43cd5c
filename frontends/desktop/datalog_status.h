#pragma once
// What a desktop's status bar says of the recording and of the link, the
// same in every toolkit: each front-end only shows the texts and marks the
// ones asked for.
#include <string>
#include <vector>

#include "session/session_state.h"
#include "view/link_statistics.h"

struct DatalogStatus {
    std::string recording;      // "Recording to archive", "Not recording", "Replay: not recording"; empty when idle
    bool recordingOn = false;   // shown marked: the archive takes the session
    std::string link;           // cycles per second, failed frames, the last good frame's age; empty when idle
    bool stale = false;         // no good frame for longer than the link allows: shown as a warning
};

// `recordSwitchOn`: sessions are recorded (the Datalog menu's switch, where
// there is an archive at all).
DatalogStatus DatalogStatusOf(SessionState state, bool recordSwitchOn, const LinkFigures& figures);

// For a bar that sizes its parts to their texts: every word the recording's
// part may show, and the longest lines of the link's part.
std::vector<std::string> RecordingWords();
std::vector<std::string> LongestLinkWords();
