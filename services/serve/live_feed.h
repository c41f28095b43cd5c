#pragma once
// What the live page shows, as the session goes: after each completed cycle
// (at most kPerSecond a second) the readings, the set trouble codes with
// their texts, the link's figures and the default cell table (filled by
// every cycle: the value's name and neutral, the axes' bounds, and by row
// then column each cell's mean, null when it took none, and its cycles), as
// one JSON message to every client, with what it comes from.
#include <cstdint>
#include <mutex>
#include <string>

#include "analysis/cell_setup.h"
#include "data/units.h"
#include "serve/feed_hub.h"
#include "view/recorder.h"

class LinkStatistics;
struct LinkFigures;

class LiveFeed : public Recorder {
public:
    static constexpr int kPerSecond = 4;

    LiveFeed(FeedHub& hub, const LinkStatistics& statistics, UnitSystem units);
    void CycleCompleted(int64_t atUs, const LiveData& data, bool filtered) override;
    // What the cycles come from ("live", "replay", "replay, paused"): in
    // every message, and told at once when it changes, since a paused
    // replay sends no cycle. From any thread.
    void SetSource(const std::string& source);

private:
    FeedHub& m_hub;
    const LinkStatistics& m_statistics;
    UnitSystem m_units;
    int64_t m_lastSentUs = -1;  // the receive thread's own
    CellParts m_cells;          // the receive thread's own
    std::mutex m_sourceLock;
    std::string m_source = "live";
};

// The message of one cycle (also for tests): readings by name with unit and
// decimals in the units, the codes, and the link.
std::string LiveMessage(int64_t atUs, const LiveData& data, bool filtered, const LinkFigures& link, UnitSystem units);
// The readings' names, in the order of every history point.
std::string HistoryHeader();
// One point of the charts' history: [seconds, each reading's value].
std::string HistoryPoint(int64_t atUs, const LiveData& data, bool filtered, UnitSystem units);
