#include "export/cycle_export.h"

#include <cmath>

#include "data/dtc_monitor.h"

CycleExport::CycleExport(std::unique_ptr<ExportFile> file, std::unique_ptr<TableFormat> format,
                         std::string programVersion, Derive derive)
    : m_file(std::move(file)),
      m_format(std::move(format)),
      m_programVersion(std::move(programVersion)),
      m_derive(std::move(derive))
{
}

void CycleExport::KeepOnly(double fromSeconds, double toSeconds)
{
    // To the millisecond, as the time column shows them.
    m_keptFromMs = std::llround(fromSeconds * 1000);
    // llround has no defined result for infinity, so an open end becomes the largest time instead.
    m_keptToMs = std::isinf(toSeconds) ? INT64_MAX : std::llround(toSeconds * 1000);
}

void CycleExport::Connected(const Start& start, const std::string& port, const std::string&)
{
    if (m_started) return;
    m_started = true;
    m_startUs = start.atUs;
    m_start = TableStart{m_programVersion, port, start.epochMs, start.utcOffsetMinutes};
    m_file->Append(m_format->Head(m_start));
}

void CycleExport::Event(int64_t, EventKind kind, const std::string& detail)
{
    if (IsFailedFrame(kind)) ++m_failedFrames;
    if (kind != EventKind::kMarker) return;
    MutexLock lock(m_markersLock);
    // Two put within one cycle share its row.
    m_markers.push_back(detail);
}

void CycleExport::CycleCompleted(int64_t atUs, const LiveData& data, bool filtered)
{
    TableRow row;
    row.sinceStartMs = (atUs - m_startUs) / 1000;
    row.blocks = &data.blocks;
    row.filtered = filtered;
    row.troubleCodes = SetTroubleCodes(data.blocks);
    row.failedFrames = m_failedFrames.exchange(0);
    {
        MutexLock lock(m_markersLock);
        row.markers.swap(m_markers);
    }
    // Every cycle, kept or not, for a formula's cycle before.
    if (m_derive) row.derived = m_derive(static_cast<double>(atUs - m_startUs) / 1e6, data, filtered);
    if (row.sinceStartMs < m_keptFromMs || row.sinceStartMs >= m_keptToMs) return;
    m_file->Append(m_format->Row(m_start, row));
    ++m_rows;
}
