#pragma once
// One log file and the lock that keeps its writes apart from its
// replacement: no write ever reaches a closed file.
#include <memory>
#include <mutex>
#include <string>

#include "platform/log_file.h"

class LogChannel {
public:
    // writeErrorName names the log in its write-failure text, "<NAME-code>".
    explicit LogChannel(const char* writeErrorName) : m_writeErrorName(writeErrorName) {}

    bool IsOpen() const;
    // Appends CR LF and writes the line in one call; with no file open the
    // line is dropped and keeps no line end.
    void WriteLine(std::string& line);
    // Closes the file held before, if any, and holds the given one (or none).
    void Replace(std::unique_ptr<LogFile> file);

private:
    mutable std::mutex m_lock;
    std::unique_ptr<LogFile> m_file;
    const char* m_writeErrorName;
};
