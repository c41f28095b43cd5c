#include "panes/list_disp.h"

#include <algorithm>
#include <utility>

#include "platform/draw_context.h"
#include "panes/text_cell.h"

namespace {

// Room reserved up front by the pane's label, so that storing a line seldom
// reallocates. Told apart by the first letter on purpose: "Comm err: ",
// "DTC Code: " and "RCVD: " each have their own, and "XMIT: " takes the rest.
size_t ReservedLinesFor(const std::string& label)
{
    switch (label.empty() ? '\0' : label[0]) {
        case 'C': return 30;
        case 'D': return 15;
        case 'R': return 200;
        default: return 50;
    }
}

}  // namespace

CListDisp::CListDisp(PaneWindow& window) : m_window(window) {}

void CListDisp::SetLabel(const std::string& label)
{
    m_label = label;
    MutexLock lock(m_lock);
    m_lines.reserve(ReservedLinesFor(label));
}

void CListDisp::AppendLine(const std::string& text)
{
    std::string line = m_label + text;
    if (m_observer) m_observer(line);
    {
        MutexLock lock(m_lock);
        m_maxLineLen = std::max(m_maxLineLen, static_cast<int>(line.size()));
        m_lines.push_back(std::move(line));
        // Old lines go a hundred at a time, so the move happens once per hundred lines.
        if (static_cast<int>(m_lines.size()) > kMaxLines) {
            m_lines.erase(m_lines.begin(), m_lines.begin() + kLinesDropped);
        }
        // The total height is the last paint's, so it does not yet count the
        // lines added since; the scroll view limits the position to its range.
        m_window.ScrollToPosition(0, m_scrollSizes.totalHeight - m_window.WindowHeight());
        m_showEndAtPaint = true;
    }
    m_window.Invalidate();
}

// An emptied pane must not go on showing its old lines until something
// else repaints it.
void CListDisp::ClearLines()
{
    {
        MutexLock lock(m_lock);
        m_lines.clear();
        m_lines.shrink_to_fit();
    }
    m_window.Invalidate();
}

void CListDisp::OnInitialUpdate()
{
    MutexLock lock(m_lock);
    m_scrollSizes = {100, 100, 10, 10, 1, 1};
    m_window.SetScrollSizes(m_scrollSizes);
}

void CListDisp::OnDraw(DrawContext& dc)
{
    MutexLock lock(m_lock);
    const int width = m_maxLineLen * g_charWidth;
    const int height = static_cast<int>(m_lines.size()) * g_lineHeight;
    m_scrollSizes = {width, height, width / 10, height / 10, g_charWidth, g_lineHeight};
    m_window.SetScrollSizes(m_scrollSizes);
    if (std::exchange(m_showEndAtPaint, false)) m_window.ShowEnd();
    for (size_t i = 0; i < m_lines.size(); ++i) {
        const std::string& line = m_lines[i];
        dc.TextOut(g_charWidth, static_cast<int>(i) * g_lineHeight, line.c_str(), static_cast<int>(line.size()));
    }
}

std::vector<std::string> CListDisp::Lines() const
{
    MutexLock lock(m_lock);
    return m_lines;
}
