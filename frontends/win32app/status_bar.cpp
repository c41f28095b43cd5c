#include "win32app/status_bar.h"

#include <commctrl.h>

#include <algorithm>

#include "res/resource_ids.h"
#include "res/resources.h"
#include "win32app/debugger_words.h"

namespace {

constexpr COLORREF kRecordingText = RGB(255, 255, 255), kRecordingBackground = RGB(176, 0, 0);
constexpr COLORREF kWarningText = RGB(176, 0, 0);
constexpr int kPartPadding = 16;  // the part's borders and the text's margins

}  // namespace

StatusBar::StatusBar(HWND frame, const std::vector<std::string>& prompts,
                     const std::vector<std::string>& recordingWords, const std::vector<std::string>& linkLines)
{
    m_hwnd = ::CreateWindowExA(0, STATUSCLASSNAMEA, "", WS_CHILD | WS_VISIBLE | SBARS_SIZEGRIP, 0, 0, 0, 0, frame,
                               nullptr, ::GetModuleHandleA(nullptr), nullptr);
    m_promptWidth = TextWidth(prompts);
    m_recordingWidth = TextWidth(recordingWords);
    m_linkWidth = TextWidth(linkLines);
    m_indicatorWidth = TextWidth({StringTable().at(kStrIndicatorCaps), StringTable().at(kStrIndicatorNum),
                                  StringTable().at(kStrIndicatorScroll)});
    Resize();
    Say(kPrompt, StringTable().at(kStrIdle));
    ShowLockKeys();
}

int StatusBar::TextWidth(const std::vector<std::string>& texts) const
{
    const HDC dc = ::GetDC(m_hwnd);
    const HGDIOBJ old = ::SelectObject(dc, reinterpret_cast<HFONT>(::SendMessageA(m_hwnd, WM_GETFONT, 0, 0)));
    int widest = 0;
    for (const std::string& text : texts) {
        SIZE size{};
        ::GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &size);
        widest = std::max(widest, static_cast<int>(size.cx));
    }
    ::SelectObject(dc, old);
    ::ReleaseDC(m_hwnd, dc);
    return widest + kPartPadding;
}

int StatusBar::Height() const
{
    RECT place{};
    ::GetWindowRect(m_hwnd, &place);
    return place.bottom - place.top;
}

int StatusBar::NaturalWidth() const
{
    return m_promptWidth + m_recordingWidth + m_linkWidth + 3 * m_indicatorWidth + ::GetSystemMetrics(SM_CXVSCROLL);
}

// The indicators keep their width at the right; the link's figures take
// what the prompt and the recording's word leave.
void StatusBar::Resize()
{
    ::SendMessageA(m_hwnd, WM_SIZE, 0, 0);
    RECT client{};
    ::GetClientRect(m_hwnd, &client);
    const int grip = ::GetSystemMetrics(SM_CXVSCROLL);
    const int indicators = client.right - grip - 3 * m_indicatorWidth;
    const int link = std::max(m_promptWidth + m_recordingWidth + m_indicatorWidth, indicators);
    const int rights[kParts] = {m_promptWidth,           m_promptWidth + m_recordingWidth, link,
                                link + m_indicatorWidth, link + 2 * m_indicatorWidth,      -1};
    ::SendMessageA(m_hwnd, SB_SETPARTS, kParts, reinterpret_cast<LPARAM>(rights));
}

void StatusBar::Say(Part part, const std::string& text, bool marked)
{
    if (text == m_texts[part] && marked == m_marked[part]) return;  // a new bar shows every part empty
    m_texts[part] = text;
    m_marked[part] = marked;
    if (part == kPrompt) TellDebugger("status: " + text);
    if (marked) {
        ::SendMessageA(m_hwnd, SB_SETTEXTA, part | SBT_OWNERDRAW, static_cast<LPARAM>(part));
        ::InvalidateRect(m_hwnd, nullptr, FALSE);
        return;
    }
    ::SendMessageA(m_hwnd, SB_SETTEXTA, part, reinterpret_cast<LPARAM>(text.c_str()));
}

void StatusBar::ShowLockKeys()
{
    const struct {
        Part part;
        int key, text;
    } locks[] = {{kCaps, VK_CAPITAL, kStrIndicatorCaps},
                 {kNum, VK_NUMLOCK, kStrIndicatorNum},
                 {kScroll, VK_SCROLL, kStrIndicatorScroll}};
    for (const auto& lock : locks) {
        const std::string text = (::GetKeyState(lock.key) & 1) != 0 ? StringTable().at(lock.text) : "";
        if (text != m_texts[lock.part]) Say(lock.part, text);
    }
}

// The recording's word white on red; a warning red on the bar's grey.
void StatusBar::DrawMarked(const DRAWITEMSTRUCT& item) const
{
    if (item.itemID >= kParts) return;
    const bool recording = item.itemID == kRecording;
    const std::string& text = m_texts[item.itemID];
    RECT place = item.rcItem;
    if (recording) {
        const HBRUSH background = ::CreateSolidBrush(kRecordingBackground);
        ::FillRect(item.hDC, &place, background);
        ::DeleteObject(background);
    }
    ::SetBkMode(item.hDC, TRANSPARENT);
    ::SetTextColor(item.hDC, recording ? kRecordingText : kWarningText);
    place.left += 4;
    ::DrawTextA(item.hDC, text.c_str(), static_cast<int>(text.size()), &place,
                DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX);
}
