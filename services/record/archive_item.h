#pragma once
// One thing the archive's writer is to store, as the recorder queued it.
#include <cstdint>
#include <string>
#include <vector>

#include "data/data_blocks.h"

struct ArchiveItem {
    enum class Kind { kSessionStart, kSessionEnd, kChunk, kRequest, kEvent, kCycle };

    Kind kind = Kind::kEvent;
    int64_t seq = 0;    // the order of everything in one session
    int64_t tUs = 0;    // microseconds since the connection opened, monotonic
    int64_t endUs = 0;  // kChunk: the last read merged into it
    // kSessionStart: the port, its device, the settings, the moment in UTC
    // and the local offset; kSessionEnd: the moment in UTC.
    std::string port, device, settings, utc;
    int utcOffsetMinutes = 0;
    // kChunk: the bytes and which way they went. Reads that follow each
    // other closely, with nothing in between, are one chunk from tUs to endUs.
    bool read = true;
    std::vector<uint8_t> bytes;
    // kRequest, kEvent: kind and value.
    std::string what, text;
    // kCycle: the data as it stood, decoded by the writer, off the receive thread.
    LiveData data{};
    bool filtered = true;

    // What the item holds, for the queue's bound.
    size_t Bytes() const { return sizeof *this + bytes.size() + text.size() + settings.size(); }
};
