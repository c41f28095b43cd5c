#pragma once
// A cell table filled as cycles complete, live or in a replay: each
// cycle's values (with the derived readings), kept when the filter holds.
// Fed on the receive thread; read out on any other.
#include <memory>
#include <optional>
#include <string>

#include "analysis/cell_table.h"
#include "analysis/cycle_values.h"
#include "common/thread_safety.h"
#include "view/recorder.h"

class CellRecorder : public Recorder {
public:
    // filter: none keeps every cycle; a cycle is kept where it is not 0.
    CellRecorder(CycleValues values, CellTable table, std::optional<Expression> filter);

    void CycleCompleted(int64_t atUs, const LiveData& data, bool filtered) override;

    // The table so far, its cycles counted, and those the filter left out.
    CellTable Table() const;
    size_t CyclesKept() const;
    size_t CyclesLeftOut() const;
    const CycleValues& Values() const { return m_values; }  // its names; read only off the receive thread's way

private:
    mutable Mutex m_lock;
    CycleValues m_values;
    CellTable m_table GUARDED_BY(m_lock);
    std::optional<Expression> m_filter;
    size_t m_kept GUARDED_BY(m_lock) = 0;
    size_t m_leftOut GUARDED_BY(m_lock) = 0;
};
