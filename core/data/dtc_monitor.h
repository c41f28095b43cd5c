#pragma once
// CDtcMonitor watches the trouble-code bits in the data blocks and writes a
// time-stamped line for each change to the "DTC Code: " pane and the run log.
// m_lock is always taken before any pane's lock.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "common/thread_safety.h"
#include "data/data_blocks.h"

class Clock;
class LogChannel;

// The numbers of the codes whose bits are set in the blocks, logged or new,
// ascending and each once. The open and short faults have no number.
std::vector<int> SetTroubleCodes(const DataBlocks& blocks);
// The same codes with their texts ("86 LOW RATIO"), in the same order.
std::vector<std::string> SetTroubleCodeTexts(const DataBlocks& blocks);

class CDtcMonitor {
public:
    static constexpr int kWatchedBytes = 21;

    using ChangeObserver = std::function<void(const std::string& line)>;
    // Each change goes to the DTC pane, then to the run log, then to the observer.
    CDtcMonitor(Clock& clock, LogChannel& runLog, ChangeObserver observer = {});
    virtual ~CDtcMonitor() = default;

    // One pass over the watched bytes of the given blocks, reporting every change.
    void Update(const DataBlocks& blocks);
    // History back to 0; the DTC pane is emptied unless fromConstruction is 1.
    void Reset(int fromConstruction);

    void LogLoggedDtc(const char* code);
    void LogNewDtc(const char* code);
    void LogOpenShortDtc(int kind, const char* code);

private:
    void Report(const char* label, const char* code);

    Mutex m_lock;
    std::array<int32_t, kWatchedBytes> m_history GUARDED_BY(m_lock){};  // in pass order
    Clock& m_clock;
    LogChannel& m_runLog;
    ChangeObserver m_observer;
};
