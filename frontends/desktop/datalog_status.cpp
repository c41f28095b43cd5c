#include "desktop/datalog_status.h"

namespace {

constexpr const char* kReplayNotRecording = "Replay: not recording";
constexpr const char* kRecordingToArchive = "Recording to archive";
constexpr const char* kNotRecording = "Not recording";
constexpr const char* kDeviceLost = "Device lost";
constexpr const char* kDeviceLostReopening = "Device lost: opening it again";

}  // namespace

DatalogStatus DatalogStatusOf(SessionState state, bool recordSwitchOn, const LinkFigures& figures)
{
    DatalogStatus status;
    if (!IsConnected(state)) return status;
    const bool replaying = state == SessionState::kReplaying;
    status.recordingOn = !replaying && recordSwitchOn;
    status.recording = replaying ? kReplayNotRecording : status.recordingOn ? kRecordingToArchive : kNotRecording;
    if (state == SessionState::kLost || state == SessionState::kReconnecting) {
        status.link = state == SessionState::kLost ? kDeviceLost : kDeviceLostReopening;
        status.stale = true;
        return status;
    }
    status.link = LinkStatusLine(figures);
    // Stale once the last good frame is too old, or when none has come in that long since the connection.
    status.stale = figures.lastGoodFrameAgeSeconds > LinkStatistics::kStaleAfterSeconds ||
                   (figures.lastGoodFrameAgeSeconds < 0 && figures.connectedSeconds > LinkStatistics::kStaleAfterSeconds);
    return status;
}

std::vector<std::string> RecordingWords() { return {kReplayNotRecording, kRecordingToArchive, kNotRecording}; }

std::vector<std::string> LongestLinkWords()
{
    LinkFigures busiest;  // every figure at its widest
    busiest.cyclesPerSecond = 22.2;
    busiest.limitPerSecond = 22.2;
    busiest.failedLastMinute = 999;
    busiest.lastGoodFrameAgeSeconds = 99.9;
    return {LinkStatusLine(busiest), kDeviceLost, kDeviceLostReopening};
}
