#pragma once
// The four text panes of the main frame, as the rest of the system reaches
// them through g_pMainFrame. A front-end's main frame provides them; the
// pointers do not change once the panes are made.
class CListDisp;

inline constexpr const char* kDtcPaneLabel = "DTC Code: ";
inline constexpr const char* kCommErrPaneLabel = "Comm err: ";
inline constexpr const char* kXmitPaneLabel = "XMIT: ";
inline constexpr const char* kRcvdPaneLabel = "RCVD: ";

struct MainFramePanes {
    CListDisp* m_pRcvdPane = nullptr;
    CListDisp* m_pXmitPane = nullptr;
    CListDisp* m_pCommErrPane = nullptr;
    CListDisp* m_pDtcPane = nullptr;
};

extern MainFramePanes* g_pMainFrame;

// The one path by which errors reach the "Comm err: " pane: appends the
// first count characters of text as one line. Always 1.
int ReportCommError(const char* text, int count);

// Labels the four panes in the frame's order.
void LabelPanes(MainFramePanes& panes);
