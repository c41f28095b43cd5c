#pragma once
// Where a frame stands in the bytes the link has taken, byte by byte: the
// framing's rules on their own, without the view that keeps the bytes.
//   - While hunting (not locked), a device id followed by a plausible length
//     byte marks a frame start four bytes back: no frame is shorter than the
//     short frame.
//   - While locked, the echo of the mode-8 request is taken at its fourth
//     byte, whatever length was expected.
//   - Otherwise a frame is whole at the length expected.
#include <cstdint>
#include <optional>

// The bytes a frame start is seen in while hunting.
inline constexpr int kFrameStartBytes = 4;

// After the newest byte joined `held` (count bytes in all): the offset at
// which the frame to process starts, or nothing while it is not whole.
std::optional<int> FrameToProcess(const uint8_t* held, int count, bool locked, int expected);
// How many bytes more the framing waits for before it can decide.
int BytesAwaited(int count, bool locked, int expected);
