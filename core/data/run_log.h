#pragma once
// The run log's texts: the header written at each connect and the
// fixed-column data line.
#include <array>
#include <string>

#include "data/data_blocks.h"

std::array<std::string, 5> RunLogHeader(const std::string& date, const std::string& timeOfDay);

// 95 characters when every number fits its field; a wider number widens the
// line and nothing is cut.
std::string RunLogDataLine(const DataBlocks& blocks, bool filtered, const std::string& timeOfDay);
