#include "cli/console_output.h"

#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <utility>

#include "common/text_format.h"

namespace {

constexpr auto kGraceAtExit = std::chrono::seconds(1);

// False when the stream takes nothing more (a closed pipe, a full disk).
bool WriteAll(int fd, const std::string& text)
{
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

struct ConsoleOutput::Queue {
    std::mutex lock;
    std::condition_variable changed;
    std::deque<std::pair<int, std::string>> lines;
    bool stopping = false;
    bool writing = false;
    bool gone[3] = {};  // by descriptor: standard output, standard error
    uint64_t dropped = 0;
    uint64_t droppedUnreported = 0;
};

ConsoleOutput::ConsoleOutput() : m_queue(std::make_shared<Queue>())
{
    m_writer = std::thread([queue = m_queue] { WriteQueuedLines(queue); });
}

ConsoleOutput::~ConsoleOutput()
{
    {
        std::lock_guard lock(m_queue->lock);
        m_queue->stopping = true;
    }
    m_queue->changed.notify_all();
    if (Drain(kGraceAtExit)) {
        m_writer.join();
    } else {
        m_writer.detach();  // it holds its own share of the queue
    }
}

void ConsoleOutput::WriteLine(const std::string& line) { Push(STDOUT_FILENO, line); }
void ConsoleOutput::WriteError(const std::string& line) { Push(STDERR_FILENO, line); }

void ConsoleOutput::Push(int fd, const std::string& line)
{
    std::string text = EscapeForTerminal(line) + "\n";
    {
        std::lock_guard lock(m_queue->lock);
        if (m_queue->gone[fd]) return;
        if (m_queue->lines.size() >= kQueueLimit) {
            ++m_queue->dropped;
            ++m_queue->droppedUnreported;
            return;
        }
        m_queue->lines.emplace_back(fd, std::move(text));
    }
    m_queue->changed.notify_all();
}

bool ConsoleOutput::Drain(std::chrono::milliseconds limit)
{
    std::unique_lock lock(m_queue->lock);
    return m_queue->changed.wait_for(lock, limit, [&] { return m_queue->lines.empty() && !m_queue->writing; });
}

uint64_t ConsoleOutput::Dropped() const
{
    std::lock_guard lock(m_queue->lock);
    return m_queue->dropped;
}

void ConsoleOutput::WriteQueuedLines(const std::shared_ptr<Queue>& queue)
{
    std::unique_lock lock(queue->lock);
    while (true) {
        queue->changed.wait(lock, [&] { return queue->stopping || !queue->lines.empty(); });
        if (queue->lines.empty()) return;
        auto [fd, text] = std::move(queue->lines.front());
        queue->lines.pop_front();
        if (queue->droppedUnreported > 0) {
            text = Format("(%llu lines not shown: the output did not take them in time)\n",
                          static_cast<unsigned long long>(queue->droppedUnreported)) +
                   text;
            queue->droppedUnreported = 0;
        }
        queue->writing = true;
        lock.unlock();
        const bool written = WriteAll(fd, text);
        lock.lock();
        queue->writing = false;
        if (!written) queue->gone[fd] = true;
        if (!written) std::erase_if(queue->lines, [fd = fd](const auto& queued) { return queued.first == fd; });
        queue->changed.notify_all();
    }
}

std::string EscapeForTerminal(const std::string& text)
{
    std::string escaped;
    escaped.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7F) {
            escaped += c;
        } else {
            escaped += Format("\\x%02X", byte);
        }
    }
    return escaped;
}
