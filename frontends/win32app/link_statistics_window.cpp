#include "win32app/link_statistics_window.h"

#include <commctrl.h>

#include <string>
#include <tuple>
#include <utility>

#include "win32app/window_class.h"

namespace {
constexpr int kNameColumnWidth = 260;
constexpr int kValueColumnWidth = 320;
constexpr int kOffset = 40;
constexpr int kValueRoom = 60;  // the values grow as the link goes on
}  // namespace

LinkStatisticsWindow::LinkStatisticsWindow(HWND owner) : m_owner(owner) {}

LinkStatisticsWindow::~LinkStatisticsWindow()
{
    // Never shown means never created, so there is nothing to destroy.
    if (m_hwnd == nullptr) return;
    DetachWindow(m_hwnd);
    ::DestroyWindow(m_hwnd);
}

void LinkStatisticsWindow::Create()
{
    const HINSTANCE instance = ::GetModuleHandleA(nullptr);
    RegisterWindowClass(instance, kClassName, WindowProcedure<LinkStatisticsWindow>,
                        reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1));
    // Over the frame's upper left, below its title and menu.
    RECT owner{};
    ::GetWindowRect(m_owner, &owner);
    ::CreateWindowExA(WS_EX_TOOLWINDOW, kClassName, "Link Statistics", WS_OVERLAPPEDWINDOW, owner.left + kOffset,
                      owner.top + 2 * kOffset, kNameColumnWidth + kValueColumnWidth + 40, 420, m_owner, nullptr,
                      instance, this);
    m_table = ::CreateWindowExA(WS_EX_CLIENTEDGE, WC_LISTVIEWA, "", WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_NOSORTHEADER,
                                0, 0, 10, 10, m_hwnd, nullptr, instance, nullptr);
    for (const auto& [index, title, width] :
         {std::tuple{0, "Figure", kNameColumnWidth}, std::tuple{1, "Value", kValueColumnWidth}}) {
        LVCOLUMNA column{};
        column.mask = LVCF_TEXT | LVCF_WIDTH;
        column.pszText = const_cast<char*>(title);
        column.cx = width;
        ::SendMessageA(m_table, LVM_INSERTCOLUMNA, index, reinterpret_cast<LPARAM>(&column));
    }
}

void LinkStatisticsWindow::Show()
{
    if (m_hwnd == nullptr) Create();
    ::ShowWindow(m_hwnd, SW_SHOW);
    ::SetForegroundWindow(m_hwnd);
}

// Row by row in place, so the table does not flicker or lose its scroll.
void LinkStatisticsWindow::Refresh(const LinkFigures& figures)
{
    if (!Visible()) return;
    const auto rows = LinkTableRows(figures);
    while (::SendMessageA(m_table, LVM_GETITEMCOUNT, 0, 0) > static_cast<LRESULT>(rows.size()))
        ::SendMessageA(m_table, LVM_DELETEITEM, rows.size(), 0);
    for (size_t row = 0; row < rows.size(); ++row) {
        LVITEMA item{};
        item.iItem = static_cast<int>(row);
        if (::SendMessageA(m_table, LVM_GETITEMCOUNT, 0, 0) <= static_cast<LRESULT>(row)) {
            item.mask = LVIF_TEXT;
            item.pszText = const_cast<char*>("");
            ::SendMessageA(m_table, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item));
        }
        for (const auto& [column, text] : {std::pair{0, &rows[row].first}, std::pair{1, &rows[row].second}}) {
            item.iSubItem = column;
            item.pszText = const_cast<char*>(text->c_str());
            ::SendMessageA(m_table, LVM_SETITEMTEXTA, row, reinterpret_cast<LPARAM>(&item));
        }
    }
    if (!m_sized && !rows.empty()) SizeToTheTexts();
}

// The window as large as its table's texts, measured once they are in.
void LinkStatisticsWindow::SizeToTheTexts()
{
    int width = 0;
    for (int column = 0; column < 2; ++column) {
        ::SendMessageA(m_table, LVM_SETCOLUMNWIDTH, column, LVSCW_AUTOSIZE_USEHEADER);
        width += static_cast<int>(::SendMessageA(m_table, LVM_GETCOLUMNWIDTH, column, 0));
    }
    const int valueWidth = static_cast<int>(::SendMessageA(m_table, LVM_GETCOLUMNWIDTH, 1, 0));
    ::SendMessageA(m_table, LVM_SETCOLUMNWIDTH, 1, valueWidth + kValueRoom);
    const auto rows = static_cast<int>(::SendMessageA(m_table, LVM_GETITEMCOUNT, 0, 0));
    RECT row{LVIR_BOUNDS, 0, 0, 0}, header{};
    ::SendMessageA(m_table, LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&row));
    ::GetWindowRect(reinterpret_cast<HWND>(::SendMessageA(m_table, LVM_GETHEADER, 0, 0)), &header);
    RECT outer{0, 0, width + kValueRoom + ::GetSystemMetrics(SM_CXVSCROLL),
               (header.bottom - header.top) + rows * (row.bottom - row.top) + 8};
    ::AdjustWindowRectEx(&outer, WS_OVERLAPPEDWINDOW, FALSE, WS_EX_TOOLWINDOW | WS_EX_CLIENTEDGE);
    ::SetWindowPos(m_hwnd, nullptr, 0, 0, outer.right - outer.left, outer.bottom - outer.top,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    m_sized = true;
}

// Closing hides it, as Escape does: the menu shows it again with its place.
LRESULT LinkStatisticsWindow::OnMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
        case WM_SIZE: ::MoveWindow(m_table, 0, 0, LOWORD(lParam), HIWORD(lParam), TRUE); return 0;
        case WM_CLOSE: ::ShowWindow(m_hwnd, SW_HIDE); return 0;
        case WM_SETFOCUS: ::SetFocus(m_table); return 0;  // its keys scroll the table
        case WM_KEYDOWN:
            if (wParam == VK_ESCAPE) ::ShowWindow(m_hwnd, SW_HIDE);
            return 0;
        case WM_NOTIFY: {
            const auto* key = reinterpret_cast<const NMLVKEYDOWN*>(lParam);
            if (key->hdr.hwndFrom == m_table && key->hdr.code == LVN_KEYDOWN && key->wVKey == VK_ESCAPE)
                ::ShowWindow(m_hwnd, SW_HIDE);
            return 0;
        }
        default: return ::DefWindowProcA(m_hwnd, message, wParam, lParam);
    }
}
