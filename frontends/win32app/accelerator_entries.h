#pragma once
// The resources' accelerators as the entries of a Windows accelerator table
// (CreateAcceleratorTable's ACCEL records): virtual keys, with the Alt and
// Shift flags. Plain values, no Windows header: built and checked anywhere.
#include <cstdint>
#include <vector>

#include "res/resources.h"

namespace win32_accelerator {
inline constexpr uint8_t kVirtKey = 0x01, kShift = 0x04, kControl = 0x08, kAlt = 0x10;
inline constexpr uint16_t kF1 = 0x70;  // F2.. follow it
}  // namespace win32_accelerator

struct AcceleratorEntry {
    uint8_t flags;
    uint16_t key;  // a virtual key: 'A'..'Z' for the letters
    uint16_t command;

    bool operator==(const AcceleratorEntry&) const = default;
};

std::vector<AcceleratorEntry> AcceleratorEntries(const std::vector<AcceleratorResource>& accelerators);
