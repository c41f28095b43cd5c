#pragma once
// Lines for standard output and standard error. Whoever writes a line only
// queues it: a thread of its own writes the queue out, so a terminal paused
// with Ctrl-S or a pipe nobody reads never holds up polling. A full queue
// drops lines and counts them; a stream that has gone away (a closed pipe)
// is written no more.
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

class ConsoleOutput {
public:
    static constexpr size_t kQueueLimit = 2000;

    ConsoleOutput();
    // Gives the writer a moment to finish; one stuck in a write is left to
    // end with the process.
    ~ConsoleOutput();
    ConsoleOutput(const ConsoleOutput&) = delete;
    ConsoleOutput& operator=(const ConsoleOutput&) = delete;

    // One whole line, its non-printable bytes escaped, whichever thread writes it.
    void WriteLine(const std::string& line);
    void WriteError(const std::string& line);
    // Waits until every queued line is written or the limit has passed.
    bool Drain(std::chrono::milliseconds limit);
    uint64_t Dropped() const;

private:
    struct Queue;
    void Push(int fd, const std::string& line);
    static void WriteQueuedLines(const std::shared_ptr<Queue>& queue);

    std::shared_ptr<Queue> m_queue;  // shared with the writer, which may outlive this object
    std::thread m_writer;
};

// The text with every byte outside printable ASCII written as \xNN, so that
// bytes from the bus cannot drive the terminal.
std::string EscapeForTerminal(const std::string& text);
