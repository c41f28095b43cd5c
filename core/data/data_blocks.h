#pragma once
// The raw mode-1 reply data: block byte k is reply frame byte k + 3.
// Nothing is decoded on arrival; readings are decoded when shown or logged.
#include <array>
#include <cstdint>

#include "common/monitor_slots.h"

struct DataBlocks {
    std::array<uint8_t, 60> Msg0Data;
    std::array<uint8_t, 46> Msg1Data;
    std::array<uint8_t, 53> Msg2Data;
    std::array<uint8_t, 45> Msg4Data;  // identification text
    std::array<uint8_t, 38> Msg6Data;
};

// What a paint, the DTC monitor and the run-log line read, taken whole under
// one lock so that no reader sees a block half old, half new.
struct LiveData {
    DataBlocks blocks;
    MonitorArray monitorAddr;
    MonitorArray monitorValue;
};

// The contents before any reply: zeros, and spaces in the text block.
DataBlocks StartBlocks();
