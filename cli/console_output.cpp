/*
 * Gives each output descriptor its own Stream: Push escapes a line and appends it to a bounded
 * queue, and a writer thread takes lines off and writes them with the lock released. One condition
 * variable per queue serves both directions, waking the writer for new lines and Drain for an
 * emptied queue. ConsoleOutput passes lines to its two streams, so one blocked descriptor does not
 * hold up the other's writer.
 */
#include "cli/console_output.h"

#include <unistd.h>

#include <algorithm>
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
        // A signal that interrupts the write is no failure, so the call is repeated; a short write
        // just moves done on.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

// One descriptor's queue and the thread that writes it out.
class ConsoleOutput::Stream {
public:
    explicit Stream(int fd) : m_queue(std::make_shared<Queue>())
    {
        m_writer = std::thread([queue = m_queue, fd] { WriteQueuedLines(queue, fd); });
    }
    // The writer holds its own share of the queue: one stuck in a write is
    // left behind to end with the process.
    ~Stream()
    {
        {
            std::lock_guard lock(m_queue->lock);
            m_queue->stopping = true;
        }
        m_queue->changed.notify_all();
        // After a successful drain the writer has nothing left and sees stopping, so the join
        // returns soon; joining one stuck in a write would block the exit.
        if (Drain(kGraceAtExit)) {
            m_writer.join();
        } else {
            m_writer.detach();
        }
    }

    void Push(const std::string& line)
    {
        // The line end is added after escaping, so a newline inside the text becomes \x0A and one
        // call stays one line.
        std::string text = EscapeForTerminal(line) + "\n";
        {
            std::lock_guard lock(m_queue->lock);
            if (m_queue->gone) return;
            if (m_queue->lines.size() >= kQueueLimit) {
                ++m_queue->dropped;
                ++m_queue->droppedUnreported;
                return;
            }
            m_queue->lines.push_back(std::move(text));
        }
        m_queue->changed.notify_all();
    }

    bool Drain(std::chrono::milliseconds limit)
    {
        std::unique_lock lock(m_queue->lock);
        // The writing flag is tested too, because the line being written has already left the
        // queue.
        return m_queue->changed.wait_for(lock, limit, [&] { return m_queue->lines.empty() && !m_queue->writing; });
    }

    uint64_t Dropped() const
    {
        std::lock_guard lock(m_queue->lock);
        return m_queue->dropped;
    }

private:
    struct Queue {
        std::mutex lock;
        std::condition_variable changed;
        std::deque<std::string> lines;
        bool stopping = false;
        bool writing = false;
        bool gone = false;
        uint64_t dropped = 0;
        uint64_t droppedUnreported = 0;
    };

    static void WriteQueuedLines(const std::shared_ptr<Queue>& queue, int fd)
    {
        std::unique_lock lock(queue->lock);
        while (true) {
            queue->changed.wait(lock, [&] { return queue->stopping || !queue->lines.empty(); });
            if (queue->lines.empty()) return;
            std::string text = std::move(queue->lines.front());
            queue->lines.pop_front();
            // The notice goes in front of the next line taken. Only the unreported count is reset;
            // dropped keeps the total.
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
            if (!written) {
                // From now on Push discards lines without counting them, and the cleared queue
                // lets Drain succeed.
                queue->gone = true;
                queue->lines.clear();
            }
            queue->changed.notify_all();
        }
    }

    std::shared_ptr<Queue> m_queue;
    std::thread m_writer;
};

ConsoleOutput::ConsoleOutput(int outFd, int errorFd)
    : m_out(std::make_unique<Stream>(outFd)), m_error(std::make_unique<Stream>(errorFd))
{
}

ConsoleOutput::~ConsoleOutput() = default;

void ConsoleOutput::WriteLine(const std::string& line) { m_out->Push(line); }
void ConsoleOutput::WriteError(const std::string& line) { m_error->Push(line); }

bool ConsoleOutput::Drain(std::chrono::milliseconds limit)
{
    // One limit covers both streams: with 500 ms and 300 spent on the first, the second gets 200.
    // It is drained even when the first timed out.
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
        // Where plain char is signed, bytes from 0x80 up are negative; the cast makes them print
        // as two hex digits.
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7F) {
            escaped += c;
        } else {
            escaped += Format("\\x%02X", byte);
        }
    }
    return escaped;
}
