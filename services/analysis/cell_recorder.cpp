#include "analysis/cell_recorder.h"

CellRecorder::CellRecorder(CellParts parts) : m_parts(std::move(parts)) {}

void CellRecorder::KeepOnly(double from, double to)
{
    m_from = from;
    m_to = to;
}

// Time starts at the first connection, as the exports' and the charts' does.
void CellRecorder::Connected(const Start& start, const std::string&, const std::string&)
{
    MutexLock lock(m_lock);
    if (!m_startUs) m_startUs = start.atUs;
}

void CellRecorder::CycleCompleted(int64_t atUs, const LiveData& data, bool filtered)
{
    MutexLock lock(m_lock);
    if (!m_startUs) m_startUs = atUs;
    const double seconds = static_cast<double>(atUs - *m_startUs) / 1e6;
    m_parts.values.Take(seconds, data.blocks, filtered);
    if (seconds < m_from || seconds >= m_to) return;
    if (CountCycle(m_parts)) {
        ++m_kept;
        return;
    }
    ++m_leftOut;
    if (const std::optional<size_t> gate = GateLeavingOut(m_parts.gates, m_parts.values)) {
        m_leftOutByGate.resize(m_parts.gates.size());
        ++m_leftOutByGate[*gate];
    }
}

std::string CellRecorder::LeftOutByGate() const
{
    MutexLock lock(m_lock);
    return ::LeftOutByGate(m_parts.gates, m_leftOutByGate);
}

CellTable CellRecorder::Table() const
{
    MutexLock lock(m_lock);
    return m_parts.table;
}

std::optional<CellTable> CellRecorder::Corrections() const
{
    MutexLock lock(m_lock);
    return m_parts.corrections;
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
