// Request frames: every code of the command table, the user's frames, and
// what is never sent.
#include <gtest/gtest.h>

#include "support/core_harness.h"
#include "support/frames.h"

namespace {

// Checks the bytes that requests put on the port, the fake port keeping each write as a chunk.
// SendCommand picks a frame by its code and returns the frame's length, or 0 when nothing is sent.
// BuildCommand and BuildCustomCommand fill m_frame from a list closed by -1, adding the length
// byte and the checksum. The dump and monitor frames depend on state, so their address or request
// is set up before they are sent.
struct CodeCase {
    int code;
    Bytes expected;
};

class SendCommandTest : public ::testing::TestWithParam<CodeCase> {};

TEST_P(SendCommandTest, SendsTheTableFrameInChunksOfTen)
{
    CoreHarness h;
    const CodeCase& c = GetParam();
    // Sets the dump address to 0, which the expected frame for code 15 carries.
    if (c.code == kCodeDump) h.interp().StartDump();
    if (c.code == kCodeMonitor) h.interp().BuildMode3Request();

    EXPECT_EQ(h.interp().SendCommand(c.code), static_cast<int>(c.expected.size()));
    EXPECT_EQ(h.port.AllBytes(), c.expected);
    // Rounded up: 20 bytes make (20 + 9) / 10 = 2 chunks, and 4 bytes make 1.
    EXPECT_EQ(h.port.chunks.size(), (c.expected.size() + 9) / 10);
    unsigned sum = 0;
    for (uint8_t b : c.expected) sum += b;
    // The last byte brings the sum to a multiple of 256: F4 + 58 + 02 + 00 + 00 + B2 is 512.
    EXPECT_EQ(sum % 256, 0u);
    // The length byte is the whole frame's size plus 82, so 0x58, or 88, stands for 6 bytes.
    EXPECT_EQ(c.expected[1] - 82, static_cast<int>(c.expected.size()));
}

INSTANTIATE_TEST_SUITE_P(CommandTable, SendCommandTest,
                         ::testing::Values(CodeCase{0, kMsg0Request}, CodeCase{1, kMsg1Request},
                                           CodeCase{2, kMsg2Request}, CodeCase{3, kMsg4Request},
                                           CodeCase{4, kMsg6Request}, CodeCase{5, kMode8Frame},
                                           CodeCase{10, kMode10Frame},
                                           CodeCase{15, {0xF4, 0x58, 0x02, 0x00, 0x00, 0xB2}},
                                           CodeCase{16, kMode3StartRequest}));

TEST(SendCommand, DumpFramesFollowTheAddress)
{
    CoreHarness h;
    // The address goes out high byte first, and the checksum follows it.
    for (auto [address, expected] : {std::pair{0x1060, Bytes{0xF4, 0x58, 0x02, 0x10, 0x60, 0x42}},
                                     std::pair{0xFFC0, Bytes{0xF4, 0x58, 0x02, 0xFF, 0xC0, 0xF3}}}) {
        h.port.chunks.clear();
        h.internals.DumpAddress(address);
        h.interp().SendCommand(kCodeDump);
        EXPECT_EQ(h.port.AllBytes(), expected);
    }
}

TEST(SendCommand, SendsNothingForUnknownCodesOrWhileDisconnected)
{
    CoreHarness h;
    // With the display on, a frame that was sent would also show in the transmit pane, so the
    // empty pane below means something.
    h.view.m_displayComm = 1;
    EXPECT_EQ(h.interp().SendCommand(7), 0);
    g_connected = 0;
    EXPECT_EQ(h.interp().SendCommand(kCodeMsg0), 0);
    EXPECT_TRUE(h.port.chunks.empty());
    EXPECT_TRUE(h.xmit.Lines().empty());
}

TEST(SendCommand, FailedChunksAreReportedAndTheRestStillGoOut)
{
    CoreHarness h;
    h.port.failWrites = true;
    h.port.error = 995;
    h.interp().BuildMode3Request();
    // The full length comes back although both writes fail; the failure shows only in the error
    // pane, one line per chunk.
    EXPECT_EQ(h.interp().SendCommand(kCodeMonitor), 20);
    EXPECT_EQ(h.port.chunks.size(), 2u);
    EXPECT_EQ(h.commErr.Lines(), (std::vector<std::string>{"Comm err: <CE-write-995>", "Comm err: <CE-write-995>"}));
}

TEST(BuildCommand, EmptyListAndWideValues)
{
    CoreHarness h;
    CInterp& in = h.interp();
    const int32_t empty[] = {-1};
    ASSERT_EQ(in.BuildCommand(empty), 3);
    EXPECT_EQ(Bytes(in.m_frame, in.m_frame + 3), (Bytes{0xF4, 0x55, 0xB7}));

    const int32_t wide[] = {1, 0x1FF, -1};
    const int32_t narrow[] = {1, 0xFF, -1};
    ASSERT_EQ(in.BuildCommand(wide), 5);
    // Copied, because the next build overwrites m_frame.
    const Bytes fromWide(in.m_frame, in.m_frame + 5);
    in.BuildCommand(narrow);
    // Only the low byte of a value is used. 0x1FF and 0xFF differ by 256, so the checksum agrees
    // as well.
    EXPECT_EQ(fromWide, Bytes(in.m_frame, in.m_frame + 5));
    EXPECT_EQ(fromWide[3], 0xFF);
}

// A user list starts with the id and a length byte; the length given is replaced by the right one.
struct CustomCase {
    std::vector<int32_t> list;  // without the closing -1
    Bytes expected;             // empty: refused
};

class CustomFrameTest : public ::testing::TestWithParam<CustomCase> {};

TEST_P(CustomFrameTest, BuildsTheUserFrameWithItsOwnLengthByte)
{
    CoreHarness h;
    std::vector<int32_t> list = GetParam().list;
    list.push_back(-1);
    const Bytes& expected = GetParam().expected;
    uint8_t before[kFrameCapacity];
    std::copy(std::begin(h.interp().m_frame), std::end(h.interp().m_frame), before);

    const int n = h.interp().BuildCustomCommand(list);
    ASSERT_EQ(n, static_cast<int>(expected.size()));
    if (expected.empty()) {
        // A refused list must leave the frame buffer as it was.
        EXPECT_TRUE(std::equal(std::begin(before), std::end(before), h.interp().m_frame));
    } else {
        EXPECT_EQ(Bytes(h.interp().m_frame, h.interp().m_frame + n), expected);
    }
}

std::vector<int32_t> IdLengthAndValues(int values)
{
    std::vector<int32_t> list{0xF4, 0};
    for (int i = 0; i < values; ++i) list.push_back(1);
    return list;
}

Bytes FrameOfOnes(int values) { return MakeFrame(1, Bytes(static_cast<size_t>(values - 1), 1)); }

// With id, length and checksum, 29 values fill 32 bytes and pass, while 30 would need 33 and are
// refused. A list without a length entry is refused too, but one without values still makes a
// three-byte frame.
INSTANTIATE_TEST_SUITE_P(
    Lists, CustomFrameTest,
    ::testing::Values(CustomCase{{0xF4, 0x56, 0x0A}, kMode10Frame}, CustomCase{{0xF4, 0, 1, 0}, kMsg0Request},
                      CustomCase{{0xF4, 0x99}, {0xF4, 0x55, 0xB7}}, CustomCase{IdLengthAndValues(29), FrameOfOnes(29)},
                      CustomCase{IdLengthAndValues(30), {}}, CustomCase{{0xF4}, {}}, CustomCase{{}, {}}));

}  // namespace
