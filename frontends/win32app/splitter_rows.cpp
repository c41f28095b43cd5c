#include "win32app/splitter_rows.h"

#include <algorithm>
#include <numeric>

SplitterRows::SplitterRows(int viewHeight, int paneHeight) : m_viewHeight(viewHeight) { m_panes.fill(paneHeight); }

std::array<SplitterRows::Row, SplitterRows::kRows> SplitterRows::Layout(int clientHeight) const
{
    const int bars = (kRows - 1) * kBar;
    const int panes = std::accumulate(m_panes.begin(), m_panes.end(), 0);
    std::array<Row, kRows> rows{};
    rows[0].height = std::max(0, clientHeight - bars - panes);
    int top = rows[0].height + kBar;
    for (size_t i = 0; i < m_panes.size(); ++i) {
        rows[i + 1] = {top, m_panes[i]};
        top += m_panes[i] + kBar;
    }
    return rows;
}

std::optional<int> SplitterRows::BarAt(int y, int clientHeight) const
{
    const auto rows = Layout(clientHeight);
    for (int bar = 0; bar < kRows - 1; ++bar) {
        const int top = rows[static_cast<size_t>(bar)].top + rows[static_cast<size_t>(bar)].height;
        if (y >= top && y < top + kBar) return bar;
    }
    return std::nullopt;
}

void SplitterRows::Drag(int bar, int dy, int clientHeight)
{
    if (bar < 0 || bar >= kRows - 1) return;
    const auto rows = Layout(clientHeight);
    const int above = rows[static_cast<size_t>(bar)].height;
    const int below = m_panes[static_cast<size_t>(bar)];
    // The line moves as far as both rows keep their least (a squeezed view
    // may already be under it: then it only grows).
    const int least = std::min(0, kLeast - above), most = std::max(0, below - kLeast);
    const int moved = std::clamp(dy, least, most);
    if (bar > 0) m_panes[static_cast<size_t>(bar - 1)] += moved;
    m_panes[static_cast<size_t>(bar)] -= moved;
}

int SplitterRows::NaturalHeight() const
{
    return m_viewHeight + std::accumulate(m_panes.begin(), m_panes.end(), 0) + (kRows - 1) * kBar;
}
