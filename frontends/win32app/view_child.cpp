#include "win32app/view_child.h"

#include <commdlg.h>

#include "platform/paths/utf8_path.h"
#include "view/larkspin_view.h"
#include "win32app/debugger_words.h"
#include "win32app/gdi_draw_context.h"
#include "win32app/template_dialogs.h"
#include "win32app/window_class.h"

namespace {
constexpr UINT kInvalidate = WM_APP + 1;  // posted: repaint without erasing
constexpr UINT_PTR kDtcTimer = 1;
constexpr UINT kDtcTimerMs = 1000;  // the monitor runs even while nothing paints
}  // namespace

void ViewChild::Register(HINSTANCE instance)
{
    RegisterWindowClass(instance, kClassName, WindowProcedure<ViewChild>,
                        static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
}

ViewChild::ViewChild(HWND parent, HFONT font, Clock& clock, FileSystem& files, PortOpener& ports, MainFramePanes& panes,
                     Recorder* recorder, GrayCommand grayCommand)
    : m_font(font),
      m_grayCommand(std::move(grayCommand)),
      m_session({clock, *this, files, ports, *this, panes, recorder})
{
    m_hwnd = ::CreateWindowExA(0, kClassName, "", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, 0, 10, 10, parent, nullptr,
                               ::GetModuleHandleA(nullptr), this);
    ::SetTimer(m_hwnd, kDtcTimer, kDtcTimerMs, nullptr);
}

ViewChild::~ViewChild()
{
    ::KillTimer(m_hwnd, kDtcTimer);
    // Detached before DestroyWindow, so its messages no longer reach the object. The session is
    // destroyed after this body, when the window is already gone.
    DetachWindow(m_hwnd);
    ::DestroyWindow(m_hwnd);
}

LRESULT ViewChild::OnMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
        case WM_PAINT: OnPaint(); return 0;
        // Ticks keep coming while a modal dialog is open, since the dialog's own message loop
        // dispatches them.
        case WM_TIMER: View().RunDtcMonitorWhenDue(); return 0;
        case WM_LBUTTONDOWN: ::SetFocus(m_hwnd); return 0;
        case kInvalidate: ::InvalidateRect(m_hwnd, nullptr, FALSE); return 0;
        default: return ::DefWindowProcA(m_hwnd, message, wParam, lParam);
    }
}

// Each paint is told to a debugger when debugging (KESTRANE_DEBUG), so that
// paints can be set against cycles.
void ViewChild::OnPaint()
{
    TellDebugger("view painted");
    PAINTSTRUCT paint{};
    const HDC dc = ::BeginPaint(m_hwnd, &paint);
    {
        GdiDrawContext context(dc, m_font);
        View().OnDraw(context);
    }
    ::EndPaint(m_hwnd, &paint);
}

void ViewChild::Invalidate() { ::PostMessageA(m_hwnd, kInvalidate, 0, 0); }

void ViewChild::GrayMenuItem(int commandId) { m_grayCommand(commandId); }

// "Connection failed!" stands as it is; the reason, when one is known, goes
// under it in the same box.
void ViewChild::MessageBox(const std::string& text, const std::string& caption)
{
    std::string shown = text;
    if (text == CLarkspinView::kConnectionFailed && m_whyConnectFailed) {
        if (const std::string why = m_whyConnectFailed(); !why.empty()) shown += "\n\n" + why;
    }
    TellDebugger("box: " + caption + ": " + shown);
    ::MessageBoxW(::GetAncestor(m_hwnd, GA_ROOT), Utf8Path(shown).wstring().c_str(),
                  Utf8Path(caption).wstring().c_str(), MB_OK | MB_ICONWARNING);
}

// At C:\ with the default name, hiding the read-only box and asking before
// a file is replaced, as the program always has.
std::optional<std::string> ViewChild::ChooseSaveFile(const SaveFileRequest& request)
{
    // Wide, as paths outside the ANSI code page need; handed on in UTF-8.
    wchar_t file[MAX_PATH] = {};
    const std::wstring name = Utf8Path(request.defaultName + "." + request.defaultExtension).wstring();
    name.copy(file, MAX_PATH - 1);
    const std::wstring extension = Utf8Path(request.defaultExtension).wstring();
    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = ::GetAncestor(m_hwnd, GA_ROOT);
    dialog.lpstrFile = file;
    dialog.nMaxFile = MAX_PATH;
    dialog.lpstrInitialDir = L"C:\\";
    dialog.lpstrDefExt = extension.c_str();
    dialog.Flags = OFN_HIDEREADONLY | (request.overwritePrompt ? OFN_OVERWRITEPROMPT : 0);
    if (!::GetSaveFileNameW(&dialog)) return std::nullopt;
    return Utf8Of(std::filesystem::path(file));
}

bool ViewChild::RunSettings(SettingsDialogData& data)
{
    return RunSettingsDialog(::GetAncestor(m_hwnd, GA_ROOT), data);
}
bool ViewChild::RunCustomCommand(CustomCommandDialogData& data)
{
    return RunCustomCommandDialog(::GetAncestor(m_hwnd, GA_ROOT), data);
}
bool ViewChild::RunMonitorAddresses(MonitorAddressDialogData& data)
{
    return RunMonitorAddressDialog(::GetAncestor(m_hwnd, GA_ROOT), data);
}
