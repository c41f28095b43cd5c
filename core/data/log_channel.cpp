#include "data/log_channel.h"

#include "common/text_format.h"
#include "panes/main_frame_panes.h"
#include "platform/clock.h"

namespace {
void Report(const std::string& text) { ReportCommError(text.data(), static_cast<int>(text.size())); }
}  // namespace

bool LogChannel::IsOpen() const
{
    MutexLock lock(m_lock);
    return m_file != nullptr;
}

void LogChannel::WriteLine(std::string& line)
{
    std::string reports;
    {
        MutexLock lock(m_lock);
        if (!m_file) return;
        line += "\r\n";
        uint32_t written = 0;
        const bool callOk = m_file->Write(line.data(), static_cast<uint32_t>(line.size()), &written);
        const uint32_t error = callOk ? 0 : m_file->LastError();
        const uint32_t missing = static_cast<uint32_t>(line.size()) - written;
        reports = ReportForWrite(callOk && missing == 0, !callOk, error, missing);
    }
    // Reported outside the lock: the report goes to a pane, which has its own.
    for (size_t start = 0; start < reports.size();) {
        const size_t end = reports.find('\n', start);
        Report(reports.substr(start, end - start));
        start = end + 1;
    }
}

// The reports a write calls for, one a line: the first failure as every
// failure was reported before, then only a reminder every 10 s, and a last
// line when the log works again.
std::string LogChannel::ReportForWrite(bool writtenWhole, bool callFailed, uint32_t error, uint32_t missing)
{
    Failure& f = m_failure;
    const int64_t now = m_clock.MonotonicMs();
    if (writtenWhole) {
        if (!f.failing) return {};
        const std::string ended =
            Format("<%s ended: %llu lines lost>\n", m_writeErrorName, static_cast<unsigned long long>(f.linesLost));
        f = {};
        return ended;
    }
    if (!f.failing) {
        f = {true, error, 1, now};
        std::string first;
        if (callFailed) first += Format("<%s-%u>\n", m_writeErrorName, error);
        return first + Format("<log bytes error-%u>\n", missing);
    }
    ++f.linesLost;
    if (now - f.lastReportMs < kReportFailingEveryMs) return {};
    f.lastReportMs = now;
    return Format("<%s-%u: %llu lines lost so far>\n", m_writeErrorName, error,
                  static_cast<unsigned long long>(f.linesLost));
}

void LogChannel::Replace(std::unique_ptr<LogFile> file)
{
    MutexLock lock(m_lock);
    m_file = std::move(file);  // the file held before closes here, under the lock
    m_failure = {};
}

std::unique_ptr<LogFile> LogChannel::Release()
{
    MutexLock lock(m_lock);
    m_failure = {};
    return std::move(m_file);
}
