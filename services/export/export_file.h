#pragma once
// A file that text is appended to without waiting on the disk: Append only
// queues, a thread of its own writes what is queued and flushes it at least
// once a second. A write that fails (a full disk) or, live, a queue that
// overflows because the disk stalled is reported once and ends the writing;
// what came before stays in the file. In a replay nothing is live: Append
// waits for the disk instead, and no row is lost.
#include <cstddef>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <thread>

class ExportFile {
public:
    static constexpr size_t kQueueLimitBytes = 4 << 20;
    using ReportFailure = std::function<void(const std::string& line)>;

    // Creates or empties the file; null with the reason when it cannot.
    enum class Pace { kLive, kReplay };
    static std::unique_ptr<ExportFile> Create(const std::string& path, Pace pace, ReportFailure reportFailure,
                                              std::string* error);
    // Writes what is queued and closes the file; nothing is appended after.
    void Finish();
    ~ExportFile();
    ExportFile(const ExportFile&) = delete;
    ExportFile& operator=(const ExportFile&) = delete;

    void Append(std::string text);
    const std::string& Path() const { return m_path; }
    // The writing ended early: something was not written.
    bool Failed() const;

    struct Queue;  // shared by the callers and the writer

private:
    ExportFile(std::string path, std::FILE* file, Pace pace, ReportFailure reportFailure);
    static void WriteQueued(const std::shared_ptr<Queue>& queue, std::FILE* file);

    std::string m_path;
    std::shared_ptr<Queue> m_queue;
    std::thread m_writer;
};
