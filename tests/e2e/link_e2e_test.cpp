// The real link on a pseudo-terminal at 8192 baud against kestrane-sim:
// whole cycles, the requests, the logs on disk, disconnect and reconnect,
// and a device that goes away and comes back.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>

#include "link/link_globals.h"
#include "panes/list_disp.h"
#include "panes/main_frame_panes.h"
#include "platform/port_registry.h"
#include "platform/system_clock.h"
#include "platform/system_file_system.h"
#include "sim/controller_model.h"
#include "sim/pty_host.h"
#include "support/fakes.h"
#include "support/sim_process.h"
#include "session/session.h"
#include "view/larkspin_view.h"
#include "view/view_globals.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

size_t Count(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// A folder of the test's own, removed after everything in it is closed.
struct TempFolder {
    TempFolder() : path(fs::temp_directory_path() / ("kestrane-e2e-" + std::to_string(::getpid())))
    {
        fs::create_directories(path);
    }
    ~TempFolder() { fs::remove_all(path); }
    fs::path path;
};

// The core on the real POSIX platform, its panes recorded.
class LinkE2E : public ::testing::Test {
protected:
    LinkE2E() { LabelPanes(frame); }

    void Connect(SimProcess& sim, const std::string& name = "COM1")
    {
        ASSERT_FALSE(sim.devicePath.empty());
        ports.BindPath(name, sim.devicePath);
        view.OnConnect();
        ASSERT_EQ(g_connected.load(), 1) << "could not connect to " << sim.devicePath;
    }
    void OpenLogs()
    {
        window.nextChoice = (folder / "comm.txt").string();
        view.OnLogUtility();
        window.nextChoice = (folder / "run.txt").string();
        view.OnLogRun();
    }
    std::string CommLog() { return ReadFile(folder / "comm.txt"); }
    std::string CommLogTail()
    {
        const std::string log = CommLog();
        return log.substr(log.size() > 3000 ? log.size() - 3000 : 0);
    }

    // A fresh session with its comm log, connected to the controller the
    // host serves for that long, then closed; false when it did not connect.
    bool RunAgainst(PtyHost& host, std::chrono::duration<double> duration)
    {
        const std::string device = host.Open();
        if (device.empty()) return false;
        std::atomic<bool> stop{false};
        std::thread controller([&] { host.Run(0, stop); });
        session.emplace(SessionServices{clock, window, files, ports, dialogs, frame});
        CLarkspinView& live = session->View();
        window.nextChoice = (folder / "comm.txt").string();
        live.OnLogUtility();
        ports.BindPath("COM1", device);
        live.OnConnect();
        const bool connected = g_connected.load() == 1;
        std::this_thread::sleep_for(duration);
        session.reset();
        stop = true;
        controller.join();
        return connected;
    }

    template <typename Condition>
    bool Within(std::chrono::milliseconds limit, Condition condition)
    {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (!condition() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(20ms);
        return condition();
    }

    TempFolder temp;
    const fs::path& folder = temp.path;
    SystemClock clock;
    SystemFileSystem files;
    PortRegistry ports;
    RecordingViewWindow window;
    RecordingPaneWindow paneWindow;
    CListDisp rcvd{paneWindow}, xmit{paneWindow}, commErr{paneWindow}, dtc{paneWindow};
    MainFramePanes frame{&rcvd, &xmit, &commErr, &dtc};
    ScriptedDialogs dialogs;
    std::optional<Session> session{std::in_place, SessionServices{clock, window, files, ports, dialogs, frame}};
    CLarkspinView& view = session->View();
};

TEST_F(LinkE2E, WholeCyclesWithEveryFrameInTheCommLogAndDataLinesInTheRunLog)
{
    SimProcess sim({"--no-dtcs"});
    OpenLogs();
    Connect(sim);
    ASSERT_TRUE(Within(5s, [&] { return Count(CommLog(), "rcvd result6") >= 3; }));
    view.OnDisconnect();

    const std::string log = CommLog();
    // The requests of a cycle, in order.
    const std::vector<std::string> cycle = {"F4,57,1,0,B4,",
                                            "F4,57,1,1,B3,",
                                            "F4,57,1,2,B2,",
                                            "F4,57,1,4,B0,",
                                            "F4,66,3,0,0,0,1,0,2,0,3,0,4,0,5,0,7C,0,7F,99,",
                                            "F4,57,1,6,AE,",
                                            "F4,56,8,AE,"};
    size_t at = log.find("XMIT: ");
    at = log.find(": " + cycle[0], at);
    ASSERT_NE(at, std::string::npos);
    for (const std::string& request : cycle) {
        at = log.find(": " + request, at);
        ASSERT_NE(at, std::string::npos) << request;
    }
    EXPECT_EQ(Count(log, "\r\n"), Count(log, "\n"));
    EXPECT_EQ(view.m_pInterp->Snapshot().blocks.Msg4Data[0], '1');  // the identification text arrived

    const std::string run = ReadFile(folder / "run.txt");
    EXPECT_EQ(run.rfind(std::string(94, '-') + "\r\nRun beginning on ", 0), 0u);
    EXPECT_GE(Count(run, "\r\n"), 5u + 3u);
}

TEST_F(LinkE2E, ClearCodesDumpAndACustomFrameAtTheCycleBoundaries)
{
    SimProcess sim({});
    OpenLogs();
    Connect(sim);
    ASSERT_TRUE(Within(3s, [&] { return Count(CommLog(), "rcvd result6") >= 1; }));
    view.RequestCustomCommand("f4,0,1,2");  // message 2 by hand
    view.OnClearDtcs();
    view.OnDumpMemory();
    ASSERT_TRUE(Within(5s, [&] { return Count(CommLog(), "read real clear DTCs") >= 1; }));
    ASSERT_TRUE(
        Within(5s, [&] { return Count(CommLog(), "Interp:SendCmnd:  15   expectbytes=  6  addr=0x80 ") >= 1; }));
    view.m_pInterp->m_dumpPending = 0;  // no need to wait for all 1023 blocks
    ASSERT_TRUE(Within(5s, [&] { return Count(CommLog(), "Interp:SendCmnd:  500 ") >= 1; }));
    view.OnDisconnect();

    const std::string log = CommLog();
    EXPECT_LT(log.find(": F4,56,A,AC,"), log.find(": F4,58,2,0,0,B2,"));  // the clear goes first
    EXPECT_LT(log.find(": F4,58,2,0,0,B2,"), log.rfind("Interp:SendCmnd:  500 "));
    EXPECT_EQ(view.m_pInterp->m_clearDtcPending, 0);

    // The first block's reply carries the controller's memory from 0.
    ControllerModel model{SimOptions{}};
    std::string expected = "rvcd mode2 data  F4,96,2,";
    for (int a = 0; a < 4; ++a)
        expected += (std::stringstream() << std::uppercase << std::hex << int(model.MemoryAt(a)) << ",").str();
    EXPECT_NE(log.find(expected), std::string::npos) << expected;
}

// A front-end may drop its session at any moment: connected and polling, or
// in the middle of a memory dump. Nothing is left running, the logs are
// closed with their last lines whole, and the globals point at nothing.
TEST_F(LinkE2E, ASessionDestroyedWhileConnectedOrMidDumpEndsCleanly)
{
    for (const bool midDump : {false, true}) {
        SCOPED_TRACE(midDump ? "mid-dump" : "polling");
        SimProcess sim({"--no-dtcs"});
        session.emplace(SessionServices{clock, window, files, ports, dialogs, frame});
        CLarkspinView& live = session->View();
        window.nextChoice = (folder / "comm.txt").string();
        live.OnLogUtility();
        ports.BindPath("COM1", sim.devicePath);
        live.OnConnect();
        ASSERT_EQ(g_connected.load(), 1);
        ASSERT_TRUE(Within(3s, [&] { return Count(CommLog(), "rcvd result6") >= 1; }));
        if (midDump) {
            live.OnDumpMemory();
            ASSERT_TRUE(Within(5s, [&] { return Count(CommLog(), "rvcd mode2 data") >= 2; }));
        }

        session.reset();
        EXPECT_EQ(g_threadRunning.load(), 0);
        EXPECT_EQ(g_connected.load(), 0);
        EXPECT_EQ(g_hPort, nullptr);
        EXPECT_EQ(g_pView, nullptr);
        EXPECT_EQ(g_pMainFrame, nullptr);
        const std::string log = CommLog();
        EXPECT_EQ(log.substr(log.size() - 2), "\r\n");
    }
    session.emplace(SessionServices{clock, window, files, ports, dialogs, frame});
}

TEST_F(LinkE2E, ReconnectStartsAFreshThreadOnThePortOfTheCurrentIndex)
{
    SimProcess sim({"--no-dtcs"});
    OpenLogs();
    Connect(sim);
    ASSERT_TRUE(Within(3s, [&] { return Count(CommLog(), "rcvd result6") >= 1; }));
    view.OnDisconnect();
    EXPECT_EQ(g_threadRunning.load(), 0);
    const size_t before = Count(CommLog(), "rcvd result6");

    g_portIndex = 2;
    ports.BindPath("COM3", sim.devicePath);
    view.OnConnect();
    ASSERT_EQ(g_connected.load(), 1);
    // The controller stays quiet 3 s after the last request; the tool waits
    // for its idle traffic before it speaks.
    EXPECT_TRUE(Within(4s, [&] { return Count(CommLog(), "rcvd result6") >= before + 2; })) << CommLogTail();
    view.OnDisconnect();
    g_portIndex = 0;
}

TEST_F(LinkE2E, PollingResumesWithinASecondAndAHalfOfALostMode8Echo)
{
    SimProcess sim({"--no-dtcs", "--drop-mode8-echo-at", "1.5"});
    OpenLogs();
    Connect(sim);
    ASSERT_EQ(sim.NextLine(), "dropped a mode-8 echo");
    const size_t before = Count(CommLog(), "rvcd result0");
    EXPECT_TRUE(Within(1500ms, [&] { return Count(CommLog(), "rvcd result0") > before; })) << CommLogTail();
}

TEST_F(LinkE2E, ALostDeviceIsReportedOnceAndTheLinkComesBackAfterReconnecting)
{
    const std::string link = (folder / "ttySIM").string();
    SimProcess sim({"--no-dtcs", "--hangup-at", "1.5", "--hangup-for", "1.5", "--link", link});
    ports.BindPath("COM1", link);
    OpenLogs();
    view.OnConnect();
    ASSERT_EQ(g_connected.load(), 1);
    ASSERT_EQ(sim.NextLine(), "hung up");
    ASSERT_TRUE(Within(2s, [&] { return !commErr.Lines().empty(); }));
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(commErr.Lines(), std::vector<std::string>{"Comm err: <CE-lost-1167>"});

    ASSERT_FALSE(sim.NextLine().empty());  // back, on a new pseudo-terminal
    view.OnDisconnect();
    EXPECT_EQ(g_connected.load(), 0);
    const size_t before = Count(CommLog(), "rcvd result6");
    view.OnConnect();
    ASSERT_EQ(g_connected.load(), 1);
    EXPECT_TRUE(Within(4s, [&] { return Count(CommLog(), "rcvd result6") >= before + 2; })) << CommLogTail();
}

// The link against a controller that paces its own bytes, every moment
// measured on the controller's side of the pseudo-terminal: each request
// follows the line's last byte by at least the 5 ms pause, a frame whose
// bytes keep coming inside the gap is taken whole at any pace, and one
// that stops for longer is given up once the gap has passed, never before.
TEST_F(LinkE2E, AControllerThatPacesItsOwnBytesIsAnsweredByTheLinesRules)
{
    struct Case {
        const char* what;
        double latencyMs, byteGapMs, echoDelayMs, pauseMidAnswerMs;
        int pauseEvery;
        double seconds;
        const char* mustSee;  // a reply taken whole
        int loseEcho = 0, cutEcho = 0;  // every Nth message-0 echo lost, or short of its last byte
    };
    const Case cases[] = {
        {"answer 0.5 ms after the echo", 0.5, 0, 0, 0, 1, 2, "rcvd result6"},
        {"answer 10 ms after the echo", 10, 0, 0, 0, 1, 2, "rcvd result6"},
        {"bytes 3 ms apart", 2, 3, 0, 0, 1, 3, "rcvd result6"},
        {"bytes 10 ms apart", 2, 10, 0, 0, 1, 3, "rcvd result1"},
        {"bytes 45 ms apart", 2, 45, 0, 0, 1, 4, "rvcd result0"},
        {"late controller, every answer pausing 35 ms", 20, 0, 0, 35, 1, 3, "rcvd result6"},
        {"echo 30 ms late, answers pausing 40 ms", 2, 0, 30, 40, 1, 3, "rcvd result6"},
        {"message 0's echo lost, the answer 0 ms after it", 0, 0, 0, 0, 1, 3, "rcvd result6", 2, 0},
        {"message 0's echo lost, the answer 3 ms after it", 3, 0, 0, 0, 1, 3, "rcvd result6", 2, 0},
        {"message 0's echo short by a byte", 2, 0, 0, 0, 1, 3, "rcvd result6", 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SimOptions options;
        options.dtcEvents.clear();
        options.latencyMs = c.latencyMs;
        options.byteGapMs = c.byteGapMs;
        options.echoDelayMs = c.echoDelayMs;
        options.pauseMidAnswerMs = c.pauseMidAnswerMs;
        options.pauseEveryAnswers = c.pauseEvery;
        options.loseMsg0EchoEvery = c.loseEcho;
        options.cutMsg0EchoEvery = c.cutEcho;
        PtyHost host(options, "", stderr);
        ASSERT_TRUE(RunAgainst(host, std::chrono::duration<double>(c.seconds)));

        const std::string log = CommLog();
        EXPECT_EQ(Count(log, "Interp: at receive timeout"), 0u) << CommLogTail();
        EXPECT_GE(Count(log, c.mustSee), 1u) << CommLogTail();
        EXPECT_TRUE(host.Interruptions().empty()) << "talked over an answer " << host.Interruptions().front() * 1000
                                                  << " ms after its last byte";
        ASSERT_FALSE(host.Turnarounds().empty());
        EXPECT_GE(*std::min_element(host.Turnarounds().begin(), host.Turnarounds().end()), 0.005);
    }
    session.emplace(SessionServices{clock, window, files, ports, dialogs, frame});
}

// A reply whose bytes stop for longer than the frame gap is given up 50 ms
// after its last byte, however long the port slept; one that pauses less is
// kept, and the next request still goes out at least 5 ms after its last byte.
TEST_F(LinkE2E, AReplyThatPausesMidFrameIsGivenUpPastTheGapAndKeptWithin)
{
    struct Case {
        double pauseMs;
        bool givenUp;
    };
    for (const Case c : {Case{60, true}, Case{90, true}, Case{30, false}}) {
        SCOPED_TRACE(c.pauseMs);
        SimOptions options;
        options.dtcEvents.clear();
        options.pauseMidAnswerMs = c.pauseMs;
        PtyHost host(options, "", stderr);
        ASSERT_TRUE(RunAgainst(host, 3s));

        const std::string log = CommLog();
        const uint64_t paused = host.Faults().pausedAnswers;
        ASSERT_GE(paused, 4u);
        if (c.givenUp) {
            EXPECT_GE(Count(log, "Interp: at receive timeout"), paused - 1) << CommLogTail();
            ASSERT_FALSE(host.Interruptions().empty());
            EXPECT_GE(*std::min_element(host.Interruptions().begin(), host.Interruptions().end()), 0.050);
            continue;
        }
        EXPECT_EQ(Count(log, "Interp: at receive timeout"), 0u) << CommLogTail();
        EXPECT_GE(Count(log, "rcvd result6"), 4u);
        std::vector<double> turnarounds = host.Turnarounds();
        ASSERT_GE(turnarounds.size(), 20u);
        std::sort(turnarounds.begin(), turnarounds.end());
        // The pause is 5 ms, timed on the controller's side from the moment
        // it sent its last byte: never less, and a loaded machine may add a
        // little to a few.
        EXPECT_GE(turnarounds.front(), 0.005);
        EXPECT_LT(turnarounds[turnarounds.size() * 9 / 10], 0.012);
    }
    session.emplace(SessionServices{clock, window, files, ports, dialogs, frame});
}

}  // namespace
