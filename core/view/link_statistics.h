#pragma once
// How well the link is doing, from what the session tells its recordings:
// cycles a second beside what the line allows, frames by kind, failed
// checks by reason, time-outs, the spells without a good frame and the
// longest, reconnects, bytes each way. Fed on the session's threads, read
// from any; live and in a replay alike, on the session's own clock.
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "common/thread_safety.h"
#include "view/recorder.h"

struct LinkFigures {
    double connectedSeconds = 0;
    double cyclesPerSecond = 0;  // over the last 10 s
    double limitPerSecond = 0;   // what the line allows
    int64_t cycles = 0;
    int64_t failedLastMinute = 0;
    double lastGoodFrameAgeSeconds = -1;  // none yet
    std::map<std::string, int64_t> framesByKind;
    std::map<std::string, int64_t> failedChecksByReason;
    int64_t receiveTimeouts = 0;
    int64_t stalledCycles = 0;
    int64_t recoveries = 0;  // good frames again after failed ones
    double longestOutageSeconds = 0;
    int64_t devicesLost = 0;
    int64_t reconnects = 0;
    uint64_t bytesIn = 0;
    uint64_t bytesOut = 0;
};

class LinkStatistics : public Recorder {
public:
    static constexpr int64_t kRateWindowUs = 10'000'000;
    static constexpr int64_t kFailureWindowUs = 60'000'000;
    // No good frame for this long is a warning.
    static constexpr double kStaleAfterSeconds = 2;

    void Connected(const Start& start, const std::string& port, const std::string& settings) override;
    void BytesRead(int64_t atUs, const uint8_t* bytes, size_t count) override;
    void BytesWritten(int64_t atUs, const uint8_t* bytes, size_t count) override;
    void Event(int64_t atUs, EventKind kind, const std::string& detail) override;
    void FrameAccepted(int64_t atUs, const std::string& what) override;
    void CycleCompleted(int64_t atUs, const LiveData&, bool) override;

    // Forgets everything: a replay starts on a clock of its own.
    void Reset();
    // The figures at nowUs on the session's clock.
    LinkFigures Figures(int64_t nowUs) const;

private:
    void Prune(int64_t nowUs) REQUIRES(m_lock);

    mutable Mutex m_lock;
    int64_t m_firstConnectUs GUARDED_BY(m_lock) = 0;
    int64_t m_connects GUARDED_BY(m_lock) = 0;
    int64_t m_devicesBack GUARDED_BY(m_lock) = 0;           // opened again by the session itself
    std::deque<int64_t> m_cycleTimes GUARDED_BY(m_lock);    // the last 10 s
    std::deque<int64_t> m_failureTimes GUARDED_BY(m_lock);  // the last minute
    int64_t m_lastGoodUs GUARDED_BY(m_lock) = -1;
    bool m_failedSinceGood GUARDED_BY(m_lock) = false;
    LinkFigures m_totals GUARDED_BY(m_lock);
};

// The figures as lines for a person: the statistics window, kestrane-log.
std::string LinkSummary(const LinkFigures& figures);
// The figures as rows of a table for a person: a readable name, its value.
std::vector<std::pair<std::string, std::string>> LinkTableRows(const LinkFigures& figures);
// "rvcd result0" as a person reads it: "message 0 replies".
std::string FrameKindName(const std::string& kind);
// One line for a status bar: "2.2 cycles/s (98 %)  failed 0/min  last good 0.1 s".
std::string LinkStatusLine(const LinkFigures& figures);
