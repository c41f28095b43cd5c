#include "cli/console_output.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <utility>

#include "common/bounded_queue.h"
#include "common/text_format.h"

namespace {

constexpr auto kGraceAtExit = std::chrono::seconds(1);
// How long the writer waits for a line before it looks again.
constexpr auto kIdleWait = std::chrono::hours(1);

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

// One descriptor's queue and the thread that writes it out. The writer
// holds its own share of both, so that one stuck in a write can be left
// behind to end with the process.
class ConsoleOutput::Stream {
public:
    Stream(int fd, Pace pace) : m_shared(std::make_shared<Shared>(pace)), m_pace(pace)
    {
        m_writer = std::thread([shared = m_shared, fd] { WriteQueuedLines(*shared, fd); });
    }
    ~Stream()
    {
        m_shared->queue.Close();  // what is queued is still written
        if (Drain(m_pace == Pace::kHoldBack ? kIdleWait : kGraceAtExit)) {
            m_writer.join();
        } else {
            m_writer.detach();
        }
    }

    void Push(const std::string& line)
    {
        if (!m_shared->queue.Push(EscapeForTerminal(line) + "\n")) return;
        std::lock_guard lock(m_shared->lock);
        ++m_shared->accepted;
    }

    // Until every line taken is written, or the stream has gone, or the limit.
    bool Drain(std::chrono::milliseconds limit)
    {
        std::unique_lock lock(m_shared->lock);
        return m_shared->progress.wait_for(lock, limit,
                                           [this] { return m_shared->gone || m_shared->written >= m_shared->accepted; });
    }

    uint64_t Dropped() const { return m_shared->queue.DroppedCount(); }

private:
    struct Shared {
        explicit Shared(Pace pace) : queue(kQueueLimit, pace == Pace::kLive ? Overflow::kDropNewest : Overflow::kWait)
        {
        }
        BoundedQueue<std::string> queue;
        std::mutex lock;
        std::condition_variable progress;
        uint64_t accepted = 0, written = 0;
        bool gone = false;  // the stream takes nothing more (a closed pipe, a full disk)
    };

    static void WriteQueuedLines(Shared& shared, int fd)
    {
        for (;;) {
            std::optional<std::string> line = shared.queue.TakeOne(std::chrono::steady_clock::now() + kIdleWait);
            if (!line && shared.queue.Closed()) return;
            if (!line) continue;
            std::string text = std::move(*line);
            if (const uint64_t dropped = shared.queue.TakeDroppedSinceLastCall(); dropped > 0) {
                text = Format("(%llu lines not shown: the output did not take them in time)\n",
                              static_cast<unsigned long long>(dropped)) +
                       text;
            }
            const bool written = WriteAll(fd, text);
            if (!written) shared.queue.Discard();
            {
                std::lock_guard lock(shared.lock);
                ++shared.written;
                shared.gone = shared.gone || !written;
            }
            shared.progress.notify_all();
        }
    }

    std::shared_ptr<Shared> m_shared;
    Pace m_pace;
    std::thread m_writer;
};

ConsoleOutput::ConsoleOutput(Pace pace, int outFd, int errorFd)
    : m_out(std::make_unique<Stream>(outFd, pace)), m_error(std::make_unique<Stream>(errorFd, pace))
{
}

ConsoleOutput::~ConsoleOutput() = default;

void ConsoleOutput::WriteLine(const std::string& line) { m_out->Push(line); }
void ConsoleOutput::WriteError(const std::string& line) { m_error->Push(line); }

bool ConsoleOutput::Drain(std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    const bool out = m_out->Drain(limit);
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return m_error->Drain(std::max(left, std::chrono::milliseconds(0))) && out;
}

uint64_t ConsoleOutput::Dropped() const { return m_out->Dropped() + m_error->Dropped(); }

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
