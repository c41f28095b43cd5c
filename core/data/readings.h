#pragma once
// Every reading the live panel shows, as a number: its name and unit for a
// person, a column name for a database, and its value from the blocks.
// On/off states are 0 and 1. The recording's cycle rows and the exports
// take their columns from here, in this order.
#include <span>

#include "data/data_blocks.h"

struct Reading {
    const char* name;    // "Engine speed"
    const char* unit;    // "rpm"; empty for states and codes
    const char* column;  // "engine_speed_rpm"
    int decimals;        // of the number as the panel shows it
    double (*value)(const DataBlocks& blocks, bool filtered);
};

std::span<const Reading> Readings();
