#include "cli/headless_frame.h"

#include <cstdio>

void ConsoleOutput::WriteLine(const std::string& line)
{
    std::lock_guard lock(m_lock);
    std::fputs(line.c_str(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void ConsoleOutput::WriteError(const std::string& line)
{
    std::lock_guard lock(m_lock);
    std::fputs(line.c_str(), stderr);
    std::fputc('\n', stderr);
}

HeadlessFrame::HeadlessFrame(ConsoleOutput& console)
{
    m_pDtcPane = &m_dtc;
    m_pCommErrPane = &m_commErr;
    m_pXmitPane = &m_xmit;
    m_pRcvdPane = &m_rcvd;
    for (CListDisp* pane : {&m_dtc, &m_commErr, &m_xmit, &m_rcvd}) {
        pane->SetLineObserver([&console](const std::string& line) { console.WriteLine(line); });
    }
    LabelPanes(*this);
}
