// The replay's port and clock: recorded reads handed out whole or in parts
// at their moments, a poll at every recorded write and deadline, requests
// applied in their place, the recorded time on the clock, and the end.
#include <gtest/gtest.h>

#include "platform/replay/replay_clock.h"
#include "platform/replay/replay_port.h"

namespace {

ReplayEntry Entry(ReplayEntry::Kind kind, int64_t tUs, std::vector<uint8_t> bytes = {}, std::string request = {})
{
    ReplayEntry entry;
    entry.kind = kind;
    entry.tUs = tUs;
    entry.bytes = std::move(bytes);
    entry.request = std::move(request);
    return entry;
}

struct Poll {
    uint32_t inQueue;
    int64_t clockMs;
};

// Two reads with a request, a write and a given-up frame between them.
std::shared_ptr<const Recording> MakeRecording()
{
    auto made = std::make_shared<Recording>();
    made->startEpochSeconds = 1'798'000'000;  // 2026-12-23 04:26:40 UTC
    made->utcOffsetMinutes = 60;
    using K = ReplayEntry::Kind;
    made->entries = std::make_shared<HeldEntries>(std::vector<ReplayEntry>{
        Entry(K::kRead, 1'000, {1, 2, 3, 4, 5}), Entry(K::kRequest, 1'500, {}, "clear codes"),
        Entry(K::kWrite, 2'000, {9}), Entry(K::kDeadline, 3'000), Entry(K::kRead, 4'000, {6})});
    return made;
}

class ReplayPortTest : public ::testing::Test {
protected:
    Poll Next()
    {
        uint32_t errors = 0;
        CommStatus status;
        EXPECT_TRUE(port.ClearError(&errors, &status));
        return {status.inQueue, clock.MonotonicMs()};
    }

    std::shared_ptr<const Recording> recording = MakeRecording();
    ReplayClock clock{*recording};
    std::vector<std::string> applied;
    std::shared_ptr<ReplayProgress> progress = std::make_shared<ReplayProgress>();
    std::shared_ptr<ReplayPace> pace = FastPace();
    ReplayPort port{recording, clock, pace,
                    [this](const std::string& kind, const std::string&) { applied.push_back(kind); }, progress};

    static std::shared_ptr<ReplayPace> FastPace()
    {
        auto pace = std::make_shared<ReplayPace>();
        pace->speed = 0;
        return pace;
    }
};

TEST_F(ReplayPortTest, APausedReplayHandsOutNothingUntilItPlaysAgain)
{
    pace->paused = true;
    for (int poll = 0; poll < 3; ++poll) EXPECT_EQ(Next().inQueue, 0u);
    EXPECT_TRUE(applied.empty());
    EXPECT_FALSE(progress->finished);
    pace->paused = false;
    const int64_t startMs = clock.MonotonicMs();
    EXPECT_EQ(Next().inQueue, 5u);  // the first read, where it would have been
    EXPECT_EQ(clock.MonotonicMs() - startMs, 1);
}

TEST_F(ReplayPortTest, HandsOutTheRecordingInItsOrderAtItsTimes)
{
    const int64_t startMs = clock.MonotonicMs();
    Poll poll = Next();
    EXPECT_EQ(poll.inQueue, 5u);
    EXPECT_EQ(poll.clockMs - startMs, 1);
    uint8_t buffer[8] = {};
    uint32_t read = 0;
    ASSERT_TRUE(port.Read(buffer, 3, &read));  // a read larger than asked for goes in parts
    EXPECT_EQ(read, 3u);
    EXPECT_EQ(Next().inQueue, 2u);
    ASSERT_TRUE(port.Read(buffer, 8, &read));
    EXPECT_EQ(read, 2u);
    EXPECT_EQ(buffer[1], 5);
    EXPECT_TRUE(applied.empty());

    poll = Next();  // the request on the way, then a poll at the write
    EXPECT_EQ(applied, std::vector<std::string>{"clear codes"});
    EXPECT_EQ(poll.inQueue, 0u);
    EXPECT_EQ(poll.clockMs - startMs, 2);
    EXPECT_EQ(Next().clockMs - startMs, 3);  // the deadline's poll
    EXPECT_EQ(Next().inQueue, 1u);
    ASSERT_TRUE(port.Read(buffer, 8, &read));
    EXPECT_FALSE(progress->finished);
    Next();
    EXPECT_TRUE(progress->finished);
}

TEST_F(ReplayPortTest, TheClockShowsTheRecordedTimeAtItsOffsetAndWritesGoNowhere)
{
    EXPECT_EQ(clock.TimeOfDay(), "05:26:40");  // 04:26:40 UTC, an hour east
    EXPECT_EQ(clock.Date(), "12/23/26");
    clock.MoveTo(61'000'000);
    EXPECT_EQ(clock.TimeOfDay(), "05:27:41");
    const uint8_t bytes[] = {1, 2};
    uint32_t written = 0;
    EXPECT_TRUE(port.Write(bytes, 2, &written));
    EXPECT_EQ(written, 2u);
}

TEST(ReplayPort, ADeviceLostLiveIsLostInTheReplayAsTheLivePortSaidIt)
{
    auto recording = std::make_shared<Recording>();
    recording->entries =
        std::make_shared<HeldEntries>(std::vector<ReplayEntry>{Entry(ReplayEntry::Kind::kDeviceLost, 500)});
    ReplayClock clock(*recording);
    auto pace = std::make_shared<ReplayPace>();
    pace->speed = 0;
    ReplayPort port(
        recording, clock, pace, [](const std::string&, const std::string&) {}, std::make_shared<ReplayProgress>());
    uint32_t errors = 0;
    CommStatus status;
    EXPECT_FALSE(port.ClearError(&errors, &status));
    EXPECT_EQ(port.LastError(), kErrorDeviceGone);
}

// A zero-byte chunk (a damaged archive) is passed over, not handed out for ever.
TEST(ReplayPort, AnEmptyReadIsPassedOverAndTheReplayEnds)
{
    auto recording = std::make_shared<Recording>();
    recording->entries = std::make_shared<HeldEntries>(
        std::vector<ReplayEntry>{Entry(ReplayEntry::Kind::kRead, 500), Entry(ReplayEntry::Kind::kRead, 900, {7})});
    ReplayClock clock(*recording);
    auto pace = std::make_shared<ReplayPace>();
    pace->speed = 0;
    auto progress = std::make_shared<ReplayProgress>();
    ReplayPort port(
        recording, clock, pace, [](const std::string&, const std::string&) {}, progress);
    uint32_t got = 0;
    for (int poll = 0; poll < 10 && !progress->finished; ++poll) {
        uint32_t errors = 0;
        CommStatus status;
        ASSERT_TRUE(port.ClearError(&errors, &status));
        uint8_t buffer[8];
        uint32_t read = 0;
        if (status.inQueue > 0) {
            ASSERT_TRUE(port.Read(buffer, status.inQueue, &read));
        }
        got += read;
    }
    EXPECT_TRUE(progress->finished);
    EXPECT_EQ(got, 1u);
}

}  // namespace

namespace {

// Bytes the live link read during the pause before a request are the reads
// recorded between the frame that asked for it and its write (behind the
// frame's failed check or a request the user made then): the replay hands
// them over there, and never a read that came after a write.
TEST(ReplayPort, BytesWaitingAreTheReadsRecordedBeforeTheNextWrite)
{
    using K = ReplayEntry::Kind;
    auto recording = std::make_shared<Recording>();
    recording->entries = std::make_shared<HeldEntries>(std::vector<ReplayEntry>{
        Entry(K::kRead, 1'000, {1, 2}), Entry(K::kDeadline, 1'100), Entry(K::kRequest, 1'200, {}, "clear codes"),
        Entry(K::kRead, 6'000, {3}), Entry(K::kWrite, 11'000, {9}),
        Entry(K::kRead, 12'000, {9}), Entry(K::kWrite, 70'000, {8}), Entry(K::kRead, 71'000, {8})});
    ReplayClock clock{*recording};
    auto pace = std::make_shared<ReplayPace>();
    pace->speed = 0;
    std::vector<std::string> applied;
    ReplayPort port{recording, clock, pace,
                    [&applied](const std::string& kind, const std::string&) { applied.push_back(kind); },
                    std::make_shared<ReplayProgress>()};
    uint32_t errors = 0, read = 0;
    CommStatus status;
    uint8_t bytes[8];
    ASSERT_TRUE(port.ClearError(&errors, &status));
    EXPECT_EQ(status.inQueue, 2u);
    EXPECT_EQ(port.BytesWaiting(), 0u);  // the rest of the read handed out is not stray
    ASSERT_TRUE(port.Read(bytes, 8, &read));
    EXPECT_EQ(port.BytesWaiting(), 1u);  // the pause's read
    EXPECT_EQ(clock.NowUs(), 6'000);
    EXPECT_EQ(applied, std::vector<std::string>{"clear codes"});
    ASSERT_TRUE(port.Read(bytes, 8, &read));
    EXPECT_EQ(bytes[0], 3);
    EXPECT_EQ(port.BytesWaiting(), 0u);  // the write comes next
    uint32_t written = 0;
    ASSERT_TRUE(port.Write(bytes, 1, &written));  // the link's write takes the recorded one's place
    EXPECT_EQ(clock.NowUs(), 11'000);
    ASSERT_TRUE(port.ClearError(&errors, &status));
    EXPECT_EQ(status.inQueue, 1u);  // the echo
    ASSERT_TRUE(port.Read(bytes, 8, &read));
    ASSERT_TRUE(port.ClearError(&errors, &status));  // the next write, a poll that gives a frame up
    EXPECT_EQ(port.BytesWaiting(), 0u);             // what follows it is its echo
}

}  // namespace
