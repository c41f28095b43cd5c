#pragma once
// The core wired to recording fakes: four labelled panes, a session with
// its view, a connected fake port. One per test: its session owns the
// process-wide pointers while it lives.
#include <string>
#include <vector>

#include "link/link_globals.h"
#include "panes/list_disp.h"
#include "panes/main_frame_panes.h"
#include "session/session.h"
#include "support/core_internals.h"
#include "support/fakes.h"
#include "view/larkspin_view.h"
#include "view/view_globals.h"

class CoreHarness {
public:
    explicit CoreHarness(FileSystem* files = nullptr, Recorder* recorder = nullptr)
        : session({clock, viewWindow, files ? *files : noFiles, ports, dialogs, frame, recorder}),
          view(session.View()),
          port(InstallConnectedPort())
    {
        LabelPanes(frame);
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
    MainFramePanes frame{&rcvd, &xmit, &commErr, &dtc};
    std::vector<std::string> commLogWrites, runLogWrites;
    Session session;
    CLarkspinView& view;
    CoreInternals internals{view};
    FakeCommPort& port;
};
