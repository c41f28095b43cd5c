// The polling cycle driven from received bytes alone: every echo and reply
// fed as the bus would deliver them, and the cycle's way back after bad
// frames, garbage, chatter and lost bytes.
#include <gtest/gtest.h>

#include "support/core_harness.h"
#include "support/cycle_stream.h"
#include "support/frames.h"

namespace {

const Bytes kCycleRequests = Concat({kMsg0Request, kMsg1Request, kMsg2Request, kMsg4Request, kMode3StartRequest,
                                     kMsg6Request, kMode8Frame, kMsg0Request});

void ExpectBlocksFrom(const CoreHarness& h, const CycleReplies& r)
{
    const LiveData data = h.view.m_pInterp->Snapshot();
    EXPECT_TRUE(std::equal(data.blocks.Msg0Data.begin(), data.blocks.Msg0Data.end(), r.msg0.begin() + 3));
    EXPECT_TRUE(std::equal(data.blocks.Msg1Data.begin(), data.blocks.Msg1Data.end(), r.msg1.begin() + 3));
    EXPECT_TRUE(std::equal(data.blocks.Msg2Data.begin(), data.blocks.Msg2Data.end(), r.msg2.begin() + 3));
    EXPECT_TRUE(std::equal(data.blocks.Msg4Data.begin(), data.blocks.Msg4Data.end(), r.msg4.begin() + 3));
    EXPECT_TRUE(std::equal(data.blocks.Msg6Data.begin(), data.blocks.Msg6Data.end(), r.msg6.begin() + 3));
    EXPECT_EQ(data.monitorValue, (MonitorArray{1, 2, 3, 4, 5, 6, 7, 8}));
}

class WholeCycle : public ::testing::TestWithParam<bool> {};

TEST_P(WholeCycle, FromIdleTrafficThroughEveryRequestToTheNextBoundary)
{
    CoreHarness h;
    h.OpenCommLog();
    const CycleReplies replies;
    const Bytes stream = Concat({kIdleTraffic, CycleStream(replies)});
    if (GetParam()) {
        h.FeedByteByByte(stream);
    } else {
        h.Feed(stream);
    }

    EXPECT_EQ(h.port.AllBytes(), Concat({kMode8Frame, kCycleRequests}));
    ExpectBlocksFrom(h, replies);
    // Only the frame the hunt cut short reaches the pane with the switch off.
    EXPECT_EQ(h.rcvd.Lines(), std::vector<std::string>{"RCVD: 14:03:22 Interp: at bad length bad cksum bad cksum "
                                                       "err=76, lastbyte=0x0 read echo cmnd0100  F4,57,1,0,"});
    EXPECT_EQ(h.view.m_expected, 5);
    EXPECT_EQ(h.view.m_locked, 1);

    // The comm log: per frame the framing's line then the interpreter's,
    // per request its send line and its XMIT line.
    ASSERT_GE(h.commLogWrites.size(), 8u);
    EXPECT_EQ(h.commLogWrites[0], "RCV: 14:03:22: F4,57, 1, 0, expected 499bytes, locked =0\r\n");
    EXPECT_EQ(h.commLogWrites[2], "XMIT: 14:03:22: F4,56,8,AE,\r\n");
    EXPECT_EQ(h.commLogWrites[3], "Interp:SendCmnd:  5   expectbytes=  200 \r\n");
    EXPECT_EQ(h.commLogWrites[4], "RCV: 14:03:22: F4,56, 8,AE, expected 200bytes, locked =0\r\n");
    EXPECT_EQ(h.commLogWrites[5], "14:03:22 Interp: at read echo disablecomm  F4,56,8,AE,\r\n");
    EXPECT_EQ(h.commLogWrites.back(), "Interp:SendCmnd:  0   expectbytes=  5 \r\n");
}

INSTANTIATE_TEST_SUITE_P(Delivery, WholeCycle, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "ByteByByte" : "OneChunk"; });

TEST(Resynchronise, AfterABadReplyTheCycleStartsAgain)
{
    CoreHarness h;
    const CycleReplies replies;
    h.Feed(Concat({kIdleTraffic, kMode8Frame, kMode8Frame, kMsg0Request}));
    Bytes bad = replies.msg0;
    bad[10] ^= 0x04;
    h.port.chunks.clear();
    h.Feed(bad);
    EXPECT_EQ(h.port.AllBytes(), kMode8Frame);
    EXPECT_EQ(h.view.m_locked, 0);

    h.port.chunks.clear();
    h.Feed(CycleStream(replies));
    EXPECT_EQ(h.port.AllBytes(), kCycleRequests);
    ExpectBlocksFrom(h, replies);
}

TEST(Resynchronise, GarbageAndChatterBeforeTheFirstEchoPutOneMode8RequestInFlight)
{
    CoreHarness h;
    const CycleReplies replies;
    // Three frame starts turn up before the echo of the first mode-8 request.
    const Bytes garbage = {0x13, 0xF4, 0x99, 0x00, 0x00, 0xE4, 0x70, 0x01, 0x02, 0xF4, 0x60, 0x33, 0x44};
    h.Feed(garbage);
    EXPECT_EQ(h.port.AllBytes(), kMode8Frame);
    h.port.chunks.clear();
    h.Feed(CycleStream(replies));
    EXPECT_EQ(h.port.AllBytes(), kCycleRequests);
    ExpectBlocksFrom(h, replies);
}

TEST(Resynchronise, StaleBytesBehindACutFrameAreNeverStored)
{
    CoreHarness h;
    const CycleReplies replies;
    h.Feed(Concat({kIdleTraffic, CycleStream(replies)}));
    const DataBlocks before = h.view.m_pInterp->Snapshot().blocks;
    // A fault unlocks the framing; the hunt then cuts a message-0 reply to
    // its first four bytes, with the accumulator still full of the last reply.
    h.Feed({0x00, 0x00, 0x00, 0x00, 0x00});
    h.Feed(MakeReply(64, 0x99));
    EXPECT_EQ(h.view.m_pInterp->Snapshot().blocks.Msg0Data, before.Msg0Data);
}

// The cycle up to the mode-8 request that closes it, which is now awaiting its echo.
void RunToCycleEnd(CoreHarness& h, const CycleReplies& r)
{
    h.Feed(Concat({kIdleTraffic, kMode8Frame, kMode8Frame, kMsg0Request, r.msg0, kMsg1Request, r.msg1, kMsg2Request,
                   r.msg2, kMsg4Request, r.msg4, kMode3StartRequest, r.mode3, kMsg6Request, r.msg6}));
    ASSERT_EQ(h.interp().m_lastCode, kCodeMode8);
    h.port.chunks.clear();
}

// Time passes on the line in steps, the receive loop looking at its deadlines after each.
void Wait(CoreHarness& h, int ms, int stepMs = 10)
{
    for (int waited = 0; waited < ms; waited += stepMs) {
        h.clock.ms += std::min(stepMs, ms - waited);
        h.view.CheckReceiveDeadlines();
    }
}

struct DamagedEcho {
    const char* name;
    Bytes arrives;   // what reaches the tool of the echo and the answer
    bool chatter;    // other modules' frames keep crossing the bus meanwhile
};

void PrintTo(const DamagedEcho& echo, std::ostream* out) { *out << echo.name; }

class DamagedMode8Echo : public ::testing::TestWithParam<DamagedEcho> {};

TEST_P(DamagedMode8Echo, PollingResumesASecondAfterTheRequestWasWritten)
{
    CoreHarness h;
    const CycleReplies replies;
    RunToCycleEnd(h, replies);
    const int64_t written = h.interp().LastRequestUs() / 1000;
    if (!GetParam().arrives.empty()) h.Feed(GetParam().arrives);
    while (h.clock.ms < written + 990) {
        if (GetParam().chatter) h.Feed(MakeFrame(0x4C, {}, 0xF0));
        Wait(h, 90);
    }
    Wait(h, written + 999 - h.clock.ms);
    EXPECT_TRUE(h.port.chunks.empty()) << "a second mode-8 request while the first may still be answered";

    Wait(h, 1);
    EXPECT_EQ(h.port.AllBytes(), kMode8Frame);
    EXPECT_EQ(h.view.m_locked, 0);
    h.port.chunks.clear();
    h.Feed(CycleStream(replies));
    EXPECT_EQ(h.port.AllBytes(), kCycleRequests);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedMode8Echo,
    ::testing::Values(DamagedEcho{"EchoAndAnswerLost", {}, false},
                      DamagedEcho{"EchoLostAnswerCame", kMode8Frame, false},
                      DamagedEcho{"EchoWithoutItsLastByte", Concat({{0xF4, 0x56, 0x08}, kMode8Frame}), false},
                      DamagedEcho{"EchoWithoutItsFirstByte", Concat({{0x56, 0x08, 0xAE}, kMode8Frame}), false},
                      DamagedEcho{"EchoLostAmidChatter", {}, true}),
    [](const auto& info) { return info.param.name; });

TEST(ReceiveTimeout, AReplyThatStopsArrivingIsGivenUpAfterAGapOf50Ms)
{
    CoreHarness h;
    h.view.m_displayComm = 1;
    const CycleReplies replies;
    h.Feed(Concat({kIdleTraffic, kMode8Frame, kMode8Frame, kMsg0Request}));
    const Bytes shortReply(replies.msg0.begin(), replies.msg0.end() - 1);
    h.Feed(shortReply);
    h.port.chunks.clear();
    Wait(h, CLarkspinView::kFrameGapMs - 1, 1);
    EXPECT_TRUE(h.port.chunks.empty());

    Wait(h, 1);
    EXPECT_EQ(h.port.AllBytes(), kMode8Frame);
    EXPECT_EQ(h.view.m_locked, 0);
    EXPECT_EQ(h.view.m_rxCount, 0);
    const auto lines = h.rcvd.Lines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2].rfind("RCVD: 14:03:22 Interp: at receive timeout   F4,92,1,10,11,", 0), 0u)
        << lines[lines.size() - 2];

    h.port.chunks.clear();
    h.Feed(CycleStream(replies));
    EXPECT_EQ(h.port.AllBytes(), kCycleRequests);
}

TEST(ReceiveTimeout, TheFirstByteOfAReplyMayTakeASecond)
{
    CoreHarness h;
    const CycleReplies replies;
    h.Feed(Concat({kIdleTraffic, kMode8Frame, kMode8Frame, kMsg0Request}));
    h.port.chunks.clear();
    Wait(h, 990);
    h.Feed(replies.msg0);  // a slow controller: the echo came at once, the reply late
    EXPECT_EQ(h.port.AllBytes(), kMsg1Request);
}

// The stalled-cycle second never cuts a frame whose bytes are still coming
// inside the gap: a slow line, or a slow controller whose reply starts just
// before the second is up, is taken whole.
TEST(ReceiveTimeout, AReplyStillComingWhenTheSecondIsUpIsTakenWhole)
{
    struct Case {
        int firstByteAfterMs;
        int byteEveryMs;
    };
    for (const Case c : {Case{0, 30}, Case{950, 1}}) {
        SCOPED_TRACE(c.byteEveryMs);
        CoreHarness h;
        h.view.m_displayComm = 1;
        const CycleReplies replies;
        h.Feed(Concat({kIdleTraffic, kMode8Frame, kMode8Frame, kMsg0Request}));
        h.port.chunks.clear();
        Wait(h, c.firstByteAfterMs);
        for (const uint8_t byte : replies.msg0) {
            h.Feed({byte});
            Wait(h, c.byteEveryMs, 1);
        }
        EXPECT_EQ(h.port.AllBytes(), kMsg1Request);
        for (const std::string& line : h.rcvd.Lines()) EXPECT_EQ(line.find("cycle stalled"), std::string::npos) << line;
    }
}

TEST(ReceiveTimeout, TheToolNeverSpeaksFirstButOnceItHasItRetriesEverySecond)
{
    CoreHarness h;
    Wait(h, 60'000, 100);
    EXPECT_TRUE(h.port.chunks.empty());

    h.Feed(kIdleTraffic);  // the first frame found: the tool speaks
    EXPECT_EQ(h.port.AllBytes(), kMode8Frame);
    h.port.chunks.clear();
    Wait(h, 5000, 100);  // then the controller goes quiet
    EXPECT_EQ(h.port.chunks.size(), 5u);
}

}  // namespace
