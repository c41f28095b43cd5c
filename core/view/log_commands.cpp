// The two log-file commands and the writers behind every log line.
#include "common/text_format.h"
#include "data/run_log.h"
#include "panes/main_frame_panes.h"
#include "platform/clock.h"
#include "platform/file_system.h"
#include "platform/view_window.h"
#include "view/larkspin_view.h"
#include "view/recorder.h"
#include "view/view_globals.h"

void CLarkspinView::OnLogUtility()
{
    OnLogFile(m_hCommLog, "logcomm", "LogComm Error");
    // The status line shows the new state of the comm log at once.
    RequestRedraw();
}

void CLarkspinView::OnLogRun() { OnLogFile(m_hRunLog, "logfile", "LogFile Error"); }

// The new file is created before the old one is closed, so choosing the
// name of the open log fails with a sharing violation and ends that log.
void CLarkspinView::OnLogFile(LogChannel& log, const char* defaultName, const char* createErrorName)
{
    const std::optional<std::string> path = m_services.window.ChooseSaveFile({"txt", defaultName});
    if (!path) return;
    uint32_t error = 0;
    std::unique_ptr<LogFile> file = m_services.files.CreateAlways(*path, &error);
    const bool created = file != nullptr;
    log.Replace(std::move(file));
    if (created && !m_replayLogFirstLine.empty()) {
        std::string first = m_replayLogFirstLine;
        log.WriteLine(first);
    }
    m_services.recorder.Request(RecordTime(), &log == &m_hCommLog ? "comm log" : "run log", created ? *path : "");
    if (!created) {
        const std::string report = Format("<%s-%u>", createErrorName, error);
        ReportCommError(report.data(), static_cast<int>(report.size()));
    }
}

void CLarkspinView::SetLiveLogsAside(const std::string& replayLogFirstLine)
{
    if (m_replayLogFirstLine.empty()) {
        m_liveCommLog = m_hCommLog.Release();
        m_liveRunLog = m_hRunLog.Release();
    }
    m_replayLogFirstLine = replayLogFirstLine;
    RequestRedraw();
}

void CLarkspinView::PutLiveLogsBack()
{
    if (m_replayLogFirstLine.empty()) return;
    m_hCommLog.Replace(std::move(m_liveCommLog));
    m_hRunLog.Replace(std::move(m_liveRunLog));
    m_replayLogFirstLine.clear();
    RequestRedraw();
}

void CLarkspinView::WriteCommLog(std::string& line) { m_hCommLog.WriteLine(line); }
void CLarkspinView::WriteRunLog(std::string& line) { m_hRunLog.WriteLine(line); }
bool CLarkspinView::CommLogOpen() const { return m_hCommLog.IsOpen(); }
bool CLarkspinView::RunLogOpen() const { return m_hRunLog.IsOpen(); }

void CLarkspinView::WriteRunLogHeader()
{
    for (std::string line : RunLogHeader(m_services.clock.Date(), m_services.clock.TimeOfDay())) WriteRunLog(line);
}

void CLarkspinView::LogRunLine()
{
    const int64_t now = m_services.clock.CalendarSeconds();
    if (now < m_lastRunLogTime + g_logDelaySec) return;
    std::string line = RunLogDataLine(m_pInterp->Snapshot().blocks, m_showFiltered == 1, m_services.clock.TimeOfDay());
    WriteRunLog(line);
    m_lastRunLogTime = now;
}
