/*
 * Passes each completed cycle through the filter into a cell table, under one lock that the
 * readers take too.
 */
#include "analysis/cell_recorder.h"

#include "analysis/cell_setup.h"

CellRecorder::CellRecorder(CycleValues values, CellTable table, std::optional<Expression> filter)
    : m_values(std::move(values)), m_table(std::move(table)), m_filter(std::move(filter))
{
}

void CellRecorder::CycleCompleted(int64_t, const LiveData& data, bool filtered)
{
    MutexLock lock(m_lock);
    // Comes before the filter, which is evaluated on these values.
    m_values.Take(data.blocks, filtered);
    if (!KeepsCycle(m_filter, m_values)) {
        ++m_leftOut;
        return;
    }
    ++m_kept;
    m_table.Add(m_values.Now());
}

CellTable CellRecorder::Table() const
{
    MutexLock lock(m_lock);
    // Returned as a copy, so the caller can read it while cycles go on arriving.
    return m_table;
}

size_t CellRecorder::CyclesKept() const
{
    MutexLock lock(m_lock);
    return m_kept;
}

size_t CellRecorder::CyclesLeftOut() const
{
    MutexLock lock(m_lock);
    return m_leftOut;
}
