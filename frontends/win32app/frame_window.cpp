#include "win32app/frame_window.h"

#include <commctrl.h>

#include <algorithm>
#include <string>
#include <vector>

#include "desktop/datalog_status.h"
#include "desktop/frame_commands.h"
#include "res/resources.h"
#include "view/command_ids.h"
#include "view/larkspin_view.h"
#include "win32app/debugger_words.h"
#include "win32app/gdi_draw_context.h"
#include "win32app/program_icon.h"
#include "win32app/template_dialogs.h"
#include "win32app/user_settings.h"
#include "win32app/window_class.h"

namespace {
constexpr UINT kCommError = WM_APP + 2;  // lParam: a std::string to take
}  // namespace

FrameWindow::FrameWindow(HINSTANCE instance, const FrameServices& services, const std::string& caption)
    : m_services(services),
      m_replay([this]() -> Session& { return m_view->LiveSession(); }, *this,
               ReplayServices{services.clock, services.liveClock, services.ports, services.recordSwitch,
                              services.statistics, services.datalog.charts}),
      m_datalog(services.clock, services.statistics, services.recordSwitch, services.datalog, m_replay),
      m_font(GdiDrawContext::MakeCellFont())
{
    RegisterWindowClass(instance, kClassName, WindowProcedure<FrameWindow>, reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1),
                        ProgramIcon());
    ViewChild::Register(instance);
    PaneChild::Register(instance);
    m_hwnd = ::CreateWindowExA(0, kClassName, caption.c_str(), WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, CW_USEDEFAULT,
                               CW_USEDEFAULT, kLeastWidth, m_rows.NaturalHeight() + 120, nullptr, BuildMenuBar(),
                               instance, this);
    // Wide enough for the panel, and for the status bar's every text.
    if (m_hwnd && m_status) {
        RECT outer{0, 0, std::max(kLeastWidth, m_status->NaturalWidth()), m_rows.NaturalHeight() + m_status->Height()};
        ::AdjustWindowRectEx(&outer, WS_OVERLAPPEDWINDOW, TRUE, 0);
        ::SetWindowPos(m_hwnd, nullptr, 0, 0, outer.right - outer.left, outer.bottom - outer.top,
                       SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

FrameWindow::~FrameWindow()
{
    // The view goes before the panes its session writes to, and the font goes last, after the
    // windows that were given it.
    m_view.reset();
    for (auto& pane : m_panes) pane.reset();
    // Null when WM_DESTROY has already come, as after a normal close.
    if (m_hwnd) ::DestroyWindow(m_hwnd);
    ::DeleteObject(m_font);
}

HMENU FrameWindow::BuildMenuBar() const
{
    const HMENU bar = ::CreateMenu();
    for (const MenuBarEntry& entry : MenuBar128()) {
        // An entry with a command of its own sits directly on the bar; one without opens a popup
        // of its items.
        if (entry.commandId != 0) {
            ::AppendMenuA(bar, MF_STRING, entry.commandId, entry.title);
            continue;
        }
        const HMENU popup = ::CreatePopupMenu();
        for (const MenuItemResource& item : entry.items)
            ::AppendMenuA(popup, MF_STRING | (item.grayed ? MF_GRAYED : 0), item.commandId, item.text);
        ::AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(popup), entry.title);
    }
    return bar;
}

LRESULT FrameWindow::OnMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
        case WM_CREATE: OnCreate(); return 0;
        case WM_SIZE: OnSize(); return 0;
        case WM_LBUTTONDOWN:
        case WM_MOUSEMOVE:
        case WM_LBUTTONUP:
            if (OnSplitterMouse(message, static_cast<short>(HIWORD(lParam)))) return 0;
            return ::DefWindowProcA(m_hwnd, message, wParam, lParam);
        case WM_SETCURSOR: {
            POINT at{};
            ::GetCursorPos(&at);
            ::ScreenToClient(m_hwnd, &at);
            if (reinterpret_cast<HWND>(wParam) == m_hwnd && m_rows.BarAt(at.y, RowsHeight())) {
                ::SetCursor(::LoadCursorA(nullptr, IDC_SIZENS));
                return TRUE;
            }
            return ::DefWindowProcA(m_hwnd, message, wParam, lParam);
        }
        case WM_COMMAND: OnCommand(LOWORD(wParam)); return 0;
        case WM_TIMER:
            if (wParam == DatalogMenu::kStatusTimer && m_view) m_datalog.RefreshStatus(m_view->LiveSession());
            if (wParam == ReplayMenu::kPositionTimer) m_replay.ShowPosition();
            return 0;
        case WM_DRAWITEM:
            if (m_status && reinterpret_cast<const DRAWITEMSTRUCT*>(lParam)->hwndItem == m_status->Handle())
                m_status->DrawMarked(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
            return TRUE;
        case WM_HSCROLL:
            if (reinterpret_cast<HWND>(lParam) == m_replay.Slider()) m_replay.OnSlider(wParam);
            return 0;
        case WM_INITMENU:
            if (m_view) ::SetFocus(m_view->Handle());
            return ::DefWindowProcA(m_hwnd, message, wParam, lParam);
        case WM_INITMENUPOPUP: OnInitMenuPopup(reinterpret_cast<HMENU>(wParam)); return 0;
        case WM_MENUSELECT: OnMenuSelect(LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HMENU>(lParam)); return 0;
        case WM_SETFOCUS:
            if (m_view) ::SetFocus(m_view->Handle());
            return 0;
        case kCommError: {
            const std::unique_ptr<std::string> line(reinterpret_cast<std::string*>(lParam));
            ReportCommError(line->data(), static_cast<int>(line->size()));
            return 0;
        }
        // A replay gives the live port and clock back; then the port, the
        // comm log and the run log close before the window goes.
        case WM_CLOSE:
            m_replay.Close();
            if (m_view) m_view->View().OnDestroy();
            ::DestroyWindow(m_hwnd);
            return 0;
        case WM_DESTROY:
            DetachWindow(m_hwnd);
            m_hwnd = nullptr;
            ::PostQuitMessage(0);
            return 0;
        default: return ::DefWindowProcA(m_hwnd, message, wParam, lParam);
    }
}

// "Ready" while idle; the view, then the panes in the frame's order.
void FrameWindow::OnCreate()
{
    std::vector<std::string> prompts;
    for (const auto& [id, text] : StringTable()) prompts.push_back(text.substr(0, text.find('\n')));
    for (const auto* more : {&DatalogMenu::Prompts(), &ReplayMenu::Prompts()}) {
        for (const auto& [id, text] : *more) prompts.push_back(text);
    }
    m_status = std::make_unique<StatusBar>(m_hwnd, prompts, RecordingWords(), LongestLinkWords());
    m_view = std::make_unique<ViewChild>(m_hwnd, m_font, m_services.clock, m_services.files, m_services.ports, *this,
                                         m_services.recorder, [this](int commandId) {
                                             ::EnableMenuItem(::GetMenu(m_hwnd), commandId, MF_BYCOMMAND | MF_GRAYED);
                                             ::DrawMenuBar(m_hwnd);
                                         });
    m_view->ExplainConnectFailure(m_services.whyConnectFailed);
    for (auto& pane : m_panes) pane = std::make_unique<PaneChild>(m_hwnd);
    m_pDtcPane = &m_panes[0]->Pane();
    m_pCommErrPane = &m_panes[1]->Pane();
    m_pXmitPane = &m_panes[2]->Pane();
    m_pRcvdPane = &m_panes[3]->Pane();
    LabelPanes(*this);
    m_datalog.Attach(m_hwnd, ::GetMenu(m_hwnd), *m_status, m_view->LiveSession());
    m_replay.Attach(m_hwnd, ::GetMenu(m_hwnd), *m_status);
    UseTheKeptPort();
}

// The port the user last chose in the settings, from the next connect on.
void FrameWindow::UseTheKeptPort()
{
    const uint32_t port = UserSetting(user_setting::kPort, 0);
    if (port == 0) return;
    Session& session = m_view->LiveSession();
    SessionSettings settings = session.Settings();
    settings.portIndex = static_cast<int32_t>(port) - 1;
    session.Apply(settings);
}

// The client area above the replay's slider and the status bar, where the
// splitter's rows go.
int FrameWindow::RowsHeight() const
{
    RECT client{};
    ::GetClientRect(m_hwnd, &client);
    return std::max(0, static_cast<int>(client.bottom) - m_status->Height() - m_replay.SliderHeight());
}

void FrameWindow::OnSize()
{
    if (!m_view) return;
    m_status->Resize();
    RECT client{};
    ::GetClientRect(m_hwnd, &client);
    const int rowsHeight = RowsHeight();
    const auto rows = m_rows.Layout(rowsHeight);
    const std::array<HWND, SplitterRows::kRows> windows = {m_view->Handle(), m_panes[0]->Handle(), m_panes[1]->Handle(),
                                                           m_panes[2]->Handle(), m_panes[3]->Handle()};
    for (size_t i = 0; i < windows.size(); ++i)
        ::MoveWindow(windows[i], 0, rows[i].top, client.right, rows[i].height, TRUE);
    ::MoveWindow(m_replay.Slider(), 0, rowsHeight, client.right, m_replay.SliderHeight(), TRUE);
    POINT bar{client.right / 2, rows[0].top + rows[0].height + SplitterRows::kBar / 2};
    ::ClientToScreen(m_hwnd, &bar);
    TellDebugger("splitter bar 0 at " + std::to_string(bar.x) + "," + std::to_string(bar.y));
    if (m_replay.SliderHeight() > 0) {
        POINT trough{client.right * 9 / 10, rowsHeight + m_replay.SliderHeight() / 2};  // right of the thumb at first
        ::ClientToScreen(m_hwnd, &trough);
        TellDebugger("replay slider at " + std::to_string(trough.x) + "," + std::to_string(trough.y));
    }
}

bool FrameWindow::OnSplitterMouse(UINT message, int y)
{
    if (message == WM_LBUTTONDOWN) {
        m_dragged = m_rows.BarAt(y, RowsHeight());
        if (!m_dragged) return false;
        m_dragY = y;
        ::SetCapture(m_hwnd);
        return true;
    }
    if (!m_dragged) return false;
    m_rows.Drag(*m_dragged, y - m_dragY, RowsHeight());
    m_dragY = y;
    OnSize();
    if (message == WM_LBUTTONUP) {
        m_dragged.reset();
        ::ReleaseCapture();
    }
    return true;
}

void FrameWindow::OnCommand(int commandId)
{
    if (m_datalog.OnCommand(m_view->LiveSession(), commandId) || m_replay.OnCommand(commandId)) return;
    switch (RunFrameCommand(m_view->LiveSession(), commandId)) {
        case FrameAction::kShowAbout: RunAboutDialog(m_hwnd); break;
        case FrameAction::kExit: ::PostMessageA(m_hwnd, WM_CLOSE, 0, 0); break;
        case FrameAction::kNextPane: MoveActivePane(+1); break;
        case FrameAction::kPreviousPane: MoveActivePane(-1); break;
        case FrameAction::kSayWhyConnectFailed: SayOnStatusBar(StringTable().at(kStrIdle)); break;  // the box said why
        case FrameAction::kNone: break;
    }
}

void FrameWindow::OnInitMenuPopup(HMENU popup)
{
    m_datalog.OnInitMenuPopup(popup, m_view->LiveSession());
    if (::GetMenuState(popup, kCmdConnect, MF_BYCOMMAND) == static_cast<UINT>(-1)) return;  // not Action
    const ActionMenuState offered = ActionMenuStateOf(m_view->LiveSession().State());
    ::EnableMenuItem(popup, kCmdConnect, MF_BYCOMMAND | (offered.connect ? MF_ENABLED : MF_GRAYED));
    ::EnableMenuItem(popup, kCmdDisconnect, MF_BYCOMMAND | (offered.disconnect ? MF_ENABLED : MF_GRAYED));
}

// A highlighted item's prompt, none for a popup's title or a separator;
// "Ready" again when the menu closes.
void FrameWindow::OnMenuSelect(int item, UINT flags, HMENU menu)
{
    if (flags == 0xFFFF && menu == nullptr) {
        SayOnStatusBar(StringTable().at(kStrIdle));
        m_replay.ShowPosition();
        return;
    }
    SayOnStatusBar(PromptOf(item, flags));
}

// The window's own menu (Move, Size, Close...) has its prompts under
// numbers of their own, one for each of its commands.
std::string FrameWindow::PromptOf(int item, UINT flags) const
{
    if ((flags & (MF_POPUP | MF_SEPARATOR)) != 0 || item == 0) return {};
    constexpr int kFirstSystemCommand = 0xF000, kFirstSystemPrompt = 0xEF00;
    if ((flags & MF_SYSMENU) != 0 && item >= kFirstSystemCommand)
        return StatusPrompt(kFirstSystemPrompt + ((item - kFirstSystemCommand) >> 4));
    for (const auto* prompts : {&DatalogMenu::Prompts(), &ReplayMenu::Prompts()}) {
        if (const auto prompt = prompts->find(item); prompt != prompts->end()) return prompt->second;
    }
    return StatusPrompt(item);
}

void FrameWindow::SayOnStatusBar(const std::string& text) { m_status->Say(StatusBar::kPrompt, text); }

void FrameWindow::MoveActivePane(int step)
{
    std::array<HWND, 5> rows = {m_view->Handle(), m_panes[0]->Handle(), m_panes[1]->Handle(), m_panes[2]->Handle(),
                                m_panes[3]->Handle()};
    const HWND focus = ::GetFocus();
    // When the focus is on none of the five, the step counts from the view.
    int current = 0;
    for (int row = 0; row < static_cast<int>(rows.size()); ++row) {
        if (rows[row] == focus) current = row;
    }
    const int count = static_cast<int>(rows.size());
    ::SetFocus(rows[((current + step) % count + count) % count]);
}

void FrameWindow::PostCommError(const std::string& line)
{
    // The message outlives this call, so it carries its own copy. The kCommError case frees it;
    // when posting fails no one will, so it is deleted here.
    auto* copy = new std::string(line);
    if (!::PostMessageA(m_hwnd, kCommError, 0, reinterpret_cast<LPARAM>(copy))) delete copy;
}
