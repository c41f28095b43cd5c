#pragma once
// What the receive thread hands its bytes to: the view's framing.
#include <cstdint>

#include "common/thread_safety.h"

class ReceiveSink {
public:
    virtual ~ReceiveSink() = default;
    virtual void OnReceiveBytes(const uint8_t* bytes, int count) REQUIRES(g_receiveThread) = 0;
    // After every poll of the port, bytes or none.
    virtual void CheckReceiveDeadlines() REQUIRES(g_receiveThread) = 0;
    // Once, when a read finds the device gone.
    virtual void DeviceLost() = 0;
};
