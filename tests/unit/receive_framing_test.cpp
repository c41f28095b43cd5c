// Cutting the byte stream: the hunt, the quick match, the length rule, the
// accumulator's bound, and the RCVD and XMIT lines.
#include <gtest/gtest.h>

#include "support/core_harness.h"
#include "support/frames.h"

namespace {

// The count is 1-based and runs from the first byte fed, so idle bytes ahead of the frame start
// add to it.
struct HuntCase {
    const char* name;
    Bytes bytes;
    size_t handedAtByte;  // 0: never handed over
};

class Hunt : public ::testing::TestWithParam<HuntCase> {};

TEST_P(Hunt, FindsFrameStartsOnlyByTheirHeader)
{
    CoreHarness h;
    // With the switch off a good frame leaves no text in the pane, so the F0,56 case, whose
    // checksum is right, would look as if it had never been handed over.
    h.view.m_displayComm = 1;
    const HuntCase& c = GetParam();
    for (size_t i = 0; i < c.bytes.size(); ++i) {
        h.Feed({c.bytes[i]});
        const bool handed = !h.rcvd.Lines().empty();
        // The pane is not cleared between bytes, so once a line is there the condition has to hold
        // for every later byte too.
        EXPECT_EQ(handed, c.handedAtByte != 0 && i + 1 >= c.handedAtByte) << "after byte " << i + 1;
    }
}

// A start is handed over at its fourth byte: in E4ThenAbove55 it is byte 2, so the hand-over comes
// at byte 5. The second byte decides: F0 is a start before 56 but not before 57, E4 before 56 but
// not before 55.
INSTANTIATE_TEST_SUITE_P(Starts, Hunt,
                         ::testing::Values(HuntCase{"F0Then56", {0xF0, 0x56, 0x00, 0xBA}, 4},
                                           HuntCase{"E4Then55IsNoStart", {0xE4, 0x55, 0x00, 0x00, 0x00}, 0},
                                           HuntCase{"F0Then57IsNoStart", {0xF0, 0x57, 0x00, 0x00, 0x00}, 0},
                                           HuntCase{"E4ThenAbove55", {0x01, 0xE4, 0x56, 0x00, 0x00}, 5},
                                           HuntCase{"StartBehindIdleBytes", {0x00, 0x11, 0xF4, 0x57, 0x01, 0x00}, 6}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Framing, IdleTrafficIsCutToFourBytesAndTheRestStartsTheNextFrame)
{
    CoreHarness h;
    h.view.m_displayComm = 1;
    h.Feed({0x00, 0x11, 0xF4, 0x57, 0x01, 0x00, 0xB4});
    const auto lines = h.rcvd.Lines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], "RCVD: 14:03:22: F4,57, 1, 0, expected 499bytes, locked =0");
    EXPECT_NE(lines[1].find("bad length bad cksum"), std::string::npos);
    // B4 is the checksum of the five-byte message-0 request. The hunt took only four bytes, so the
    // cut frame fails its checks and B4 opens the next one.
    EXPECT_EQ(h.view.m_rxCount, 1);
    EXPECT_EQ(h.view.m_rxBuf[0], 0xB4);
    EXPECT_EQ(h.view.m_hexText, "B4,");
}

TEST(Framing, LockedTheMode8EchoIsTakenAtItsFourthByteWhateverIsExpected)
{
    CoreHarness h;
    h.internals.AwaitFrame(64, true);
    h.internals.LastRequest(kCodeMode8, false);
    h.FeedByteByByte(kMode8Frame);
    EXPECT_EQ(h.view.m_rxCount, 0);
    // The echo has moved the wait on from 64 to the four bytes of the controller's mode-8 answer.
    EXPECT_EQ(h.view.m_expected, 4);
}

TEST(Framing, LockedAChunkLongerThanTheFrameIsSplitAtTheExpectedLength)
{
    CoreHarness h;
    h.internals.AwaitFrame(64, true);
    const Bytes chunk = Concat({MakeReply(64), {0xF4, 0x57, 0x01, 0x01, 0xB3, 0x00}});
    h.Feed(chunk);
    // The reply asked for message 1, so its 5-byte echo ends the next frame.
    EXPECT_EQ(h.view.m_expected, 50);
    // Of the 70 bytes, 64 are the reply and 5 the echo; the closing 0x00 is already the first byte
    // of the 50-byte reply.
    EXPECT_EQ(h.view.m_rxCount, 1);
}

// Before a frame's first byte the wait is for that byte alone (its arrival
// starts the gap clock); then looks at the line, until the last look brought
// as many bytes as are left (after an echo, its answer's too): then the wait
// is for them, so that the frame's end is its last byte's arrival.
TEST(Framing, TheWaitIsForTheFirstByteThenLooksThenTheLastBytes)
{
    CoreHarness h;
    h.internals.AwaitFrame(64, true);
    h.Feed(MakeReply(64));  // message 0's reply: the tool asks for message 1
    EXPECT_EQ(h.view.NextWait().bytes, 1u);
    h.Feed({0xF4, 0x57});
    EXPECT_EQ(h.view.NextWait().bytes, 0u);  // 3 + 50 left, 2 came since the last look: look again
    h.Feed({0x01, 0x01, 0xB3});
    EXPECT_EQ(h.view.NextWait().bytes, 1u);
    h.Feed({0xF4});
    EXPECT_EQ(h.view.NextWait().bytes, 0u);
    h.Feed(Bytes(45, 0x00));
    EXPECT_EQ(h.view.NextWait().bytes, 4u);  // fewer left than the last look brought: wake when they are in
}

// How long the receive thread waits: while hunting, for ever; for a first
// byte, until the cycle stalls; while a frame comes, a look every few
// milliseconds at its progress until the gap after its last byte is up.
TEST(Framing, TheWaitLooksAtAComingFrameUntilTheGapIsUp)
{
    CoreHarness h;
    CoreHarness::InstallConnectedPort();
    h.Feed({0x00});  // hunting, and the tool has not spoken: no deadline
    ReceiveWait wait = h.view.NextWait();
    EXPECT_EQ(wait.bytes, 3u);
    EXPECT_EQ(wait.timeoutMs, -1);

    h.Feed({0xF0, 0x56, 0x40, 0x7A});              // the bus speaks, and the tool sends mode 8
    EXPECT_EQ(h.view.NextWait().timeoutMs, 1000);  // the stalled cycle
    h.Feed({0xF4, 0x56, 0x08, 0xAE});              // its echo: no answer is now behind the frame awaited
    h.internals.AwaitFrame(20, true);
    h.clock.ms += 300;
    h.Feed({0xF4, 0x92});
    wait = h.view.NextWait();
    EXPECT_EQ(wait.bytes, 0u);  // 18 left: a look
    EXPECT_EQ(wait.timeoutMs, CLarkspinView::kLookEveryMs);
    h.clock.ms += CLarkspinView::kFrameGapMs - 1;
    EXPECT_EQ(h.view.NextWait().timeoutMs, 1);  // the gap after the last byte
    h.clock.ms += 2000;
    EXPECT_EQ(h.view.NextWait().timeoutMs, 0);  // overdue: no wait
}

TEST(Framing, TheAccumulatorNeverGrowsPastItsBuffer)
{
    CoreHarness h;
    h.internals.AwaitFrame(499, false);
    const Bytes quiet(600, 0x00);
    h.Feed(quiet);
    EXPECT_LE(h.view.m_rxCount, CLarkspinView::kRxCountLimit);
    EXPECT_EQ(h.rcvd.Lines().size(), 1u);  // the 499 bytes, handed over and refused
    // No header turns up in the zeros, so 499 of the 600 are handed over as one block and 101 stay
    // behind.
    EXPECT_EQ(h.view.m_rxCount, 101);
}

TEST(Framing, GoodEchoLineInThePaneAndTheCommLog)
{
    CoreHarness h;
    h.view.m_displayComm = 1;
    h.OpenCommLog();
    h.internals.AwaitFrame(5, true);
    h.Feed(kMsg0Request);
    // The length shown is the one awaited when the echo came in; the interpreter raises it to 64
    // only afterwards.
    const std::string line = "14:03:22: F4,57, 1, 0,B4, expected 5bytes, locked =1";
    EXPECT_EQ(h.rcvd.Lines(), (std::vector<std::string>{
                                  "RCVD: " + line, "RCVD: 14:03:22 Interp: at read echo cmnd0100  F4,57,1,0,B4,"}));
    EXPECT_EQ(h.commLogWrites.front(), "RCV: " + line + "\r\n");
    EXPECT_EQ(h.view.m_expected, 64);
}

TEST(Framing, SentFramesAreShownAndLogged)
{
    CoreHarness h;
    h.view.m_displayComm = 1;
    h.OpenCommLog();
    h.interp().SendCommand(kCodeMsg0);
    EXPECT_EQ(h.xmit.Lines(), std::vector<std::string>{"XMIT: 14:03:22: F4,57,1,0,B4,"});
    EXPECT_EQ(h.commLogWrites, std::vector<std::string>{"XMIT: 14:03:22: F4,57,1,0,B4,\r\n"});
}

TEST(Framing, WithTheSwitchOffAndNoCommLogGoodFramesMakeNoText)
{
    CoreHarness h;
    h.internals.AwaitFrame(5, true);
    h.Feed(kMsg0Request);
    h.Feed(MakeReply(64));
    EXPECT_TRUE(h.rcvd.Lines().empty());
    EXPECT_TRUE(h.xmit.Lines().empty());
    // The next request shows that both frames were handled, not just passed over in silence.
    EXPECT_EQ(h.port.AllBytes(), kMsg1Request);
}

TEST(Framing, ALinkDownResultKeepsTheLengthAwaited)
{
    CoreHarness h;
    g_connected = 0;
    h.internals.AwaitFrame(64, true);
    h.Feed(MakeReply(64));
    // With the link up, the same reply would bring on the message-1 request and a wait for its
    // 5-byte echo.
    EXPECT_EQ(h.view.m_expected, 64);
    EXPECT_EQ(h.view.m_locked, 1);
}

}  // namespace
