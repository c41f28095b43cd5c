#pragma once
// How many controller addresses the tool monitors at once: the address
// dialog's edit fields, the addresses of the mode-3 request and the values
// its reply carries.
#include <array>
#include <cstdint>

inline constexpr int kMonitorSlots = 8;
using MonitorArray = std::array<int32_t, kMonitorSlots>;
