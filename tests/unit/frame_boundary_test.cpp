// The framing's rules on their own: where a hunt finds a frame start, the
// mode-8 echo taken early while locked, a frame whole at its length, and
// how many bytes are awaited meanwhile.
#include <gtest/gtest.h>

#include <vector>

#include "view/frame_boundary.h"

namespace {

TEST(FrameBoundary, WhereTheFrameToProcessStarts)
{
    const struct {
        const char* what;
        std::vector<uint8_t> held;
        bool locked;
        int expected;
        std::optional<int> start;
    } cases[] = {
        {"hunting: the tool's id and a length", {0x00, 0x11, 0xF4, 0x57, 0x01, 0x00}, false, 200, 2},
        {"hunting: another module's", {0x33, 0xE4, 0x60, 0x01, 0x02}, false, 200, 1},
        {"hunting: idle traffic, short frame only", {0xF0, 0x56, 0x40, 0x7A}, false, 200, 0},
        {"hunting: idle traffic, other length", {0xF0, 0x57, 0x40, 0x7A}, false, 200, std::nullopt},
        {"hunting: a length too short", {0xF4, 0x55, 0x00, 0x00}, false, 200, std::nullopt},
        {"hunting: not yet four bytes", {0xF4, 0x57, 0x01}, false, 200, std::nullopt},
        {"locked: the mode-8 echo at its fourth byte", {0xF4, 0x56, 0x08, 0xAE}, true, 64, 0},
        {"locked: four other bytes", {0xF4, 0x92, 0x01, 0x00}, true, 64, std::nullopt},
        {"locked: whole at its length", {0xF4, 0x57, 0x01, 0x00, 0xB4}, true, 5, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FrameToProcess(c.held.data(), static_cast<int>(c.held.size()), c.locked, c.expected), c.start)
            << c.what;
    }
}

TEST(FrameBoundary, BytesAwaited)
{
    EXPECT_EQ(BytesAwaited(0, false, 200), 4);  // enough to see a frame start
    EXPECT_EQ(BytesAwaited(7, false, 200), 1);
    EXPECT_EQ(BytesAwaited(10, true, 64), 54);  // the rest of the frame
    EXPECT_EQ(BytesAwaited(64, true, 64), 1);
}

}  // namespace
