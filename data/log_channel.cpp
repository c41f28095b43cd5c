#include "data/log_channel.h"

#include "common/text_format.h"
#include "link/port_io.h"

namespace {
void Report(const std::string& text) { ReportCommError(text.data(), static_cast<int>(text.size())); }
}  // namespace

bool LogChannel::IsOpen() const
{
    std::lock_guard lock(m_lock);
    return m_file != nullptr;
}

void LogChannel::WriteLine(std::string& line)
{
    bool written_ok = true;
    uint32_t error = 0;
    uint32_t written = 0;
    {
        std::lock_guard lock(m_lock);
        if (!m_file) return;
        line += "\r\n";
        written_ok = m_file->Write(line.data(), static_cast<uint32_t>(line.size()), &written);
        if (!written_ok) error = m_file->LastError();
    }
    // Reported outside the lock: the report goes to a pane, which has its own.
    if (!written_ok) Report(Format("<%s-%u>", m_writeErrorName, error));
    if (written != line.size()) Report(Format("<log bytes error-%u>", static_cast<uint32_t>(line.size()) - written));
}

void LogChannel::Replace(std::unique_ptr<LogFile> file)
{
    std::lock_guard lock(m_lock);
    m_file = std::move(file);  // the file held before closes here, under the lock
}
