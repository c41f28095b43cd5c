#pragma once
// What a session tells its recordings, as it happens. Called on the window
// thread (connect, requests, settings) and on the receive thread (bytes,
// frames, cycles); an implementation never lets a caller wait on a disk.
//
// The session stamps every call once, from its own clock (live or replayed),
// so that every recording of one session and a replay of it agree on each
// moment to the microsecond.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "data/data_blocks.h"
#include "common/event_kind.h"

// Each call does nothing unless a recording takes it: a recording overrides
// only what it keeps.
class Recorder {
public:
    // The moment a connection opened: the monotonic time every later stamp
    // is measured from, and the same moment on the calendar.
    struct Start {
        int64_t atUs = 0;
        int64_t epochMs = 0;
        int utcOffsetMinutes = 0;  // local time minus UTC
    };

    virtual ~Recorder() = default;

    // A connection opened on the port; settings as "name=value" pairs.
    virtual void Connected(const Start&, const std::string& /*port*/, const std::string& /*settings*/) {}
    virtual void Disconnected(int64_t /*atUs*/) {}
    virtual void BytesRead(int64_t /*atUs*/, const uint8_t* /*bytes*/, size_t /*count*/) {}
    // Bytes that came during the pause before a request, read then and not
    // framed: a read of their own, never joined to the one before, so that a
    // replay reads them at the same point.
    virtual void BytesReadBeforeRequest(int64_t atUs, const uint8_t* bytes, size_t count)
    {
        BytesRead(atUs, bytes, count);
    }
    virtual void BytesWritten(int64_t /*atUs*/, const uint8_t* /*bytes*/, size_t /*count*/) {}
    // A request or a change of settings or logs, when the user makes it:
    // "clear codes", "dump", "custom" (its text), "monitor" (the addresses),
    // "comm log"/"run log" (the file, or nothing when closed), "settings".
    virtual void Request(int64_t /*atUs*/, const std::string& /*kind*/, const std::string& /*value*/) {}
    // What happened, with its text (a failed frame's line, the monitor's
    // line, a marker's note).
    virtual void Event(int64_t /*atUs*/, EventKind /*kind*/, const std::string& /*detail*/) {}
    // A frame passed its checks: what the interpreter made of it.
    virtual void FrameAccepted(int64_t /*atUs*/, const std::string& /*what*/) {}
    // A polling cycle completed with the read stamped atUs: the data as it
    // stands and whether the speeds are shown filtered.
    virtual void CycleCompleted(int64_t /*atUs*/, const LiveData& /*data*/, bool /*filtered*/) {}
};

// A session that is not recorded.
class NoRecorder : public Recorder {};

// One session told to several recordings (the archive and the exports), in
// the order they were added.
class RecorderSet : public Recorder {
public:
    void Add(Recorder& recorder) { m_recorders.push_back(&recorder); }
    bool Empty() const { return m_recorders.empty(); }

    void Connected(const Start& start, const std::string& port, const std::string& settings) override
    {
        for (Recorder* r : m_recorders) r->Connected(start, port, settings);
    }
    void Disconnected(int64_t atUs) override
    {
        for (Recorder* r : m_recorders) r->Disconnected(atUs);
    }
    void BytesRead(int64_t atUs, const uint8_t* bytes, size_t count) override
    {
        for (Recorder* r : m_recorders) r->BytesRead(atUs, bytes, count);
    }
    void BytesReadBeforeRequest(int64_t atUs, const uint8_t* bytes, size_t count) override
    {
        for (Recorder* r : m_recorders) r->BytesReadBeforeRequest(atUs, bytes, count);
    }
    void BytesWritten(int64_t atUs, const uint8_t* bytes, size_t count) override
    {
        for (Recorder* r : m_recorders) r->BytesWritten(atUs, bytes, count);
    }
    void Request(int64_t atUs, const std::string& kind, const std::string& value) override
    {
        for (Recorder* r : m_recorders) r->Request(atUs, kind, value);
    }
    void Event(int64_t atUs, EventKind kind, const std::string& detail) override
    {
        for (Recorder* r : m_recorders) r->Event(atUs, kind, detail);
    }
    void FrameAccepted(int64_t atUs, const std::string& what) override
    {
        for (Recorder* r : m_recorders) r->FrameAccepted(atUs, what);
    }
    void CycleCompleted(int64_t atUs, const LiveData& data, bool filtered) override
    {
        for (Recorder* r : m_recorders) r->CycleCompleted(atUs, data, filtered);
    }

private:
    std::vector<Recorder*> m_recorders;  // set up before the session starts
};

// A recording the user can turn on and off: a change takes effect at the
// next connection, so that a session is recorded whole or not at all.
class RecorderSwitch : public Recorder {
public:
    explicit RecorderSwitch(Recorder& target, bool on = true) : m_target(target), m_on(on) {}

    void SetOn(bool on) { m_on = on; }
    bool On() const { return m_on; }
    // While a replay plays: nothing is recorded, whatever the switch says.
    void Suspend(bool suspended) { m_suspended = suspended; }
    // Whether the connection under way (or the last) is being recorded.
    bool Recording() const { return m_recording; }

    void Connected(const Start& start, const std::string& port, const std::string& settings) override
    {
        m_recording = m_on && !m_suspended;
        if (m_recording) m_target.Connected(start, port, settings);
    }
    void Disconnected(int64_t atUs) override
    {
        if (m_recording) m_target.Disconnected(atUs);
    }
    void BytesRead(int64_t atUs, const uint8_t* bytes, size_t count) override
    {
        if (m_recording) m_target.BytesRead(atUs, bytes, count);
    }
    void BytesWritten(int64_t atUs, const uint8_t* bytes, size_t count) override
    {
        if (m_recording) m_target.BytesWritten(atUs, bytes, count);
    }
    void Request(int64_t atUs, const std::string& kind, const std::string& value) override
    {
        if (m_recording) m_target.Request(atUs, kind, value);
    }
    void Event(int64_t atUs, EventKind kind, const std::string& detail) override
    {
        if (m_recording) m_target.Event(atUs, kind, detail);
    }
    void FrameAccepted(int64_t atUs, const std::string& what) override
    {
        if (m_recording) m_target.FrameAccepted(atUs, what);
    }
    void CycleCompleted(int64_t atUs, const LiveData& data, bool filtered) override
    {
        if (m_recording) m_target.CycleCompleted(atUs, data, filtered);
    }

private:
    Recorder& m_target;
    std::atomic<bool> m_on;
    std::atomic<bool> m_suspended{false};
    std::atomic<bool> m_recording{false};  // this connection's choice
};
