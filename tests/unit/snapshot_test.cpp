// What the window thread reads while the receive thread stores replies is
// always a whole reply, never a block half old, half new.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "support/core_harness.h"
#include "support/frames.h"

namespace {

TEST(Snapshot, ABlockIsNeverSeenHalfOldHalfNew)
{
    CoreHarness h;
    const Bytes replyA = MakeFrame(1, Bytes(60, 0x11));
    const Bytes replyB = MakeFrame(1, Bytes(60, 0x22));
    std::atomic<bool> done{false};
    std::thread receiver([&] {
        for (int i = 0; i < 20000; ++i) {
            const Bytes& reply = i % 2 ? replyA : replyB;
            h.interp().Interpret(reply.data(), static_cast<int>(reply.size()));
        }
        done = true;
    });
    int torn = 0;
    while (!done) {
        const DataBlocks blocks = h.interp().Snapshot().blocks;
        for (uint8_t b : blocks.Msg0Data) torn += b != blocks.Msg0Data[0];
    }
    receiver.join();
    EXPECT_EQ(torn, 0);
}

}  // namespace
