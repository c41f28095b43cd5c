/*
 * Holds the shared panes pointer, null at start, and labels four panes, whose pointers must
 * already be set.
 */
#include "panes/main_frame_panes.h"

#include "panes/list_disp.h"

MainFramePanes* g_pMainFrame = nullptr;

void LabelPanes(MainFramePanes& panes)
{
    panes.m_pDtcPane->SetLabel(kDtcPaneLabel);
    panes.m_pCommErrPane->SetLabel(kCommErrPaneLabel);
    panes.m_pRcvdPane->SetLabel(kRcvdPaneLabel);
    panes.m_pXmitPane->SetLabel(kXmitPaneLabel);
}
