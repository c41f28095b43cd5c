#pragma once
// A cell table filled as cycles complete, live or in a replay: each
// cycle's values (with the derived readings), kept when the filter holds
// and, when a range is given, the cycle's time falls in it. Fed on the
// receive thread; read out on any other.
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "analysis/cell_setup.h"
#include "common/thread_safety.h"
#include "view/recorder.h"

class CellRecorder : public Recorder {
public:
    explicit CellRecorder(CellParts parts);

    // Counts only the cycles from `from` to before `to`, in seconds from the session's start.
    void KeepOnly(double from, double to);

    void Connected(const Start& start, const std::string& port, const std::string& settings) override;
    void CycleCompleted(int64_t atUs, const LiveData& data, bool filtered) override;

    // The table so far (and its corrections), its cycles counted, and those the filter left out.
    CellTable Table() const;
    std::optional<CellTable> Corrections() const;
    size_t CyclesKept() const;
    size_t CyclesLeftOut() const;
    // Which of the filter's gates left them out: "120 by [Closed loop], ...".
    std::string LeftOutByGate() const;
    const CycleValues& Values() const { return m_parts.values; }  // its names; read only off the receive thread's way

private:
    mutable Mutex m_lock;
    CellParts m_parts;  // changed and its tables read under m_lock; its names never change
    std::optional<int64_t> m_startUs GUARDED_BY(m_lock);
    double m_from = 0, m_to = std::numeric_limits<double>::infinity();
    size_t m_kept GUARDED_BY(m_lock) = 0;
    size_t m_leftOut GUARDED_BY(m_lock) = 0;
    std::vector<size_t> m_leftOutByGate GUARDED_BY(m_lock);
};
