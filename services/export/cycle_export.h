#pragma once
// A session's completed cycles as rows of a table file (a CSV or an MSL),
// live or in a replay: a recording like the archive, fed the same stamps, so
// that a replay writes the file its live run wrote, byte for byte. Rows are
// formed on the caller's thread and written by the file's own.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "export/export_file.h"
#include "export/table_formats.h"
#include "view/recorder.h"

class CycleExport : public Recorder {
public:
    CycleExport(std::unique_ptr<ExportFile> file, std::unique_ptr<TableFormat> format, std::string programVersion);

    void Connected(const Start& start, const std::string& port, const std::string& settings) override;
    // Counts the frames that failed, for the next row.
    void Event(int64_t atUs, EventKind kind, const std::string& detail) override;
    void CycleCompleted(int64_t atUs, const LiveData& data, bool filtered) override;

    int64_t Rows() const { return m_rows; }
    const std::string& Path() const { return m_file->Path(); }

private:
    std::unique_ptr<ExportFile> m_file;
    std::unique_ptr<TableFormat> m_format;
    std::string m_programVersion;
    // Set at the first connection, before the receive thread starts: the
    // time column runs on from it across reconnections.
    TableStart m_start;
    int64_t m_startUs = 0;
    bool m_started = false;
    std::atomic<int64_t> m_failedFrames{0};
    std::atomic<int64_t> m_rows{0};
};
