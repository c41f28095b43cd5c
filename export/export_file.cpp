#include "export/export_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>

namespace {
constexpr auto kFlushEvery = std::chrono::seconds(1);
}  // namespace

struct ExportFile::Queue {
    std::mutex lock;
    std::condition_variable changed;
    std::string text;  // what is waiting to be written
    bool stop = false;
    bool failed = false;
    std::string path;
    ReportFailure reportFailure;

    // Ends the writing; the line for the caller to report once the lock is
    // released.
    std::string Fail(const std::string& why)
    {
        failed = true;
        text.clear();
        return "<export error: " + path + ": " + why + ", export stopped>";
    }
    void Report(const std::string& line) const
    {
        if (reportFailure) reportFailure(line);
    }
};

std::unique_ptr<ExportFile> ExportFile::Create(const std::string& path, ReportFailure reportFailure, std::string* error)
{
    // Not blocking on the open: a FIFO nobody reads refuses at once instead
    // of holding the run before it connects.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NONBLOCK, 0666);
    if (fd < 0) {
        *error = errno == ENXIO ? "a FIFO with no reader" : std::strerror(errno);
        return nullptr;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    std::FILE* file = ::fdopen(fd, "wb");
    if (file == nullptr) {
        *error = std::strerror(errno);
        ::close(fd);
        return nullptr;
    }
    return std::unique_ptr<ExportFile>(new ExportFile(path, file, std::move(reportFailure)));
}

ExportFile::ExportFile(std::string path, std::FILE* file, ReportFailure reportFailure)
    : m_path(std::move(path)), m_queue(std::make_shared<Queue>())
{
    m_queue->path = m_path;
    m_queue->reportFailure = std::move(reportFailure);
    m_writer = std::thread([queue = m_queue, file] { WriteQueued(queue, file); });
}

ExportFile::~ExportFile()
{
    {
        std::lock_guard lock(m_queue->lock);
        m_queue->stop = true;
    }
    m_queue->changed.notify_all();
    m_writer.join();
}

void ExportFile::Append(std::string text)
{
    std::string report;
    {
        std::lock_guard lock(m_queue->lock);
        if (m_queue->failed) return;
        if (m_queue->text.size() + text.size() <= kQueueLimitBytes) {
            m_queue->text += text;
            return;
        }
        report = m_queue->Fail("the disk fell behind");
    }
    m_queue->Report(report);
}

// Takes what is queued once a second (or at the stop), writes it with the
// lock released, and closes the file at the end.
void ExportFile::WriteQueued(const std::shared_ptr<Queue>& queue, std::FILE* file)
{
    std::unique_lock lock(queue->lock);
    for (bool stopping = false; !stopping;) {
        queue->changed.wait_for(lock, kFlushEvery, [&] { return queue->stop; });
        stopping = queue->stop;
        std::string text;
        text.swap(queue->text);
        if (queue->failed) continue;
        lock.unlock();
        const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size() && std::fflush(file) == 0;
        const int why = errno;
        lock.lock();
        if (!written) {
            const std::string report = queue->Fail(std::strerror(why));
            lock.unlock();
            queue->Report(report);
            lock.lock();
        }
    }
    const bool failed = queue->failed;
    lock.unlock();
    if (std::fclose(file) != 0 && !failed)
        queue->Report("<export error: " + queue->path + ": " + std::strerror(errno) + ">");
}
