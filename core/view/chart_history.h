#pragma once
// What the strip charts draw: every reading of each completed cycle at its
// time, and the events that go on the time axis (codes set and cleared,
// markers, failed frames, time-outs, a device lost and back). Fed on the receive
// thread as another recording of the session, read on the window thread.
// For a chart of any length, a reading comes out as the lowest and highest
// value in each pixel column, so drawing costs the width, not the drive.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/event_kind.h"
#include "common/thread_safety.h"
#include "data/readings.h"
#include "view/recorder.h"

struct ChartEvent {
    enum class Kind { kDtc, kMarker, kFailedFrame, kTimeout, kDeviceLost, kDeviceBack };
    Kind kind;
    double seconds;  // since the first connection
    std::string text;
    bool addedLater = false;  // a marker put on a recording after it was made
    int64_t id = 0;           // a recording's marker: its place in the archive; 0 live
};

// The chart's kind of an event; false for a kind the charts do not mark.
bool ChartKindOf(EventKind kind, ChartEvent::Kind* chartKind);

// A recorded drive as the charts show it whole: each cycle's readings and
// the events, in seconds since the drive's start.
struct DriveReadings {
    std::vector<double> seconds;             // ascending
    std::vector<std::vector<float>> values;  // by reading (its place in Readings()), then cycle
    std::vector<ChartEvent> events;          // ascending
};

// A reading over a range of cycles.
struct RangeStatistics {
    size_t cycles = 0;
    float low = 0, high = 0;
    double mean = 0;
};

// The lowest and highest value in one pixel column; empty when no cycle fell in it.
struct ColumnExtremes {
    bool empty = true;
    float low = 0;
    float high = 0;
};

// Readings worked out from each cycle's recorded ones (and those of the
// cycles before it), which the history keeps after the recorded ones.
class CycleDeriver {
public:
    virtual ~CycleDeriver() = default;
    virtual const std::vector<std::string>& Names() const = 0;
    // A drive starts: the next cycle has none before it.
    virtual void Restart() = 0;
    // readings: the cycle's, by place in Readings(), in US units; out: one a name.
    virtual void Take(double seconds, const std::vector<double>& readings, float* out) = 0;
};

class ChartHistory : public Recorder {
public:
    void Connected(const Start& start, const std::string& port, const std::string& settings) override;
    void Event(int64_t atUs, EventKind kind, const std::string& detail) override;
    void CycleCompleted(int64_t atUs, const LiveData& data, bool filtered) override;

    // The readings worked out after the recorded ones, at places
    // Readings().size() on, over the cycles here and every one to come;
    // none: only the recorded ones.
    void SetDeriver(std::unique_ptr<CycleDeriver> deriver);
    // The recorded readings and then the derived ones.
    size_t ReadingCount() const;
    // How the place is shown: a recorded reading, or a derived one by its
    // name (no unit, two decimals), whose texts last till SetDeriver.
    Reading ReadingAt(size_t place) const;

    // Seconds since the first connection at the session clock's nowUs;
    // 0 before it.
    double SecondsAt(int64_t nowUs) const;
    // The time of the last cycle; -1 when there is none.
    double LastCycleSeconds() const;
    // The reading (its place in Readings()) over [from, to) in columns.
    std::vector<ColumnExtremes> Extremes(size_t reading, double from, double to, int columns) const;
    // The reading's value in the last cycle at or before the time; false when none.
    bool ValueAt(size_t reading, double seconds, double* value) const;
    std::vector<ChartEvent> Events(double from, double to) const;
    // The reading over the cycles in [from, to); no cycles when none fell there.
    RangeStatistics Statistics(size_t reading, double from, double to) const;
    // The cycles in [from, to).
    size_t CyclesIn(double from, double to) const;
    // Every cycle from the one at place `first` on, in order: its time and
    // its recorded readings (places in Readings()), for tables built over the drive.
    // Returns the place after the last, where the next call starts.
    // The places start again when Drive() changes.
    size_t ForEachCycle(size_t first,
                        const std::function<void(double seconds, const std::vector<double>& readings)>& take) const;
    // Forgets the drive: a replay starts on a time line of its own.
    void Clear();
    // Shows a recorded drive whole, before its replay has played any of it:
    // the replay's connection sets where its time starts, and its cycles and
    // events, already here, are not taken twice. Until Clear().
    void ShowDrive(DriveReadings drive);
    // A marker put on the drive shown, in its place among the events.
    void AddMarkerLater(double seconds, const std::string& note, int64_t id = 0);
    // A marker of the drive shown with its note changed, or gone (none).
    void ChangeMarker(int64_t id, bool addedLater, const std::optional<std::string>& note);
    bool ShowsDrive() const;
    // Counts the drives shown: another replay or recording, or the live one again.
    uint64_t Drive() const;

private:
    void DeriveAll() REQUIRES(m_lock);
    void DeriveCycle(size_t cycle) REQUIRES(m_lock);

    mutable Mutex m_lock;
    std::unique_ptr<CycleDeriver> m_deriver GUARDED_BY(m_lock);
    std::vector<double> m_row GUARDED_BY(m_lock);     // a cycle's recorded readings, for the deriver
    std::vector<float> m_derived GUARDED_BY(m_lock);  // and what it worked out
    bool m_started GUARDED_BY(m_lock) = false;
    bool m_showsDrive GUARDED_BY(m_lock) = false;
    uint64_t m_drive GUARDED_BY(m_lock) = 0;
    int64_t m_startUs GUARDED_BY(m_lock) = 0;
    std::vector<double> m_times GUARDED_BY(m_lock);               // ascending
    std::vector<std::vector<float>> m_values GUARDED_BY(m_lock);  // by reading (recorded, derived), then cycle
    std::vector<ChartEvent> m_events GUARDED_BY(m_lock);          // ascending
};
