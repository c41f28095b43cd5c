#include "export/cycle_export.h"

#include "data/dtc_monitor.h"

CycleExport::CycleExport(std::unique_ptr<ExportFile> file, std::unique_ptr<TableFormat> format,
                         std::string programVersion)
    : m_file(std::move(file)), m_format(std::move(format)), m_programVersion(std::move(programVersion))
{
}

void CycleExport::Connected(const Start& start, const std::string& port, const std::string&)
{
    if (m_started) return;
    m_started = true;
    m_startUs = start.atUs;
    m_start = TableStart{m_programVersion, port, start.epochMs, start.utcOffsetMinutes};
    m_file->Append(m_format->Head(m_start));
}

void CycleExport::Event(int64_t, EventKind kind, const std::string&)
{
    if (IsFailedFrame(kind)) ++m_failedFrames;
}

void CycleExport::CycleCompleted(int64_t atUs, const LiveData& data, bool filtered)
{
    TableRow row;
    row.sinceStartMs = (atUs - m_startUs) / 1000;
    row.blocks = &data.blocks;
    row.filtered = filtered;
    row.troubleCodes = SetTroubleCodes(data.blocks);
    row.failedFrames = m_failedFrames.exchange(0);
    m_file->Append(m_format->Row(m_start, row));
    ++m_rows;
}
