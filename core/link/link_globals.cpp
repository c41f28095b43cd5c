/*
 * Defines the link's shared variables once for the whole program; until assigned, the numbers are
 * zero and the port null.
 */
#include "link/link_globals.h"

int32_t g_portIndex = 0;
int32_t g_baudRate = 0;
int32_t g_byteSize = 0;
int32_t g_parity = 0;
int32_t g_stopBits = 0;
int32_t g_dsrFlow = 0;
int32_t g_ctsFlow = 0;
int32_t g_xonXoff = 0;
std::atomic<int32_t> g_connected{0};
std::atomic<int32_t> g_threadRunning{0};
std::atomic<int32_t> g_deviceLost{0};
std::unique_ptr<CommPort> g_hPort;
