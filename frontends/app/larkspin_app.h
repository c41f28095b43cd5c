#pragma once
// CLarkspinApp: start-up and the About command. Each connection is told to
// the link statistics and, while "Record Sessions" is on, recorded into the
// session archive.
#include <memory>
#include <string>

#include "app/larkspin_doc.h"
#include "desktop/replayable_ports.h"
#include "platform/replay/switchable_clock.h"
#include "platform/system_clock.h"
#include "platform/system_file_system.h"
#include "setup/session_setup.h"
#include "view/chart_history.h"
#include "view/link_statistics.h"
#include "view/recorder.h"

class AcceleratorFilter;
class CMainFrame;

class CLarkspinApp {
public:
    CLarkspinApp();
    ~CLarkspinApp();

    // Creates the document and the main frame with its panes and view, and
    // shows the window. False when the options cannot be used.
    bool InitInstance(const SetupOptions& options, std::string* problem);
    void OnAppAbout();

    CMainFrame* MainFrame() const { return m_frame.get(); }

private:
    SystemClock m_clock;
    SwitchableClock m_sessionClock{m_clock};  // live, or a replay's
    SystemFileSystem m_files;
    SessionSetup m_setup;  // it and these outlive the frame and its session
    ReplayablePorts m_sessionPorts{m_setup.Ports()};
    CLarkspinDoc m_document;
    LinkStatistics m_statistics;
    ChartHistory m_chartHistory;
    RecorderSet m_recorders;
    std::unique_ptr<CMainFrame> m_frame;
    std::unique_ptr<AcceleratorFilter> m_accelerators;
};
