#include "export/export_file.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "common/bounded_queue.h"
#include "platform/output_stream.h"

namespace {
constexpr auto kFlushEvery = std::chrono::seconds(1);
}  // namespace

// What the callers and the writer share; the writer may outlive nothing of it.
struct ExportFile::Queue {
    explicit Queue(Overflow overflow) : texts(kQueueLimitBytes, overflow, [](const std::string& text) { return text.size(); })
    {
    }

    BoundedQueue<std::string> texts;
    std::atomic<bool> failed{false};  // said once: the export stopped
    std::string path;
    ReportFailure reportFailure;

    // Ends the writing, said once.
    void Fail(const std::string& why)
    {
        texts.Discard();
        if (failed.exchange(true)) return;
        if (reportFailure) reportFailure("<export error: " + path + ": " + why + ", export stopped>");
    }
};

std::unique_ptr<ExportFile> ExportFile::Create(const std::string& path, Pace pace, ReportFailure reportFailure,
                                               std::string* error)
{
    std::FILE* file = OpenOutputStream(path, error);
    if (file == nullptr) return nullptr;
    return std::unique_ptr<ExportFile>(new ExportFile(path, file, pace, std::move(reportFailure)));
}

ExportFile::ExportFile(std::string path, std::FILE* file, Pace pace, ReportFailure reportFailure)
    : m_path(std::move(path)), m_queue(std::make_shared<Queue>(pace == Pace::kReplay ? Overflow::kWait : Overflow::kClose))
{
    m_queue->path = m_path;
    m_queue->reportFailure = std::move(reportFailure);
    m_writer = std::thread([queue = m_queue, file] { WriteQueued(queue, file); });
}

void ExportFile::Finish()
{
    m_queue->texts.Close();  // what is queued is still written
    if (m_writer.joinable()) m_writer.join();
}

ExportFile::~ExportFile() { Finish(); }

// Live, a full queue closes itself: the disk has fallen behind. A closed
// queue after a failed write takes nothing more, said already.
void ExportFile::Append(std::string text)
{
    if (!m_queue->texts.Push(std::move(text))) m_queue->Fail("the disk fell behind");
}

bool ExportFile::Failed() const { return m_queue->failed; }

// Takes what is queued once a second (and at the close), writes it, and
// closes the file at the end.
void ExportFile::WriteQueued(const std::shared_ptr<Queue>& queue, std::FILE* file)
{
    using Clock = BoundedQueue<std::string>::Clock;
    for (bool closing = false; !closing;) {
        closing = queue->texts.WaitForClose(Clock::now() + kFlushEvery);
        std::string text;
        for (std::string& piece : queue->texts.TakeAll(Clock::now())) text += piece;
        if (text.empty() || queue->failed) continue;
        if (std::fwrite(text.data(), 1, text.size(), file) != text.size() || std::fflush(file) != 0) {
            queue->Fail(std::strerror(errno));
        }
    }
    if (std::fclose(file) != 0 && !queue->failed.exchange(true) && queue->reportFailure)
        queue->reportFailure("<export error: " + queue->path + ": " + std::strerror(errno) + ">");
}
