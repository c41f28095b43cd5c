// The interpreter on single frames: its checks and their texts, the
// dispatch, the cycle-boundary choice, the dump walk, and what a frame that
// fails a check may and may not do.
#include <gtest/gtest.h>

#include <set>

#include "support/core_harness.h"
#include "support/frames.h"

namespace {

// Feeds single frames to the interpreter and checks what it stores, prints, sends and returns. The
// result is the number of bytes to await next: a good echo gives its reply's length, a good reply
// sends the next request and gives that request's echo length, and a failed frame gives 200. A
// failure normally also sends a mode-8 request, whose answer marks the cycle boundary where a
// clear, a dump block or the user's frame gets its turn. Since the request sent last and whether
// its echo was seen decide how a frame is read, the tests set that state through the harness
// first.
int Interpret(CoreHarness& h, const Bytes& frame)
{
    return h.interp().Interpret(frame.data(), static_cast<int>(frame.size()));
}

struct CheckCase {
    const char* name;
    Bytes frame;
    std::string line;  // the RCVD pane's line, "" for none
    int result;
    Bytes sent;
};

class InterpretChecks : public ::testing::TestWithParam<CheckCase> {};

TEST_P(InterpretChecks, ReportLineResultAndRequest)
{
    CoreHarness h;
    const CheckCase& c = GetParam();
    EXPECT_EQ(Interpret(h, c.frame), c.result);
    const auto lines = h.rcvd.Lines();
    if (c.line.empty()) {
        EXPECT_TRUE(lines.empty());
    } else {
        EXPECT_EQ(lines, std::vector<std::string>{"RCVD: " + c.line});
    }
    EXPECT_EQ(h.port.AllBytes(), c.sent);
    // A request goes out only after one pause of 5 ms, taken on the fake clock.
    if (!c.sent.empty()) {
        EXPECT_EQ(h.clock.sleeps, std::vector<int>{5});
    }
}

// The bad checksum's err is the sum of all bytes modulo 256: F4 + 57 + 01 + 00 + B1 is 509, which
// leaves 253. The three-byte frame sums correctly and fails on length alone. The last three cases
// also sum correctly, but no known frame has their mix of length and mode, so their lines name no
// check.
INSTANTIATE_TEST_SUITE_P(
    Frames, InterpretChecks,
    ::testing::Values(
        CheckCase{"GoodEchoIsQuiet", kMsg0Request, "", 64, {}},
        CheckCase{"BadChecksum",
                  {0xF4, 0x57, 0x01, 0x00, 0xB1},
                  "14:03:22 Interp: at bad cksum bad cksum err=253, lastbyte=0xb1 read echo cmnd0100  F4,57,1,0,B1,",
                  200,
                  kMode8Frame},
        CheckCase{"ThreeByteFrame",
                  {0xF4, 0x55, 0xB7},
                  "14:03:22 Interp: at too short bad length   F4,55,B7,",
                  200,
                  kMode8Frame},
        CheckCase{"OneByteFrame",
                  {0xF4},
                  "14:03:22 Interp: at too short bad length bad cksum bad cksum err=244, "
                  "lastbyte=0xf4   F4,",
                  200,
                  kMode8Frame},
        CheckCase{"ShortFrameOfUnknownMode", MakeFrame(5, {}), "14:03:22 Interp: at   F4,56,5,B1,", 200, kMode8Frame},
        CheckCase{"Mode2EchoOfAnotherMode", MakeFrame(1, {1, 2}), "14:03:22 Interp: at   F4,58,1,1,2,B0,", 200,
                  kMode8Frame},
        CheckCase{"UnknownLengthByte", MakeFrame(1, {1, 2, 3, 4}), "14:03:22 Interp: at   F4,5A,1,1,2,3,4,A7,", 200,
                  kMode8Frame}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Interpret, EmptyFrameDoesNothing)
{
    CoreHarness h;
    // Text left by an earlier frame, to show that an empty one returns before the text is reset.
    h.internals.InterpText("before");
    EXPECT_EQ(h.interp().Interpret(nullptr, 0), 200);
    EXPECT_EQ(h.interp().m_text, "before");
    EXPECT_TRUE(h.rcvd.Lines().empty());
    EXPECT_TRUE(h.port.chunks.empty());
}

TEST(Interpret, GoodReplyStoresItsBlockAndAsksForTheNext)
{
    CoreHarness h;
    const Bytes reply = MakeReply(64);
    // The five bytes of the next request's echo, not the length of its reply.
    EXPECT_EQ(Interpret(h, reply), 5);
    EXPECT_EQ(h.port.AllBytes(), kMsg1Request);
    const DataBlocks blocks = h.interp().Snapshot().blocks;
    // The block's data starts after the three leading bytes of the frame.
    EXPECT_TRUE(std::equal(blocks.Msg0Data.begin(), blocks.Msg0Data.end(), reply.begin() + 3));
}

// The work between the read and the request does not lengthen the pause.
TEST(Interpret, ThePauseRunsFromTheReadOfTheFrame)
{
    CoreHarness h;
    h.interp().BytesReadAtUs(h.clock.MonotonicUs());
    h.clock.ms += 2;
    Interpret(h, MakeReply(64));
    // Of the 5 ms pause, 2 have passed since the read, so 3 remain.
    EXPECT_EQ(h.clock.sleeps, std::vector<int>{3});
    EXPECT_EQ(h.port.AllBytes(), kMsg1Request);
}

TEST(Interpret, Mode3ReplyTakesTheEightValues)
{
    CoreHarness h;
    EXPECT_EQ(Interpret(h, MakeFrame(3, {9, 8, 7, 6, 5, 4, 3, 2})), 5);
    EXPECT_EQ(h.interp().Snapshot().monitorValue, (MonitorArray{9, 8, 7, 6, 5, 4, 3, 2}));
    // The monitor reply is followed by message 6.
    EXPECT_EQ(h.port.AllBytes(), kMsg6Request);
}

TEST(Interpret, Message4ReplyTakesTheCurrentAddressesIntoTheMode3Request)
{
    CoreHarness h;
    h.interp().SetMonitorAddresses({0x1234, 1, 2, 3, 4, 5, 6, 0xFFFF});
    Interpret(h, MakeReply(49, 'A'));
    const Bytes sent = h.port.AllBytes();
    // Eight addresses of two bytes each, plus the id, length, mode and checksum.
    ASSERT_EQ(sent.size(), 20u);
    EXPECT_EQ(Bytes(sent.begin() + 2, sent.begin() + 5), (Bytes{0x03, 0x12, 0x34}));
    // The last address, just before the checksum.
    EXPECT_EQ(Bytes(sent.end() - 3, sent.end() - 1), (Bytes{0xFF, 0xFF}));
}

TEST(Interpret, WhileDisconnectedRepliesStillStoreAndTheCodeIsKept)
{
    CoreHarness h;
    g_connected = 0;
    const Bytes reply = MakeReply(64, 7);
    EXPECT_EQ(Interpret(h, reply), 0);
    // The code moves on although nothing was sent, and the 0 above is what SendCommand returns
    // while disconnected.
    EXPECT_EQ(h.interp().m_lastCode, kCodeMsg1);
    EXPECT_EQ(h.interp().Snapshot().blocks.Msg0Data[0], 7);
}

TEST(Interpret, Message6AsksForOneRedrawASecondAndARunLogLineEveryTime)
{
    CoreHarness h;
    h.OpenRunLog();
    // The redraw is limited by the clock's second: the two frames that follow fall in the same one
    // and share a redraw, while each writes its own log line.
    h.clock.seconds += 1;
    Interpret(h, MakeReply(42));
    Interpret(h, MakeReply(42));
    EXPECT_EQ(h.viewWindow.invalidations.load(), 1);
    EXPECT_EQ(h.runLogWrites.size(), 2u);
    h.clock.seconds += 1;
    Interpret(h, MakeReply(42));
    EXPECT_EQ(h.viewWindow.invalidations.load(), 2);
}

TEST(Interpret, SendLineNamesCodeResultAndDumpAddress)
{
    CoreHarness h;
    h.view.m_displayComm = 1;
    h.interp().StartDump();
    h.interp().m_dumpPending = 1;
    // A dump reply is 68 bytes: 64 of memory and the four of the frame.
    Interpret(h, MakeReply(68));  // the reply to block 0 asks for block 0x40
    const auto lines = h.rcvd.Lines();
    ASSERT_EQ(lines.size(), 2u);
    // The 6 is the length of the dump request's echo, and the address is that of the block just
    // asked for.
    EXPECT_EQ(lines[1], "RCVD: Interp:SendCmnd:  15   expectbytes=  6  addr=0x40 ");
}

// Drives the controller's real mode-8 answer after a mode-8 request.
int AnswerMode8(CoreHarness& h)
{
    // The true marks the echo as already seen, so the next mode-8 frame is taken as the
    // controller's answer. The port is then emptied, so that it holds only what the answer causes.
    h.internals.LastRequest(kCodeMode8, true);
    h.port.chunks.clear();
    return Interpret(h, kMode8Frame);
}

TEST(CycleBoundary, ClearGoesFirstThenDumpThenTheUserFrame)
{
    CoreHarness h;
    CInterp& in = h.interp();
    // Requested in the reverse of the order they are served in, so the outcome cannot come from
    // the order of the calls.
    in.SetCustomRequest(std::vector<int32_t>{0xF4, 0, 1, 2});
    in.RequestCustom();
    in.StartDump();
    in.RequestClearDtcs();

    AnswerMode8(h);
    EXPECT_EQ(h.port.AllBytes(), kMode10Frame);
    EXPECT_EQ(in.m_clearDtcPending, 1);  // until the real mode-10 answer
    // No mode-10 answer has come, so the next boundary sends the clear again.
    AnswerMode8(h);
    EXPECT_EQ(h.port.AllBytes(), kMode10Frame);

    Interpret(h, kMode10Frame);  // echo
    // Something for the clear to remove, or the empty pane below would prove nothing.
    h.dtc.AppendLine("old report");
    h.port.chunks.clear();
    Interpret(h, kMode10Frame);  // answer
    EXPECT_EQ(in.m_clearDtcPending, 0);
    EXPECT_TRUE(h.dtc.Lines().empty());
    EXPECT_EQ(h.port.AllBytes(), kMode8Frame);

    AnswerMode8(h);
    EXPECT_EQ(h.port.AllBytes(), (Bytes{0xF4, 0x58, 0x02, 0x00, 0x00, 0xB2}));
    // A running dump takes every boundary, so it is ended by hand to let the user's frame have its
    // turn.
    in.m_dumpPending = 0;
    EXPECT_EQ(in.m_customPending, 1);
    AnswerMode8(h);
    EXPECT_EQ(h.port.AllBytes(), kMsg2Request);  // the user's f4,0,1,2
    EXPECT_EQ(in.m_customPending, 0);
    // The user's frame goes out once; after it the polling starts over at message 0.
    AnswerMode8(h);
    EXPECT_EQ(h.port.AllBytes(), kMsg0Request);
}

TEST(CycleBoundary, Mode8AnswerOutOfTurnSendsNothing)
{
    CoreHarness h;
    // No mode-8 request is outstanding, so the frame is not taken as a boundary.
    h.internals.LastRequest(kCodeMsg0, true);
    EXPECT_EQ(Interpret(h, kMode8Frame), 200);
    EXPECT_TRUE(h.port.chunks.empty());
}

TEST(CycleBoundary, FirstMode8FrameIsTheEchoTheSecondTheAnswer)
{
    CoreHarness h;
    h.interp().SendCommand(kCodeMode8);
    h.internals.LastRequest(kCodeMode8, false);
    h.port.chunks.clear();
    // The answer has the same four bytes as the echo, so only their order tells the two apart.
    EXPECT_EQ(Interpret(h, kMode8Frame), 4);
    EXPECT_TRUE(h.port.chunks.empty());
    EXPECT_EQ(Interpret(h, kMode8Frame), 5);
    EXPECT_EQ(h.port.AllBytes(), kMsg0Request);
}

TEST(CycleBoundary, AUserListThatMakesNoFrameIsReportedAndPollingGoesOn)
{
    // One list is too short to hold a length, the other has two entries and 30 values, one value
    // too many. The error line gives the list's size.
    for (const std::vector<int32_t>& list : {std::vector<int32_t>{0xF4}, std::vector<int32_t>(32, 1)}) {
        CoreHarness h;
        h.interp().SetCustomRequest(list);
        h.interp().RequestCustom();
        AnswerMode8(h);
        EXPECT_EQ(h.port.AllBytes(), kMsg0Request);
        EXPECT_EQ(h.commErr.Lines(),
                  std::vector<std::string>{"Comm err: <custom cmd error-" + std::to_string(list.size()) + ">"});
        // Dropped at once; kept, it would be reported again at each boundary.
        EXPECT_EQ(h.interp().m_customPending, 0);
    }
}

TEST(CycleBoundary, AFailedFrameDoesNotUseUpTheUserRequest)
{
    CoreHarness h;
    h.interp().SetCustomRequest(std::vector<int32_t>{0xF4, 0, 1, 2});
    h.interp().RequestCustom();
    h.internals.LastRequest(kCodeMode8, true);
    Interpret(h, {0xF4, 0x56, 0x08, 0xAF});  // the answer, bit-flipped
    // The mode-8 request of a failed frame, not the user's frame, which waits for a boundary
    // reached properly.
    EXPECT_EQ(h.port.AllBytes(), kMode8Frame);
    EXPECT_EQ(h.interp().m_customPending, 1);
}

TEST(Dump, WalksEveryBlockOnceExceptTheRegisterGap)
{
    CoreHarness h;
    CInterp& in = h.interp();
    in.StartDump();
    // StartDump has set the first address already; NextDumpBlock gives those that follow.
    std::vector<int> addresses{in.m_dumpAddr};
    while (in.NextDumpBlock() == 1) {
        // The request holds the mode, then the address, high byte first.
        addresses.push_back(in.m_dumpRequest[1] << 8 | in.m_dumpRequest[2]);
    }
    // 64 blocks below 0x1000, one at 0x1060, and 958 from 0x1080 to 0xFFC0.
    EXPECT_EQ(addresses.size(), 1023u);
    EXPECT_EQ(addresses.back(), 0xFFC0);
    EXPECT_EQ(in.DumpAddress(), 0x10000);
    std::multiset<int> bytesRead;
    for (int a : addresses) {
        for (int k = 0; k < 64; ++k) bytesRead.insert(a + k);
    }
    EXPECT_EQ(bytesRead.count(0x0FFF), 1u);
    EXPECT_EQ(bytesRead.count(0x1000), 0u);
    EXPECT_EQ(bytesRead.count(0x105F), 0u);
    EXPECT_EQ(bytesRead.count(0x1060), 1u);
    // The block at 0x1060 runs to 0x109F and the next starts at 0x1080, back on the 64-byte grid,
    // so these 32 bytes are read twice.
    EXPECT_EQ(bytesRead.count(0x1080), 2u);
    EXPECT_EQ(bytesRead.count(0x109F), 2u);
    EXPECT_EQ(bytesRead.count(0x10A0), 1u);
}

TEST(Dump, TheLastBlockEndsTheDump)
{
    CoreHarness h;
    CInterp& in = h.interp();
    in.StartDump();
    h.internals.DumpAddress(0xFFC0);
    Interpret(h, MakeFrame(2, Bytes(64, 0)));
    EXPECT_EQ(in.m_dumpPending, 0);
    // One past the last address, 0xFFC0 + 0x40, which is how a finished dump is told.
    EXPECT_EQ(in.DumpAddress(), 0x10000);
    EXPECT_EQ(h.port.AllBytes(), kMode8Frame);
}

// The mode-8 exchange after a failure brings the cycle to its boundary,
// where the dump asks for its block again.
void AskForTheDumpBlock(CoreHarness& h)
{
    // Sets the mode-8 echo as seen, so that this frame is the answer. Unlike AnswerMode8 it leaves
    // the port alone, and the caller must clear the chunks if it compares them.
    h.internals.LastRequest(kCodeMode8, true);
    Interpret(h, kMode8Frame);
}

// A dump advances only on a block read whole: a reply that fails its check,
// or an echo that fails so that the hunt would cut the reply, has the block
// asked again; after its last retry it is marked and passed, never skipped
// in silence.
TEST(Dump, AFailedBlockIsAskedAgainThenMarkedAndPassed)
{
    CoreHarness h;
    CInterp& in = h.interp();
    in.StartDump();
    h.internals.DumpAddress(0x100);
    Bytes badReply = MakeFrame(2, Bytes(64, 0));
    // Flips one bit of the checksum, leaving the contents good, so that only the check can refuse
    // the block.
    badReply.back() ^= 0x40;
    Bytes badEcho = MakeFrame(2, {0x01, 0x00});
    badEcho.back() ^= 0x01;
    const Bytes blockRequest = {0xF4, 0x58, 0x02, 0x01, 0x00, 0xB1};
    for (int attempt = 1; attempt <= CInterp::kDumpBlockRetries; ++attempt) {
        SCOPED_TRACE(attempt);
        h.port.chunks.clear();
        AskForTheDumpBlock(h);
        EXPECT_EQ(h.port.AllBytes(), blockRequest);
        Interpret(h, attempt == 2 ? badEcho : badReply);
        // This piece fails as well but belongs to the same try. Counted separately, it would use
        // up the retries early and the address would move on inside the loop.
        Interpret(h, {badReply.begin(), badReply.begin() + 2});  // the hunt's cut of a reply
        EXPECT_EQ(in.DumpAddress(), 0x100);
        EXPECT_TRUE(h.commErr.Lines().empty());
    }
    // The try after the last retry, the fourth in all, as the report says.
    AskForTheDumpBlock(h);
    Interpret(h, badReply);
    // Passed by one block of 0x40, with a single line in the error pane.
    EXPECT_EQ(in.DumpAddress(), 0x140);
    EXPECT_EQ(h.commErr.Lines(), std::vector<std::string>{"Comm err: <dump block 0x0100 unread>"});
    EXPECT_EQ(h.rcvd.Lines().back(), "RCVD: 14:03:22 Interp: dump block 0x100 unread after 4 tries");

    h.port.chunks.clear();
    AskForTheDumpBlock(h);
    EXPECT_EQ(h.port.AllBytes(), (Bytes{0xF4, 0x58, 0x02, 0x01, 0x40, 0x71}));
    Interpret(h, MakeFrame(2, Bytes(64, 0)));
    // A good block moves the dump on as usual after one that was given up.
    EXPECT_EQ(in.DumpAddress(), 0x180);
}

TEST(FailedFrames, StoreNothing)
{
    CoreHarness h;
    const DataBlocks before = h.interp().Snapshot().blocks;
    // The reply lengths of the five data blocks, each spoiled by one bit of its checksum.
    for (int length : {64, 50, 57, 49, 42}) {
        Bytes reply = MakeReply(length, 0x40);
        reply.back() ^= 0x01;
        Interpret(h, reply);
    }
    Bytes mode3 = MakeFrame(3, {9, 9, 9, 9, 9, 9, 9, 9});
    mode3.back() ^= 0x01;
    Interpret(h, mode3);
    const LiveData after = h.interp().Snapshot();
    EXPECT_EQ(after.blocks.Msg0Data, before.Msg0Data);
    EXPECT_EQ(after.blocks.Msg1Data, before.Msg1Data);
    EXPECT_EQ(after.blocks.Msg2Data, before.Msg2Data);
    EXPECT_EQ(after.blocks.Msg4Data, before.Msg4Data);
    EXPECT_EQ(after.blocks.Msg6Data, before.Msg6Data);
    // The values the monitor starts with, untouched by the nines.
    EXPECT_EQ(after.monitorValue, (MonitorArray{0, 0, 0, 0, 0, 0, 255, 90}));
}

TEST(FailedFrames, NoSecondMode8RequestWhileTheFirstEchoIsAwaited)
{
    CoreHarness h;
    // The first failure asks for mode 8, and its echo is now awaited.
    Interpret(h, {0xF4, 0x92, 0x00, 0x00});  // cut by the hunt
    EXPECT_EQ(h.port.AllBytes(), kMode8Frame);
    h.port.chunks.clear();
    EXPECT_EQ(Interpret(h, {0xF4, 0x84, 0x10, 0x20}), 200);  // chatter before the echo
    // A second request here would bring a second echo and answer, and the echo-then-answer count
    // would go wrong. The failure is still printed, so the pane has two lines.
    EXPECT_TRUE(h.port.chunks.empty());
    EXPECT_EQ(h.rcvd.Lines().size(), 2u);
    // The chatter has not disturbed the wait: this frame is still read as the echo, and four bytes
    // of answer are expected.
    EXPECT_EQ(Interpret(h, kMode8Frame), 4);
}

}  // namespace
