#pragma once
// Reading the open port on the receive thread, and the thread itself.
#include <cstdint>

// Reads what is queued, at most count bytes; 0 when nothing is. Sets
// *deviceLost, when given, on the read that finds the device gone.
uint32_t ReadPort(uint8_t* buffer, uint32_t count, bool* deviceLost = nullptr);

// The receive thread: while connected, waits for what the ReceiveSink it is
// given awaits, and hands it every chunk read. 0 when the port's event mask cannot be
// set, else 1.
int ReceiveThreadProc(void* receiver);
