#include "win32app/splitter_rows.h"

#include <algorithm>
#include <numeric>

SplitterRows::SplitterRows(int viewHeight, int paneHeight)
{
    m_ideal.fill(paneHeight);
    m_ideal[0] = viewHeight;
}

std::array<SplitterRows::Row, SplitterRows::kRows> SplitterRows::Layout(int clientHeight) const
{
    constexpr size_t kLast = kRows - 1;
    std::array<int, kRows> heights = m_ideal;
    heights[kLast] = std::min(kLeast, m_ideal[kLast]);
    const int room = std::max(0, clientHeight - (kRows - 1) * kBar);
    int over = std::accumulate(heights.begin(), heights.end(), 0) - room;
    const auto giveUp = [&](size_t row, int least) {
        const int given = std::clamp(heights[row] - least, 0, std::max(0, over));
        heights[row] -= given;
        over -= given;
    };
    // Short of room: the panes above the last, the lowest first, down to
    // their least; then the view; then every pane, the lowest first.
    for (size_t row = kLast - 1; row > 0; --row) giveUp(row, std::min(kLeast, m_ideal[row]));
    giveUp(0, 0);
    for (size_t row = kLast; row > 0; --row) giveUp(row, 0);
    if (over < 0) heights[kLast] -= over;  // room to spare: the last row's
    std::array<Row, kRows> rows{};
    int top = 0;
    for (size_t i = 0; i < rows.size(); ++i) {
        rows[i] = {top, heights[i]};
        top += heights[i] + kBar;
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
    const auto above = static_cast<size_t>(bar), below = above + 1;
    // The line moves as far as both rows keep their least (a squeezed row
    // may already be under it: then it only grows).
    const int least = std::min(0, kLeast - rows[above].height);
    const int most = std::max(0, rows[below].height - kLeast);
    const int moved = std::clamp(dy, least, most);
    m_ideal[above] = rows[above].height + moved;
    if (below + 1 < rows.size()) m_ideal[below] = rows[below].height - moved;
}

int SplitterRows::NaturalHeight() const
{
    return std::accumulate(m_ideal.begin(), m_ideal.end(), 0) + (kRows - 1) * kBar;
}
