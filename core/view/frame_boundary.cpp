/*
 * Decides from the bytes held, with no state of its own, whether a frame can be processed and how
 * many more bytes to wait for.
 */
#include "view/frame_boundary.h"

#include <algorithm>

#include "protocol/frame.h"

namespace {

bool LooksLikeFrameStart(uint8_t id, uint8_t lengthByte)
{
    if (id == kOtherModuleDeviceId || id == kToolDeviceId) return lengthByte >= kLenShortFrame;
    return id == kIdleTrafficDeviceId && lengthByte == kLenShortFrame;
}

bool IsMode8Echo(const uint8_t* bytes) { return std::equal(kDisableCommFrame.begin(), kDisableCommFrame.end(), bytes); }

}  // namespace

std::optional<int> FrameToProcess(const uint8_t* held, int count, bool locked, int expected)
{
    // The count test keeps the index from going negative; with 7 bytes held, bytes 3 and 4 are
    // tested and 3 is returned.
    if (!locked && count >= kFrameStartBytes &&
        LooksLikeFrameStart(held[count - kFrameStartBytes], held[count - kFrameStartBytes + 1])) {
        return count - kFrameStartBytes;
    }
    if (locked && count == 4 && IsMode8Echo(held)) return 0;
    if (count >= expected) return 0;
    return std::nullopt;
}

int BytesAwaited(int count, bool locked, int expected)
{
    // Never below 1, even when count has already reached its target.
    return std::max(locked ? expected - count : kFrameStartBytes - count, 1);
}
