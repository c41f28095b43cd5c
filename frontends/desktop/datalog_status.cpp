#include "desktop/datalog_status.h"

DatalogStatus DatalogStatusOf(SessionState state, bool recordSwitchOn, const LinkFigures& figures)
{
    DatalogStatus status;
    if (!IsConnected(state)) return status;
    const bool replaying = state == SessionState::kReplaying;
    status.recordingOn = !replaying && recordSwitchOn;
    status.recording = replaying ? "Replay: not recording" : status.recordingOn ? "Recording to archive" : "Not recording";
    status.link = LinkStatusLine(figures);
    if (state == SessionState::kLost || state == SessionState::kReconnecting) {
        status.link = state == SessionState::kLost ? "Device lost" : "Device lost: opening it again";
        status.stale = true;
        return status;
    }
    // Stale once the last good frame is too old, or when none has come in that long since the connection.
    status.stale = figures.lastGoodFrameAgeSeconds > LinkStatistics::kStaleAfterSeconds ||
                   (figures.lastGoodFrameAgeSeconds < 0 && figures.connectedSeconds > LinkStatistics::kStaleAfterSeconds);
    return status;
}
