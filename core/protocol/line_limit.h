#pragma once
// How many polling cycles a second the line allows: every byte of a cycle
// (each request's echo and its answer) at 8192 baud, ten bits a byte, and
// the pause before each of its seven requests.
#include "protocol/frame.h"

inline constexpr int kCycleBytes = (5 + ExpectedReplyBytes[kReplyMsg0]) + (5 + ExpectedReplyBytes[kReplyMsg1]) +
                                   (5 + ExpectedReplyBytes[kReplyMsg2]) + (5 + ExpectedReplyBytes[kReplyMsg4]) +
                                   (20 + ExpectedReplyBytes[kReplyMode3]) + (5 + ExpectedReplyBytes[kReplyMsg6]) +
                                   (4 + ExpectedReplyBytes[kAnswerMode8]);
inline constexpr int kCycleRequests = 7;
inline constexpr int kPauseBeforeRequestMs = 5;

// latencyMs: the controller's own time from a request to its answer.
constexpr double CyclesPerSecondLimit(double latencyMs = 0)
{
    return 1.0 / (kCycleBytes * 10.0 / 8192 + kCycleRequests * (kPauseBeforeRequestMs + latencyMs) / 1000);
}
