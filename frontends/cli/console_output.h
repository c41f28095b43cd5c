#pragma once
// Lines for standard output and standard error. Whoever writes a line only
// queues it: a thread of each stream's own writes its queue out, so a
// terminal paused with Ctrl-S or a pipe nobody reads never holds up polling,
// nor the other stream. Live, a full queue drops lines and counts them; where
// nothing is live (a listing, a replay) it holds the writer back until there
// is room, and every line is written. A stream that has gone away (a closed
// pipe) is written no more.
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>

class ConsoleOutput {
public:
    static constexpr size_t kQueueLimit = 2000;

    enum class Pace { kLive, kHoldBack };

    explicit ConsoleOutput(Pace pace = Pace::kLive, int outFd = STDOUT_FILENO, int errorFd = STDERR_FILENO);
    // Live, gives the writers a moment to finish, and one stuck in a write is
    // left to end with the process; held back, waits for every line.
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
    class Stream;
    std::unique_ptr<Stream> m_out;
    std::unique_ptr<Stream> m_error;
};

// The text with every byte outside printable ASCII written as \xNN, so that
// bytes from the bus cannot drive the terminal.
std::string EscapeForTerminal(const std::string& text);
