/*
 * Points the frame's four pane slots at its own lists and sends each line they report to the
 * console.
 */
#include "cli/headless_frame.h"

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
