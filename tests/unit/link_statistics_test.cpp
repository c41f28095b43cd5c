// The link's figures from a scripted session on the session's clock: rates
// over their windows, failures by reason, the spells without a good frame.
#include <gtest/gtest.h>

#include "view/link_statistics.h"

namespace {

constexpr int64_t kSecond = 1'000'000;

TEST(LinkStatistics, RatesFailuresAndTheLongestSpellWithoutAGoodFrame)
{
    LinkStatistics statistics;
    const int64_t t0 = 50 * kSecond;  // the session clock's own origin
    statistics.Connected({t0, 0, 0}, "COM1", "");
    const uint8_t bytes[5] = {};
    for (int cycle = 0; cycle < 30; ++cycle) {  // 2 a second for 15 s
        const int64_t at = t0 + cycle * kSecond / 2;
        statistics.BytesRead(at, bytes, 5);
        statistics.BytesWritten(at, bytes, 3);
        statistics.FrameAccepted(at, "rvcd result0");
        statistics.CycleCompleted(at, LiveData{}, true);
    }
    const int64_t lastGood = t0 + 29 * kSecond / 2;
    statistics.Event(lastGood + 100'000, EventKind::kFailedCheck, "12:00:00 Interp: at bad length bad cksum bad cksum err=3 ");
    statistics.Event(lastGood + 200'000, EventKind::kReceiveTimeout, "");
    statistics.Event(lastGood + 300'000, EventKind::kDtc, "12:00:00 Logged DTC 86 LOW RATIO");  // not a failure
    statistics.FrameAccepted(lastGood + 3 * kSecond, "read echo disablecomm");

    const LinkFigures f = statistics.Figures(lastGood + 4 * kSecond);
    EXPECT_DOUBLE_EQ(f.connectedSeconds, 18.5);
    EXPECT_DOUBLE_EQ(f.cyclesPerSecond, 1.2);  // 12 cycles in the last 10 s
    EXPECT_EQ(f.cycles, 30);
    EXPECT_EQ(f.failedLastMinute, 2);
    EXPECT_EQ(f.failedChecksByReason, (std::map<std::string, int64_t>{{"bad cksum", 1}, {"bad length", 1}}));
    EXPECT_EQ(f.receiveTimeouts, 1);
    EXPECT_EQ(f.framesByKind.at("rvcd result0"), 30);
    EXPECT_EQ(f.recoveries, 1);
    EXPECT_DOUBLE_EQ(f.longestOutageSeconds, 3);
    EXPECT_DOUBLE_EQ(f.lastGoodFrameAgeSeconds, 1);
    EXPECT_EQ(f.bytesIn, 150u);
    EXPECT_EQ(f.bytesOut, 90u);

    // A minute on, the failures have left their window; a second connect is a reconnect.
    statistics.Connected({lastGood + 70 * kSecond, 0, 0}, "COM1", "");
    const LinkFigures later = statistics.Figures(lastGood + 70 * kSecond);
    EXPECT_EQ(later.failedLastMinute, 0);
    EXPECT_DOUBLE_EQ(later.cyclesPerSecond, 0);
    EXPECT_EQ(later.reconnects, 1);
    EXPECT_NE(LinkStatusLine(later).find("0.0 cycles/s (0 %)  failed 0/min  last good 67.0 s"), std::string::npos)
        << LinkStatusLine(later);
}

TEST(LinkStatistics, NothingConnectedShowsNoAgeAndNoRate)
{
    const LinkFigures f = LinkStatistics().Figures(kSecond);
    EXPECT_EQ(f.lastGoodFrameAgeSeconds, -1);
    EXPECT_EQ(LinkStatusLine(f), "0.0 cycles/s (0 %)  failed 0/min");
}

}  // namespace
