#pragma once
// What a session tells its recording, as it happens. Called on the window
// thread (connect, requests, settings) and on the receive thread (bytes,
// frames, cycles); an implementation never lets a caller wait on a disk.
#include <cstddef>
#include <cstdint>
#include <string>

#include "data/data_blocks.h"

class Recorder {
public:
    virtual ~Recorder() = default;

    // A connection opened on the port; settings as "name=value" pairs.
    virtual void Connected(const std::string& port, const std::string& settings) = 0;
    virtual void Disconnected() = 0;
    virtual void BytesRead(const uint8_t* bytes, size_t count) = 0;
    virtual void BytesWritten(const uint8_t* bytes, size_t count) = 0;
    // A request or a change of settings or logs, when the user makes it:
    // "clear codes", "dump", "custom" (its text), "monitor" (the addresses),
    // "comm log"/"run log" (the file, or nothing when closed), "settings".
    virtual void Request(const std::string& kind, const std::string& value) = 0;
    // "device lost", "failed check", "receive timeout", "cycle stalled",
    // "dtc" (the monitor's line), "marker".
    virtual void Event(const std::string& kind, const std::string& detail) = 0;
    // A polling cycle completed: the data as it stands and whether the
    // speeds are shown filtered.
    virtual void CycleCompleted(const LiveData& data, bool filtered) = 0;
};

// A session that is not recorded.
class NoRecorder : public Recorder {
public:
    void Connected(const std::string&, const std::string&) override {}
    void Disconnected() override {}
    void BytesRead(const uint8_t*, size_t) override {}
    void BytesWritten(const uint8_t*, size_t) override {}
    void Request(const std::string&, const std::string&) override {}
    void Event(const std::string&, const std::string&) override {}
    void CycleCompleted(const LiveData&, bool) override {}
};
