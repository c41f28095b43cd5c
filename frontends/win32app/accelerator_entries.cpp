/*
 * Turns each accelerator resource into the flags, key and command of a table entry, in the same
 * order; an empty list gives an empty table.
 */
#include "win32app/accelerator_entries.h"

#include <cctype>

std::vector<AcceleratorEntry> AcceleratorEntries(const std::vector<AcceleratorResource>& accelerators)
{
    using namespace win32_accelerator;
    std::vector<AcceleratorEntry> entries;
    for (const AcceleratorResource& a : accelerators) {
        // Virtual keys name letters by their capitals, so 'c' becomes 'C'. A zero key means a
        // function key: function 5 gives 0x70 + 5 - 1 = 0x74, F5.
        const uint16_t key = a.key != 0 ? static_cast<uint16_t>(std::toupper(static_cast<unsigned char>(a.key)))
                                        : static_cast<uint16_t>(kF1 + a.function - 1);
        const uint8_t flags = kVirtKey | (a.alt ? kAlt : 0) | (a.shift ? kShift : 0);
        entries.push_back({flags, key, static_cast<uint16_t>(a.commandId)});
    }
    return entries;
}
