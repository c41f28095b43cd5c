#pragma once
// The core wired to recording fakes: four labelled panes, a view, a
// connected fake port. One per test; it owns the process-wide pointers
// while it lives.
#include <string>
#include <vector>

#include "link/link_globals.h"
#include "panes/list_disp.h"
#include "panes/main_frame_panes.h"
#include "support/fakes.h"
#include "view/larkspin_view.h"
#include "view/view_globals.h"

class CoreHarness {
public:
    explicit CoreHarness(FileSystem* files = nullptr)
        : view({clock, viewWindow, files ? *files : noFiles, ports, dialogs}), port(InstallConnectedPort())
    {
        frame = {&rcvd, &xmit, &commErr, &dtc};
        LabelPanes(frame);
        g_pMainFrame = &frame;
    }
    ~CoreHarness()
    {
        view.OnDestroy();
        g_connected = 0;
        g_hPort.reset();
        g_pMainFrame = nullptr;
        g_pView = nullptr;
    }

    void Feed(const std::vector<uint8_t>& bytes) { view.OnReceiveBytes(bytes.data(), static_cast<int>(bytes.size())); }
    void FeedByteByByte(const std::vector<uint8_t>& bytes)
    {
        for (uint8_t b : bytes) view.OnReceiveBytes(&b, 1);
    }
    void OpenCommLog() { view.m_hCommLog.Replace(std::make_unique<MemoryLogFile>(commLogWrites)); }
    void OpenRunLog() { view.m_hRunLog.Replace(std::make_unique<MemoryLogFile>(runLogWrites)); }
    CInterp& interp() { return *view.m_pInterp; }

    // As if connected, without a receive thread: tests feed the view themselves.
    static FakeCommPort& InstallConnectedPort()
    {
        auto fake = std::make_unique<FakeCommPort>();
        FakeCommPort& installed = *fake;
        g_hPort = std::move(fake);
        g_connected = 1;
        return installed;
    }

    FakeClock clock;
    RecordingViewWindow viewWindow;
    NoFileSystem noFiles;
    FakePortOpener ports;
    ScriptedDialogs dialogs;
    RecordingPaneWindow rcvdWindow, xmitWindow, commErrWindow, dtcWindow;
    CListDisp rcvd{rcvdWindow}, xmit{xmitWindow}, commErr{commErrWindow}, dtc{dtcWindow};
    MainFramePanes frame;
    std::vector<std::string> commLogWrites, runLogWrites;
    CLarkspinView view;
    FakeCommPort& port;
};
