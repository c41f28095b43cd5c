#pragma once
// The link's process-wide state. The view's constructor gives every value
// its start value. Flags read across threads are atomic.
#include <atomic>
#include <cstdint>
#include <memory>

#include "platform/comm_port.h"

extern int32_t g_portIndex;  // 0..3 for COM1..COM4, used at the next connect
extern int32_t g_baudRate;
extern int32_t g_byteSize;
extern int32_t g_parity;
extern int32_t g_stopBits;
extern int32_t g_dsrFlow;
extern int32_t g_ctsFlow;
extern int32_t g_xonXoff;
extern std::atomic<int32_t> g_connected;      // written by the window thread only
extern std::atomic<int32_t> g_threadRunning;  // cleared by the receive thread as its last act
extern std::atomic<int32_t> g_deviceLost;     // the open port's device went away; cleared by each open
extern std::unique_ptr<CommPort> g_hPort;     // null while no port is open
