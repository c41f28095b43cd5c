#pragma once
// A session's completed cycles as rows of a table file (a CSV or an MSL),
// live or in a replay: a recording like the archive, fed the same stamps, so
// that a replay writes the file its live run wrote, byte for byte. Rows are
// formed on the caller's thread and written by the file's own.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "export/export_file.h"
#include "common/thread_safety.h"
#include "export/table_formats.h"
#include "view/recorder.h"

class CycleExport : public Recorder {
public:
    // Each cycle's derived readings (seconds since the first connection), for the format's columns of them.
    using Derive = std::function<std::vector<double>(double seconds, const LiveData& data, bool filtered)>;

    CycleExport(std::unique_ptr<ExportFile> file, std::unique_ptr<TableFormat> format, std::string programVersion,
                Derive derive = {});

    void Connected(const Start& start, const std::string& port, const std::string& settings) override;
    // Counts the frames that failed, and keeps a marker's note, for the next row.
    void Event(int64_t atUs, EventKind kind, const std::string& detail) override;
    void CycleCompleted(int64_t atUs, const LiveData& data, bool filtered) override;

    // Rows only for the cycles of [from, to) seconds since the first
    // connection; the others still end their row's counts. Before it starts.
    void KeepOnly(double fromSeconds, double toSeconds);

    int64_t Rows() const { return m_rows; }
    // Writes out the rows queued and closes the file; no row comes after.
    void Finish() { m_file->Finish(); }
    // Rows were lost: the disk fell behind a live run, or a write failed.
    bool Failed() const { return m_file->Failed(); }
    const std::string& Path() const { return m_file->Path(); }

private:
    std::unique_ptr<ExportFile> m_file;
    std::unique_ptr<TableFormat> m_format;
    std::string m_programVersion;
    Derive m_derive;
    // Set at the first connection, before the receive thread starts: the
    // time column runs on from it across reconnections.
    TableStart m_start;
    int64_t m_startUs = 0;
    bool m_started = false;
    int64_t m_keptFromMs = 0;
    int64_t m_keptToMs = INT64_MAX;
    std::atomic<int64_t> m_failedFrames{0};
    // A marker comes from the window thread, a row from the receive thread.
    Mutex m_markersLock;
    std::vector<std::string> m_markers GUARDED_BY(m_markersLock);
    std::atomic<int64_t> m_rows{0};
};
