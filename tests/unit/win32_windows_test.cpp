// The Windows desktop's windows, made and run as the program makes them (on
// a display of wine's under the test script): a pane keeps its lines and
// shows the newest as they come, and the frame's menu grays what the core
// grays.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include <commctrl.h>

#include "desktop/replayable_ports.h"
#include "platform/port_registry.h"
#include "platform/replay/switchable_clock.h"
#include "platform/system_clock.h"
#include "platform/system_file_system.h"
#include "res/resource_ids.h"
#include "res/resources.h"
#include "setup/live_serving.h"
#include "view/command_ids.h"
#include "view/link_statistics.h"
#include "win32app/frame_window.h"
#include "win32app/template_dialogs.h"

namespace {

// The window thread's messages for a while: paints and the posted calls.
void RunMessages(DWORD milliseconds)
{
    const DWORD end = ::GetTickCount() + milliseconds;
    while (::GetTickCount() < end) {
        MSG message;
        while (::PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&message);
            ::DispatchMessageA(&message);
        }
        ::Sleep(10);
    }
}

bool Grayed(HWND frame, int commandId)
{
    return (::GetMenuState(::GetMenu(frame), commandId, MF_BYCOMMAND) & MF_GRAYED) != 0;
}

std::string StatusText(HWND frame, int part)
{
    char text[256] = {};
    ::SendMessageA(::FindWindowExA(frame, nullptr, STATUSCLASSNAMEA, nullptr), SB_GETTEXTA, part,
                   reinterpret_cast<LPARAM>(text));
    return text;
}

class Win32Windows : public ::testing::Test {
protected:
    SystemClock clock;
    SwitchableClock sessionClock{clock};
    SystemFileSystem files;
    PortRegistry machinePorts;
    ReplayablePorts ports{machinePorts};
    LinkStatistics statistics;
    ChartHistory charts;
    LiveServing page{statistics, UnitSystem::kUs, ServeOptions{}};
    FrameWindow frame{::GetModuleHandleA(nullptr),
                      {sessionClock, clock, files, ports, nullptr, {}, statistics, nullptr,
                       DatalogPlaces{"sessions.sqlite", charts, page}},
                      "test"};
};

TEST_F(Win32Windows, APaneKeepsItsLinesAndShowsTheNewest)
{
    ASSERT_NE(frame.Handle(), nullptr) << "no window: is there a display?";
    ::ShowWindow(frame.Handle(), SW_SHOW);
    for (int i = 0; i < 40; ++i) frame.m_pRcvdPane->AppendLine("line " + std::to_string(i));
    RunMessages(500);
    EXPECT_EQ(frame.m_pRcvdPane->Lines().size(), 40u);
    // The last pane made is the RCVD pane.
    HWND pane = nullptr;
    for (HWND next = nullptr; (next = ::FindWindowExA(frame.Handle(), next, PaneChild::kClassName, nullptr));)
        pane = next;
    ASSERT_NE(pane, nullptr);
    SCROLLINFO info{sizeof info, SIF_ALL, 0, 0, 0, 0, 0};
    ASSERT_TRUE(::GetScrollInfo(pane, SB_VERT, &info));
    EXPECT_GT(info.nMax + 1, static_cast<int>(info.nPage)) << "forty lines fill more than the pane";
    EXPECT_EQ(info.nPos, info.nMax - static_cast<int>(info.nPage) + 1) << "the view is at the end";
}

TEST_F(Win32Windows, TheMenuGraysWhatTheCoreGrays)
{
    ASSERT_NE(frame.Handle(), nullptr) << "no window: is there a display?";
    EXPECT_TRUE(Grayed(frame.Handle(), kCmdDisconnect));  // as the resources have it
    EXPECT_FALSE(Grayed(frame.Handle(), kCmdConnect));
    EXPECT_FALSE(Grayed(frame.Handle(), kCmdLogRun));
    ::ShowWindow(frame.Handle(), SW_SHOW);
    RunMessages(500);
    EXPECT_TRUE(Grayed(frame.Handle(), kCmdLogRun)) << "the view's first paint grays the run log for good";
}

// The Replay menu is offered while a recording plays, and says where it is.
TEST_F(Win32Windows, ARecordingPlayedOffersItsControlsAndSaysItsPlaceUntilClosed)
{
    ASSERT_NE(frame.Handle(), nullptr) << "no window: is there a display?";
    ::ShowWindow(frame.Handle(), SW_SHOW);
    RunMessages(200);
    EXPECT_TRUE(Grayed(frame.Handle(), replay_command::kPause));
    auto recording = std::make_shared<Recording>();
    recording->lengthUs = 90'000'000;
    frame.Replay().Start(recording, "session 7", "test", std::nullopt);
    RunMessages(300);
    EXPECT_FALSE(Grayed(frame.Handle(), replay_command::kPause));
    EXPECT_EQ(StatusText(frame.Handle(), 0).rfind("Replaying session 7, 0:00 of 1:30", 0), 0u)
        << StatusText(frame.Handle(), 0);
    ::SendMessageA(frame.Handle(), WM_COMMAND, replay_command::kFaster, 0);
    EXPECT_EQ(frame.Replay().Run().Speed(), 2);
    ::SendMessageA(frame.Handle(), WM_COMMAND, replay_command::kClose, 0);
    EXPECT_FALSE(frame.Replay().Run().Replaying());
    EXPECT_TRUE(Grayed(frame.Handle(), replay_command::kPause));
    EXPECT_EQ(StatusText(frame.Handle(), 0), StringTable().at(kStrIdle));
}

// What a user types in a dialog is kept as UTF-8 whatever the code page:
// the ANSI calls would store "é Łódź 試験" as E9 20 4C F3 64 7A 20 3F 3F.
TEST(Win32Dialogs, ATypedTextIsKeptAsUtf8)
{
    constexpr int kEdit = 1001;
    HWND owner = ::CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(owner, nullptr);
    HWND edit = ::CreateWindowExW(0, L"EDIT", L"", WS_CHILD, 0, 0, 100, 20, owner,
                                  reinterpret_cast<HMENU>(static_cast<INT_PTR>(kEdit)), nullptr, nullptr);
    ASSERT_NE(edit, nullptr);
    ::SetWindowTextW(edit, L"\u00e9 \u0141\u00f3d\u017a \u8a66\u9a13");
    EXPECT_EQ(DialogText(owner, kEdit), "\xC3\xA9 \xC5\x81\xC3\xB3" "d\xC5\xBA \xE8\xA9\xA6\xE9\xA8\x93");
    ::DestroyWindow(owner);
}

}  // namespace
