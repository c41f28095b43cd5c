// The Windows desktop's windows, made and run as the program makes them (on
// a display of wine's under the test script): a pane keeps its lines and
// shows the newest as they come, and the frame's menu grays what the core
// grays.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <commctrl.h>

#include "desktop/replayable_ports.h"
#include "platform/port_registry.h"
#include "platform/replay/switchable_clock.h"
#include "platform/system_clock.h"
#include "platform/system_file_system.h"
#include "res/resource_ids.h"
#include "res/resources.h"
#include "panes/text_cell.h"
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

// Until the window thread has nothing left to do: no message, no paint
// owed, five times in a row a little apart (longer than a pane holds its
// lines back).
void Settle()
{
    for (int quiet = 0; quiet < 5;) {
        bool handled = false;
        MSG message;
        while (::PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&message);
            ::DispatchMessageA(&message);
            handled = true;
        }
        quiet = handled ? 0 : quiet + 1;
        ::Sleep(50);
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

// A pane of its own in a small window on the screen.
struct ShownPane {
    ShownPane(int y, int width, int height) : top(y)
    {
        PaneChild::Register(::GetModuleHandleA(nullptr));
        host = ::CreateWindowExA(0, "STATIC", "", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, y, width, height, nullptr, nullptr, nullptr,
                                 nullptr);
        pane = std::make_unique<PaneChild>(host);
        Resize(width, height);
    }
    ~ShownPane()
    {
        pane.reset();
        ::DestroyWindow(host);
    }
    void Resize(int width, int height)
    {
        ::MoveWindow(host, 0, top, width, height, TRUE);
        ::MoveWindow(pane->Handle(), 0, 0, width, height, TRUE);
    }
    void Key(WPARAM key) { ::SendMessageA(pane->Handle(), WM_KEYDOWN, key, 0); }

    int top;
    HWND host = nullptr;
    std::unique_ptr<PaneChild> pane;
};

// The client area's pixels as the screen shows them, row by row.
std::vector<uint32_t> ClientPixels(HWND window)
{
    RECT client{};
    ::GetClientRect(window, &client);
    const HDC dc = ::GetDC(window);
    const HDC memory = ::CreateCompatibleDC(dc);
    const HBITMAP bitmap = ::CreateCompatibleBitmap(dc, client.right, client.bottom);
    const HGDIOBJ old = ::SelectObject(memory, bitmap);
    ::BitBlt(memory, 0, 0, client.right, client.bottom, dc, 0, 0, SRCCOPY);
    ::SelectObject(memory, old);
    BITMAPINFO info{};
    info.bmiHeader = {sizeof info.bmiHeader, client.right, -client.bottom, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    std::vector<uint32_t> pixels(static_cast<size_t>(client.right) * static_cast<size_t>(client.bottom));
    ::GetDIBits(memory, bitmap, 0, static_cast<UINT>(client.bottom), pixels.data(), &info, DIB_RGB_COLORS);
    ::DeleteObject(bitmap);
    ::DeleteDC(memory);
    ::ReleaseDC(window, dc);
    return pixels;
}

// The first row of the client area whose pixels differ between the two, or -1.
int FirstDifferentRow(HWND one, HWND other)
{
    const std::vector<uint32_t> mine = ClientPixels(one), theirs = ClientPixels(other);
    RECT client{};
    ::GetClientRect(one, &client);
    if (mine.size() != theirs.size() || client.right == 0) return 0;
    for (size_t i = 0; i < mine.size(); ++i) {
        if (mine[i] != theirs[i]) return static_cast<int>(i / static_cast<size_t>(client.right));
    }
    return -1;
}

int ScrollPosition(HWND window) { return ::GetScrollPos(window, SB_VERT); }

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

// Whatever came before (long lines and short, resizes, a scroll), a pane's
// every pixel is as a pane that drew the same lines once shows them; and a
// new line paints only its own row.
TEST(Win32Panes, APaneShowsWhatAFreshOneShowsOfTheSameLines)
{
    g_charWidth = 10;
    g_lineHeight = 18;
    constexpr int kWidth = 560;
    ShownPane pane(0, kWidth, 120);
    ASSERT_NE(pane.pane->Handle(), nullptr) << "no window: is there a display?";
    const auto expectAsFresh = [&](const char* step, bool atTheTop = false) {
        Settle();
        RECT outer{};
        ::GetWindowRect(pane.pane->Handle(), &outer);
        ShownPane fresh(300, outer.right - outer.left, outer.bottom - outer.top);
        for (const std::string& line : pane.pane->Pane().Lines()) fresh.pane->Pane().AppendLine(line);
        Settle();
        if (atTheTop) fresh.Key(VK_HOME);
        Settle();
        ASSERT_EQ(ScrollPosition(pane.pane->Handle()), ScrollPosition(fresh.pane->Handle())) << step;
        EXPECT_EQ(FirstDifferentRow(pane.pane->Handle(), fresh.pane->Handle()), -1) << step;
    };
    CListDisp& lines = pane.pane->Pane();
    lines.AppendLine("XMIT: F4,57,1,0,B4,,1,0,2,0,3,0,4,0,5,0,7C,0,7F,99,");
    Settle();
    lines.AppendLine("XMIT: F4,57,1,0,B4,");
    expectAsFresh("a short line after a long one");
    for (int i = 0; i < 30; ++i) {
        lines.AppendLine(i % 3 ? "RCVD: F4,92, 1," : "RCVD: F4,92, 1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0");
        if (i % 7 == 0) Settle();
    }
    expectAsFresh("lines fast and slow");
    pane.Resize(kWidth, 61);
    expectAsFresh("made shorter");
    pane.Key(VK_HOME);
    expectAsFresh("scrolled to the top", true);
    pane.Key(VK_NEXT);
    pane.Key(VK_END);
    lines.AppendLine("Comm err: <CE-back>");
    expectAsFresh("a line at the end");
    pane.Resize(kWidth, 230);
    expectAsFresh("made taller");
    for (int i = 0; i < 280; ++i) lines.AppendLine("RCVD: line " + std::to_string(i));
    expectAsFresh("old lines dropped");

    const int before = pane.pane->RowsPainted();
    lines.AppendLine("RCVD: one more");
    Settle();
    EXPECT_EQ(pane.pane->RowsPainted() - before, 1) << "a new line at the end paints its own row only";
}

// Each text of a dialog that does not fit its control in the font the
// dialog got, or lies past the dialog's edge: "text (N px, has M)".
std::string CutTexts(HWND dialog)
{
    std::string cut;
    RECT client{};
    ::GetClientRect(dialog, &client);
    for (HWND control = ::GetWindow(dialog, GW_CHILD); control; control = ::GetWindow(control, GW_HWNDNEXT)) {
        char kind[16] = {}, text[256] = {};
        ::GetClassNameA(control, kind, sizeof kind);
        ::GetWindowTextA(control, text, sizeof text);
        const LONG style = ::GetWindowLongA(control, GWL_STYLE);
        const bool label = ::lstrcmpiA(kind, "Static") == 0 && (style & SS_TYPEMASK) <= SS_RIGHT;
        const bool box = ::lstrcmpiA(kind, "Button") == 0 &&
                         ((style & BS_TYPEMASK) == BS_AUTOCHECKBOX || (style & BS_TYPEMASK) == BS_AUTORADIOBUTTON);
        RECT place{};
        ::GetWindowRect(control, &place);
        ::MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&place), 2);
        if (place.right > client.right) cut += std::string(text) + " (past the edge) ";
        if ((!label && !box) || *text == 0) continue;
        const HDC dc = ::GetDC(control);
        const HGDIOBJ old = ::SelectObject(dc, reinterpret_cast<HFONT>(::SendMessageA(control, WM_GETFONT, 0, 0)));
        SIZE size{};
        ::GetTextExtentPoint32A(dc, text, static_cast<int>(std::strlen(text)), &size);
        ::SelectObject(dc, old);
        ::ReleaseDC(control, dc);
        const int room = place.right - place.left - (box ? ::GetSystemMetrics(SM_CXMENUCHECK) : 0);
        if (size.cx > room)
            cut += std::string(text) + " (" + std::to_string(size.cx) + " px, has " + std::to_string(room) + ") ";
    }
    return cut;
}

// Whatever font the system gives for the templates' "MS Sans Serif", no
// text of a dialog is cut.
TEST(Win32Dialogs, EveryTextFitsItsControl)
{
    for (const int id : {kDlgAbout, kDlgSettings, kDlgCustomCommand, kDlgMonitorAddresses}) {
        std::string cut = "not shown";
        RunTemplateDialog(nullptr, Dialog(id), {[&cut](HWND d) {
                                                    cut = CutTexts(d);
                                                    ::PostMessageA(d, WM_COMMAND, IDCANCEL, 0);
                                                },
                                                {}});
        EXPECT_EQ(cut, "") << "dialog " << id;
    }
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
