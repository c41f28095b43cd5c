// What both desktops' status bars say of the recording and the link, by the
// session's state and the record switch, and when the link shows as stale.
#include <gtest/gtest.h>

#include <utility>

#include "desktop/datalog_status.h"

namespace {

TEST(DatalogStatus, SaysWhetherTheSessionIsRecordedAndMarksAStaleLink)
{
    LinkFigures figures;
    figures.connectedSeconds = 10;
    figures.lastGoodFrameAgeSeconds = 0.5;
    const struct {
        SessionState state;
        bool switchOn;
        const char* recording;
        bool recordingOn;
    } cases[] = {
        {SessionState::kIdle, true, "", false},
        {SessionState::kConnected, true, "Recording to archive", true},
        {SessionState::kConnected, false, "Not recording", false},
        {SessionState::kReplaying, true, "Replay: not recording", false},
    };
    for (const auto& c : cases) {
        const DatalogStatus status = DatalogStatusOf(c.state, c.switchOn, figures);
        EXPECT_EQ(status.recording, c.recording);
        EXPECT_EQ(status.recordingOn, c.recordingOn);
        EXPECT_EQ(status.link.empty(), c.state == SessionState::kIdle);
        EXPECT_FALSE(status.stale);
    }
    EXPECT_EQ(DatalogStatusOf(SessionState::kConnected, true, figures).link, LinkStatusLine(figures));

    // Stale past the link's limit: a last good frame too old, or none that long into the connection.
    figures.lastGoodFrameAgeSeconds = LinkStatistics::kStaleAfterSeconds + 0.1;
    EXPECT_TRUE(DatalogStatusOf(SessionState::kConnected, true, figures).stale);
    figures.lastGoodFrameAgeSeconds = -1;
    EXPECT_TRUE(DatalogStatusOf(SessionState::kConnected, true, figures).stale);
    figures.connectedSeconds = 1;
    EXPECT_FALSE(DatalogStatusOf(SessionState::kConnected, true, figures).stale);
}

// The figures of a link whose device is gone would read as a link still
// going: the bar says it is lost, marked, and whether it is opened again.
TEST(DatalogStatus, ALostDeviceIsSaidInThePlaceOfTheFigures)
{
    LinkFigures figures;
    figures.connectedSeconds = 1;
    figures.lastGoodFrameAgeSeconds = 0.2;
    for (const auto& [state, link] : {std::pair{SessionState::kLost, "Device lost"},
                                      std::pair{SessionState::kReconnecting, "Device lost: opening it again"}}) {
        const DatalogStatus status = DatalogStatusOf(state, true, figures);
        EXPECT_EQ(status.link, link);
        EXPECT_TRUE(status.stale);
        EXPECT_EQ(status.recording, "Recording to archive") << "the session goes on into its recordings";
    }
}

}  // namespace
