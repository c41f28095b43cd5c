/*
 * Stands in front of another recorder and hands on what it is told, holding back only the
 * completed cycles outside its window. Connected sets the origin the window is measured from, so
 * it has to come before the first cycle.
 */
#pragma once
// An export of part of a session: the cycles completed in [from, to)
// seconds since the connection opened reach the export, and everything
// else the session tells, as it comes.
#include "view/recorder.h"

class CycleRange : public Recorder {
public:
    // The target is held by reference and must outlive this object. Infinity as the end stays
    // infinity in microseconds, so an open range needs no case of its own.
    CycleRange(Recorder& target, double fromSeconds, double toSeconds)
        : m_target(target), m_fromUs(fromSeconds * 1e6), m_toUs(toSeconds * 1e6)
    {
    }

    void Connected(const Start& start, const std::string& port, const std::string& settings) override
    {
        // Set at each connection, so after a reconnection the window is measured from the new
        // start.
        m_startUs = start.atUs;
        m_target.Connected(start, port, settings);
    }
    void Disconnected(int64_t atUs) override { m_target.Disconnected(atUs); }
    void BytesRead(int64_t atUs, const uint8_t* bytes, size_t count) override { m_target.BytesRead(atUs, bytes, count); }
    void BytesWritten(int64_t atUs, const uint8_t* bytes, size_t count) override
    {
        m_target.BytesWritten(atUs, bytes, count);
    }
    void Request(int64_t atUs, const std::string& kind, const std::string& value) override
    {
        m_target.Request(atUs, kind, value);
    }
    void Event(int64_t atUs, EventKind kind, const std::string& detail) override { m_target.Event(atUs, kind, detail); }
    void FrameAccepted(int64_t atUs, const std::string& what) override { m_target.FrameAccepted(atUs, what); }
    void CycleCompleted(int64_t atUs, const LiveData& data, bool filtered) override
    {
        const double sinceStartUs = static_cast<double>(atUs - m_startUs);
        // For 10 to 20 s the bounds are 10000000 and 20000000: a cycle exactly at 10 s passes, one
        // exactly at 20 s does not, so adjoining ranges share no cycle.
        if (sinceStartUs >= m_fromUs && sinceStartUs < m_toUs) m_target.CycleCompleted(atUs, data, filtered);
    }

private:
    Recorder& m_target;
    const double m_fromUs, m_toUs;
    int64_t m_startUs = 0;
};
