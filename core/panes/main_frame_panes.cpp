/*
 * Labels the panes and forwards comm errors to one of them through g_pMainFrame, which must be set
 * before ReportCommError runs.
 */
#include "panes/main_frame_panes.h"

#include <algorithm>
#include <string>

#include "panes/list_disp.h"

MainFramePanes* g_pMainFrame = nullptr;

void LabelPanes(MainFramePanes& panes)
{
    panes.m_pDtcPane->SetLabel(kDtcPaneLabel);
    panes.m_pCommErrPane->SetLabel(kCommErrPaneLabel);
    panes.m_pRcvdPane->SetLabel(kRcvdPaneLabel);
    panes.m_pXmitPane->SetLabel(kXmitPaneLabel);
}

int ReportCommError(const char* text, int count)
{
    // A negative count would become a huge size_t, so it yields an empty line.
    g_pMainFrame->m_pCommErrPane->AppendLine(std::string(text, static_cast<size_t>(std::max(count, 0))));
    return 1;
}
