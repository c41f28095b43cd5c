#pragma once
// One log file and the lock that keeps its writes apart from its
// replacement: no write ever reaches a closed file. A log that keeps failing
// (a full disk) is reported once, then every 10 s with the count of lines it
// lost, and once more when it works again.
#include <cstdint>
#include <memory>
#include <string>

#include "common/thread_safety.h"
#include "platform/log_file.h"

class Clock;

class LogChannel {
public:
    static constexpr int64_t kReportFailingEveryMs = 10'000;

    // writeErrorName names the log in its write-failure text, "<NAME-code>".
    LogChannel(const char* writeErrorName, Clock& clock) : m_writeErrorName(writeErrorName), m_clock(clock) {}

    bool IsOpen() const;
    // Appends CR LF and writes the line in one call; with no file open the
    // line is dropped and keeps no line end. The caller's line keeps the CR LF
    // on purpose, as the log writers have always left it: a caller that shows
    // the line shows it before it logs it.
    void WriteLine(std::string& line);
    // Closes the file held before, if any, and holds the given one (or none).
    void Replace(std::unique_ptr<LogFile> file);
    // Lets go of the file held, open, for the caller to hold (or to give
    // back with Replace); the log is then closed.
    std::unique_ptr<LogFile> Release();

private:
    struct Failure {
        bool failing = false;
        uint32_t error = 0;
        uint64_t linesLost = 0;
        int64_t lastReportMs = 0;
    };
    std::string ReportForWrite(bool writtenWhole, bool callFailed, uint32_t error, uint32_t missing) REQUIRES(m_lock);

    mutable Mutex m_lock;
    std::unique_ptr<LogFile> m_file GUARDED_BY(m_lock);
    Failure m_failure GUARDED_BY(m_lock);
    const char* m_writeErrorName;
    Clock& m_clock;
};
