#pragma once
// CLarkspinApp: start-up and the About command. Each connection is told to
// the link statistics and, while "Record Sessions" is on, recorded into the
// session archive.
#include <memory>
#include <string>
#include <vector>

#include "app/larkspin_doc.h"
#include "app/replayable_ports.h"
#include "platform/replay/switchable_clock.h"
#include "platform/posix/port_registry.h"
#include "platform/posix/posix_clock.h"
#include "platform/posix/posix_file_system.h"
#include "record/session_archive.h"
#include "view/chart_history.h"
#include "view/link_statistics.h"
#include "view/recorder.h"

class AcceleratorFilter;
class CMainFrame;

struct StartOptions {
    std::vector<std::string> portBindings;  // "COMn=DEVICE"
    bool simulate = false;                  // COM1 on the in-process simulated controller
    std::string archivePath;                // where sessions are recorded; empty: not recorded
};

class CLarkspinApp {
public:
    CLarkspinApp();
    ~CLarkspinApp();

    // Creates the document and the main frame with its panes and view, and
    // shows the window. False when the options cannot be used.
    bool InitInstance(const StartOptions& options, std::string* problem);
    void OnAppAbout();

    CMainFrame* MainFrame() const { return m_frame.get(); }

private:
    std::unique_ptr<SessionArchive> OpenArchive(const std::string& path);

    PosixClock m_clock;
    SwitchableClock m_sessionClock{m_clock};  // live, or a replay's
    PosixFileSystem m_files;
    PortRegistry m_ports;
    ReplayablePorts m_sessionPorts{m_ports};
    CLarkspinDoc m_document;
    std::string m_archivePath;
    std::unique_ptr<SessionArchive> m_archive;  // these outlive the frame and its session
    std::unique_ptr<RecorderSwitch> m_recordSwitch;
    LinkStatistics m_statistics;
    ChartHistory m_chartHistory;
    RecorderSet m_recorders;
    std::unique_ptr<CMainFrame> m_frame;
    std::unique_ptr<AcceleratorFilter> m_accelerators;
};
