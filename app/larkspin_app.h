#pragma once
// CLarkspinApp: start-up and the About command. No settings file is read
// or written; each connection is recorded into the session archive.
#include <memory>
#include <string>
#include <vector>

#include "app/larkspin_doc.h"
#include "platform/posix/port_registry.h"
#include "platform/posix/posix_clock.h"
#include "platform/posix/posix_file_system.h"
#include "record/session_archive.h"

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
    PosixFileSystem m_files;
    PortRegistry m_ports;
    CLarkspinDoc m_document;
    std::unique_ptr<SessionArchive> m_archive;  // outlives the frame and its session
    std::unique_ptr<CMainFrame> m_frame;
    std::unique_ptr<AcceleratorFilter> m_accelerators;
};
