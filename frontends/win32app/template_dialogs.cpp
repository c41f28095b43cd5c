#include "win32app/template_dialogs.h"

#include <algorithm>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "platform/serial_device.h"
#include "res/resources.h"
#include "view/command_parsers.h"
#include "win32app/dialog_template_image.h"
#include "win32app/program_icon.h"
#include "win32app/user_settings.h"

namespace {

// A dialog's template and what it does with its controls, for its procedure.
struct Exchange {
    // References only: both objects must outlive the dialog, as they do while RunTemplateDialog
    // waits for it.
    const DialogTemplate& layout;
    const DialogExchange& exchange;
};

// A double-click on a list's line chooses it, as OK would.
bool IsListDoubleClick(WPARAM wParam, LPARAM lParam)
{
    char windowClass[16] = {};
    return HIWORD(wParam) == LBN_DBLCLK &&
           ::GetClassNameA(reinterpret_cast<HWND>(lParam), windowClass, sizeof windowClass) > 0 &&
           ::lstrcmpiA(windowClass, "ListBox") == 0;
}

// Over the middle of the window it belongs to, inside the screen's work area.
void CentreOverOwner(HWND dialog)
{
    const HWND owner = ::GetWindow(dialog, GW_OWNER);
    if (owner == nullptr) return;
    RECT over{}, place{}, work{};
    ::GetWindowRect(owner, &over);
    ::GetWindowRect(dialog, &place);
    MONITORINFO monitor{sizeof monitor, {}, {}, 0};
    ::GetMonitorInfoA(::MonitorFromWindow(owner, MONITOR_DEFAULTTONEAREST), &monitor);
    work = monitor.rcWork;
    const int width = place.right - place.left, height = place.bottom - place.top;
    int left = (over.left + over.right - width) / 2, top = (over.top + over.bottom - height) / 2;
    left = std::max(static_cast<int>(work.left), std::min(left, static_cast<int>(work.right) - width));
    top = std::max(static_cast<int>(work.top), std::min(top, static_cast<int>(work.bottom) - height));
    ::SetWindowPos(dialog, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// A text's width in its control's font, and the room a check box's or
// radio button's box takes beside it.
int TextWidth(HWND control, const std::wstring& text)
{
    const HDC dc = ::GetDC(control);
    const HGDIOBJ old = ::SelectObject(dc, reinterpret_cast<HFONT>(::SendMessageW(control, WM_GETFONT, 0, 0)));
    SIZE size{};
    ::GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
    ::SelectObject(dc, old);
    ::ReleaseDC(control, dc);
    return size.cx;
}

// The template's sizes are in dialog units of the font it names, which the
// system maps to a font of its own: a text measured wider than its control
// in that font widens the control, and the dialog grows to hold it, so that
// no text is cut whatever the font turns out to be.
void FitControlsToTheirTexts(HWND dialog)
{
    RECT needed{};
    ::GetClientRect(dialog, &needed);
    const RECT client = needed;
    for (HWND control = ::GetWindow(dialog, GW_CHILD); control; control = ::GetWindow(control, GW_HWNDNEXT)) {
        wchar_t kind[16] = {};
        ::GetClassNameW(control, kind, 16);
        const LONG style = ::GetWindowLongW(control, GWL_STYLE);
        const bool label = ::lstrcmpiW(kind, L"Static") == 0 && (style & SS_TYPEMASK) <= SS_RIGHT;
        const LONG buttonType = style & BS_TYPEMASK;
        const bool box = ::lstrcmpiW(kind, L"Button") == 0 && buttonType != BS_GROUPBOX &&
                         buttonType != BS_PUSHBUTTON && buttonType != BS_DEFPUSHBUTTON;
        RECT place{};
        ::GetWindowRect(control, &place);
        ::MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&place), 2);
        if (label || box) {
            wchar_t text[256] = {};
            ::GetWindowTextW(control, text, 256);
            const int width = TextWidth(control, text) + (box ? ::GetSystemMetrics(SM_CXMENUCHECK) + 6 : 2);
            if (*text != 0 && width > place.right - place.left) {
                place.right = place.left + width;
                ::SetWindowPos(control, nullptr, 0, 0, width, place.bottom - place.top,
                               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
            }
        }
        needed.right = std::max(needed.right, place.right + 4);
    }
    if (needed.right <= client.right) return;
    RECT outer{};
    ::GetWindowRect(dialog, &outer);
    ::SetWindowPos(dialog, nullptr, 0, 0, outer.right - outer.left + needed.right - client.right,
                   outer.bottom - outer.top, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

INT_PTR CALLBACK Procedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        FitControlsToTheirTexts(dialog);
        CentreOverOwner(dialog);
        ::SetWindowLongPtrA(dialog, DWLP_USER, lParam);
        const auto* run = reinterpret_cast<const Exchange*>(lParam);
        for (const DialogControl& control : run->layout.controls) {
            if (control.kind != ControlKind::kDropDownList) continue;
            for (const char* item : control.items)
                ::SendDlgItemMessageA(dialog, control.id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
        }
        if (run->exchange.fill) run->exchange.fill(dialog);
        return TRUE;
    }
    if (message != WM_COMMAND) return FALSE;
    const int id = IsListDoubleClick(wParam, lParam) ? IDOK : LOWORD(wParam);
    if (id != IDOK && id != IDCANCEL) return FALSE;
    const auto* run = reinterpret_cast<const Exchange*>(::GetWindowLongPtrA(dialog, DWLP_USER));
    if (id == IDOK && run->exchange.read) run->exchange.read(dialog);
    ::EndDialog(dialog, id);
    return TRUE;
}

bool Run(HWND owner, int templateId, const DialogExchange& exchange)
{
    return RunTemplateDialog(owner, Dialog(templateId), exchange);
}

int Checked(HWND dialog, int id) { return ::IsDlgButtonChecked(dialog, id) == BST_CHECKED ? 1 : 0; }
void Check(HWND dialog, int id, int on) { ::CheckDlgButton(dialog, id, on != 0 ? BST_CHECKED : BST_UNCHECKED); }
// Gives -1 (CB_ERR) when nothing is selected.
int Selected(HWND dialog, int id) { return static_cast<int>(::SendDlgItemMessageA(dialog, id, CB_GETCURSEL, 0, 0)); }
void Select(HWND dialog, int id, int index) { ::SendDlgItemMessageA(dialog, id, CB_SETCURSEL, index, 0); }

}  // namespace

// The icon is given at run time: the program's icon is made, not a resource.
bool RunTemplateDialog(HWND owner, const DialogTemplate& layout, const DialogExchange& exchange)
{
    // Has to stay alive until the modal call returns, as the dialog is made from its bytes.
    const std::vector<uint16_t> image = DialogTemplateImage(layout, 0);
    const Exchange run{layout, exchange};
    const INT_PTR result = ::DialogBoxIndirectParamW(::GetModuleHandleA(nullptr),
                                                     reinterpret_cast<LPCDLGTEMPLATEW>(image.data()), owner,
                                                     Procedure, reinterpret_cast<LPARAM>(&run));
    // Cancel and a dialog that could not be made (0 or -1) both give false.
    return result == IDOK;
}

// Read wide and kept as UTF-8, as every text of the program is: the ANSI
// calls would turn what the code page lacks ("Łódź", "試験") into '?'.
std::string DialogText(HWND dialog, int id)
{
    wchar_t wide[256] = {};
    ::GetDlgItemTextW(dialog, id, wide, static_cast<int>(std::size(wide)));
    const int bytes = ::WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    if (bytes <= 1) return {};
    std::string text(static_cast<size_t>(bytes), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, wide, -1, text.data(), bytes, nullptr, nullptr);
    text.resize(static_cast<size_t>(bytes - 1));
    return text;
}

// Limits what the user can type, not text set by the program.
void LimitText(HWND dialog, int id, size_t characters) { ::SendDlgItemMessageA(dialog, id, EM_LIMITTEXT, characters, 0); }

namespace {

// A port's name ("COM7 - USB Serial Port") is longer than the template's
// list allows: the list grows as far as the group box around it lets it,
// and its drop-down shows every name whole.
void WidenForTheNames(HWND dialog, HWND list)
{
    int longest = 0;
    const auto items = static_cast<int>(::SendMessageW(list, CB_GETCOUNT, 0, 0));
    for (int item = 0; item < items; ++item) {
        const auto length = ::SendMessageW(list, CB_GETLBTEXTLEN, item, 0);
        std::wstring text(static_cast<size_t>(std::max<LRESULT>(length, 0)) + 1, L'\0');
        ::SendMessageW(list, CB_GETLBTEXT, item, reinterpret_cast<LPARAM>(text.data()));
        text.resize(static_cast<size_t>(std::max<LRESULT>(length, 0)));
        longest = std::max(longest, TextWidth(list, text));
    }
    const int needed = longest + ::GetSystemMetrics(SM_CXVSCROLL) + 12;
    ::SendMessageW(list, CB_SETDROPPEDWIDTH, needed, 0);
    RECT place{};
    ::GetWindowRect(list, &place);
    ::MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&place), 2);
    int room = needed;
    for (HWND box = ::GetWindow(dialog, GW_CHILD); box; box = ::GetWindow(box, GW_HWNDNEXT)) {
        RECT group{};
        ::GetWindowRect(box, &group);
        ::MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&group), 2);
        const bool around = (::GetWindowLongW(box, GWL_STYLE) & BS_TYPEMASK) == BS_GROUPBOX &&
                            group.left <= place.left && group.right > place.left && group.top <= place.top &&
                            group.bottom >= place.bottom;
        if (around) room = std::min(room, static_cast<int>(group.right - place.left) - 6);
    }
    // A combo box's height is that of its field and its list together.
    RECT dropped{};
    ::SendMessageW(list, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&dropped));
    const int width = std::max(static_cast<int>(place.right - place.left), room);
    ::SetWindowPos(list, nullptr, 0, 0, width, dropped.bottom - dropped.top, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// The template's COM1..COM4 first, then every other port the system has;
// each with what the system calls it ("COM7 - USB Serial Port"). An item's
// data is its port's number, the one chosen selected (added when the
// system no longer has it).
void FillPorts(HWND dialog, int chosenNumber)
{
    const HWND list = ::GetDlgItem(dialog, kCtlPort);
    const std::vector<NamedPort> system = SystemPorts();
    const auto describe = [&system](int number) {
        std::string text = "COM" + std::to_string(number);
        for (const NamedPort& port : system) {
            if (port.number == number && !port.description.empty()) text += " - " + port.description;
        }
        return text;
    };
    const auto add = [list](int number, const std::string& text) {
        const LRESULT item = ::SendMessageA(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
        ::SendMessageA(list, CB_SETITEMDATA, item, number);
    };
    ::SendMessageA(list, CB_RESETCONTENT, 0, 0);
    for (int number = 1; number <= 4; ++number) add(number, describe(number));
    for (const NamedPort& port : system) {
        if (port.number > 4) add(port.number, describe(port.number));
    }
    WidenForTheNames(dialog, list);
    const auto items = static_cast<int>(::SendMessageA(list, CB_GETCOUNT, 0, 0));
    for (int item = 0; item < items; ++item) {
        if (static_cast<int>(::SendMessageA(list, CB_GETITEMDATA, item, 0)) != chosenNumber) continue;
        ::SendMessageA(list, CB_SETCURSEL, item, 0);
        return;
    }
    add(chosenNumber, "COM" + std::to_string(chosenNumber));
    ::SendMessageA(list, CB_SETCURSEL, items, 0);
}

int ChosenPortNumber(HWND dialog)
{
    const HWND list = ::GetDlgItem(dialog, kCtlPort);
    const LRESULT item = ::SendMessageA(list, CB_GETCURSEL, 0, 0);
    return item == CB_ERR ? 1 : static_cast<int>(::SendMessageA(list, CB_GETITEMDATA, item, 0));
}

}  // namespace

// The port is kept for the next run.
bool RunSettingsDialog(HWND owner, SettingsDialogData& data)
{
    const bool chosen = Run(owner, kDlgSettings, {
                       [&](HWND d) {
                           FillPorts(d, data.m_port + 1);
                           Check(d, kCtlDisplayComm, data.m_displayCommData);
                           Select(d, kCtlLogDelay, data.m_logDelay);
                           Check(d, kCtlFiltered, data.m_filtered);
                           Check(d, kCtlRaw, data.m_raw);
                       },
                       [&](HWND d) {
                           data.m_port = ChosenPortNumber(d) - 1;
                           data.m_displayCommData = Checked(d, kCtlDisplayComm);
                           data.m_logDelay = Selected(d, kCtlLogDelay);
                           data.m_filtered = Checked(d, kCtlFiltered);
                           data.m_raw = Checked(d, kCtlRaw);
                       }});
    if (chosen) KeepUserSetting(user_setting::kPort, static_cast<uint32_t>(data.m_port + 1));
    return chosen;
}

bool RunCustomCommandDialog(HWND owner, CustomCommandDialogData& data)
{
    return Run(owner, kDlgCustomCommand, {
                       [&](HWND d) {
                           LimitText(d, kCtlFirstEdit, kCustomCommandMaxChars);
                           ::SetDlgItemTextA(d, kCtlFirstEdit, data.m_command.c_str());
                       },
                       [&](HWND d) { data.m_command = DialogText(d, kCtlFirstEdit); }});
}

bool RunMonitorAddressDialog(HWND owner, MonitorAddressDialogData& data)
{
    return Run(owner, kDlgMonitorAddresses, {
                       [&](HWND d) {
                           // Slot i uses the control id kCtlFirstEdit + i, so the edits' ids must
                           // stay consecutive: slot 2 is kCtlFirstEdit + 2.
                           for (int i = 0; i < kMonitorSlots; ++i) {
                               LimitText(d, kCtlFirstEdit + i, kMonitorAddressMaxChars);
                               ::SetDlgItemTextA(d, kCtlFirstEdit + i, data.m_addr[i].c_str());
                           }
                       },
                       [&](HWND d) {
                           for (int i = 0; i < kMonitorSlots; ++i) data.m_addr[i] = DialogText(d, kCtlFirstEdit + i);
                       }});
}

// The About box's first control is the icon.
void RunAboutDialog(HWND owner)
{
    // GW_CHILD gives the child at the top of the Z order, which is the template's first control,
    // so the icon must stay first there. The empty read is skipped on OK.
    Run(owner, kDlgAbout, {
                [](HWND d) {
                    ::SendMessageA(::GetWindow(d, GW_CHILD), STM_SETICON, reinterpret_cast<WPARAM>(ProgramIcon()), 0);
                },
                {}});
}
