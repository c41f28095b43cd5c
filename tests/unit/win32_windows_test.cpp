// The Windows desktop's windows, made and run as the program makes them (on
// a display of wine's under the test script): a pane keeps its lines and
// shows the newest as they come, and the frame's menu grays what the core
// grays.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "platform/port_registry.h"
#include "platform/system_clock.h"
#include "platform/system_file_system.h"
#include "res/resource_ids.h"
#include "view/command_ids.h"
#include "view/link_statistics.h"
#include "win32app/frame_window.h"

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

class Win32Windows : public ::testing::Test {
protected:
    SystemClock clock;
    SystemFileSystem files;
    PortRegistry ports;
    LinkStatistics statistics;
    FrameWindow frame{::GetModuleHandleA(nullptr), {clock, files, ports, nullptr, {}, statistics, nullptr}, "test"};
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

}  // namespace
