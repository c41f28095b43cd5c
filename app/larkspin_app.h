#pragma once
// CLarkspinApp: start-up and the About command. Nothing is stored between
// runs: no settings file is read or written.
#include <memory>
#include <string>
#include <vector>

#include "app/larkspin_doc.h"
#include "platform/posix/port_registry.h"
#include "platform/posix/posix_clock.h"
#include "platform/posix/posix_file_system.h"

class AcceleratorFilter;
class CMainFrame;

struct StartOptions {
    std::vector<std::string> portBindings;  // "COMn=DEVICE"
    bool simulate = false;                  // COM1 on the in-process simulated controller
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
    PosixClock m_clock;
    PosixFileSystem m_files;
    PortRegistry m_ports;
    CLarkspinDoc m_document;
    std::unique_ptr<CMainFrame> m_frame;
    std::unique_ptr<AcceleratorFilter> m_accelerators;
};
