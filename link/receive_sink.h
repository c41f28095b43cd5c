#pragma once
// What the receive thread hands its bytes to: the view's framing.
#include <cstdint>

#include "common/thread_safety.h"

// What the receive thread waits for before it reads again.
struct ReceiveWait {
    uint32_t bytes = 1;  // the rest of the frame the framing awaits
    int timeoutMs = -1;  // until CheckReceiveDeadlines has work; negative: none
};

class ReceiveSink {
public:
    virtual ~ReceiveSink() = default;
    virtual ReceiveWait NextWait() REQUIRES(g_receiveThread) = 0;
    virtual void OnReceiveBytes(const uint8_t* bytes, int count) REQUIRES(g_receiveThread) = 0;
    // After every poll of the port, bytes or none.
    virtual void CheckReceiveDeadlines() REQUIRES(g_receiveThread) = 0;
    // Once, when a read finds the device gone.
    virtual void DeviceLost() = 0;
};
