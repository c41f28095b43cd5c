// The one queue between threads: what each overflow rule does with one item
// more, a limit in bytes, what is kept past the limit, and a taker that
// waits no longer than it was told.
#include <gtest/gtest.h>

#include <future>
#include <string>
#include <vector>

#include "common/bounded_queue.h"

namespace {

using Queue = BoundedQueue<std::string>;

std::vector<std::string> All(Queue& queue)
{
    std::vector<std::string> all;
    for (std::string& item : queue.TakeAll(Queue::Clock::now())) all.push_back(item);
    return all;
}

TEST(BoundedQueue, EachRuleWithOneItemMore)
{
    const struct {
        Overflow rule;
        bool fourthTaken;
        std::vector<std::string> left;
        bool closed;
        std::vector<std::string> letGo;  // told, and counted
    } cases[] = {
        {Overflow::kDropNewest, false, {"a", "b", "c"}, false, {"d"}},
        {Overflow::kDropOldest, true, {"b", "c", "d"}, false, {"a"}},
        {Overflow::kClose, false, {}, true, {}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> letGo;
        Queue queue(3, c.rule, {}, [&](const std::string& item) { letGo.push_back(item); });
        for (const char* item : {"a", "b", "c"}) EXPECT_TRUE(queue.Push(item));
        EXPECT_EQ(queue.Push("d"), c.fourthTaken);
        EXPECT_EQ(All(queue), c.left);
        EXPECT_EQ(queue.Closed(), c.closed);
        EXPECT_EQ(queue.Push("e"), !c.closed);
        EXPECT_EQ(letGo, c.letGo);
        EXPECT_EQ(queue.TakeDroppedSinceLastCall(), c.letGo.size());
        EXPECT_EQ(queue.TakeDroppedSinceLastCall(), 0u);
    }
}

TEST(BoundedQueue, BytesTheBoundsKeptPastItAndTheNewestChangedInPlace)
{
    Queue queue(10, Overflow::kDropNewest, [](const std::string& item) { return item.size(); });
    EXPECT_TRUE(queue.Push("12345678"));
    EXPECT_FALSE(queue.Push("123"));       // 11 bytes
    EXPECT_TRUE(queue.Push("end", true));  // kept whatever the limit
    EXPECT_TRUE(queue.EditNewest([](std::string& item) -> std::optional<size_t> {
        item += "!";
        return 1;
    }));
    EXPECT_EQ(All(queue), (std::vector<std::string>{"12345678", "end!"}));
    EXPECT_TRUE(queue.Push("1234567890"));  // room again once taken
    EXPECT_EQ(queue.DroppedCount(), 1u);
}

TEST(BoundedQueue, ATakerWaitsNoLongerThanItWasToldAndAClosedQueueIsTakenToItsEnd)
{
    Queue queue(4, Overflow::kDropNewest);
    const auto before = Queue::Clock::now();
    EXPECT_EQ(queue.TakeOne(before + std::chrono::milliseconds(30)), std::nullopt);
    EXPECT_GE(Queue::Clock::now() - before, std::chrono::milliseconds(30));
    EXPECT_FALSE(queue.WaitForClose(Queue::Clock::now()));
    queue.Push("last");
    queue.Close();
    EXPECT_TRUE(queue.WaitForClose(Queue::Clock::now() + std::chrono::hours(1)));
    EXPECT_EQ(queue.TakeOne(Queue::Clock::now() + std::chrono::hours(1)), "last");
    EXPECT_EQ(queue.TakeOne(Queue::Clock::now() + std::chrono::hours(1)), std::nullopt);  // at once: closed
    queue.Discard();
    EXPECT_FALSE(queue.Push("more"));
}

// Where nothing is live, one who pushes into a full queue waits for room,
// waking a taker that takes once a period, and nothing is let go; a queue
// closed meanwhile lets the pusher go.
TEST(BoundedQueue, UnderTheWaitRuleAFullQueueHoldsThePusherBackAndLosesNothing)
{
    Queue queue(3, Overflow::kWait);
    std::vector<std::string> taken;
    auto taker = std::async(std::launch::async, [&] {
        for (bool closing = false; !closing;) {
            closing = queue.WaitForClose(Queue::Clock::now() + std::chrono::hours(1));
            for (std::string& item : queue.TakeAll(Queue::Clock::now())) taken.push_back(item);
        }
    });
    std::vector<std::string> pushed;
    for (int i = 0; i < 1000; ++i) {
        pushed.push_back(std::to_string(i));
        ASSERT_TRUE(queue.Push(pushed.back()));
    }
    queue.Close();
    taker.get();
    EXPECT_EQ(taken, pushed);
    EXPECT_EQ(queue.DroppedCount(), 0u);

    Queue full(1, Overflow::kWait);
    full.Push("a");
    auto held = std::async(std::launch::async, [&] { return full.Push("b"); });
    full.Discard();
    EXPECT_FALSE(held.get());
}

}  // namespace
