#pragma once
// What the receive thread hands its bytes to: the view's framing.
#include <cstdint>

#include "common/thread_safety.h"

// What the receive thread waits for before it reads again.
struct ReceiveWait {
    uint32_t bytes = 1;  // the bytes to wake for; 0: none, a look at the line once the time is up
    int timeoutMs = -1;  // until CheckReceiveDeadlines has work, or the next look; negative: none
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
    // While the device is gone: with reconnecting on, waits its turn (ended
    // at once by Disconnect) and opens the same port again.
    enum class Reopen { kOff, kNotYet, kOpen };
    virtual Reopen ReopenLostPort() REQUIRES(g_receiveThread) = 0;
    // The device lost is back: bytes came from the port again (a replay of
    // a session that reconnected), or it was opened again.
    virtual void DeviceBack() REQUIRES(g_receiveThread) = 0;
};
