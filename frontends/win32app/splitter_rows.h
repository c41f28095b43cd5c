#pragma once
// The frame's rows, as a static splitter lays them out: every row but the
// last at its ideal height, top down, and the last taking what is left, with
// a bar between each two rows that the user drags. In a window too short
// for that, the panes give up height first, the lowest first, each down to
// its least; only then does the view on top. A drag moves the line between
// the two rows beside the bar, neither below its least, and keeps the
// heights it leaves as the rows' ideal ones. Plain numbers in pixels: built
// and checked on any system.
#include <array>
#include <optional>

class SplitterRows {
public:
    static constexpr int kRows = 5;  // the view, then the four panes
    static constexpr int kBar = 4;
    static constexpr int kLeast = 10;

    struct Row {
        int top = 0, height = 0;
    };

    SplitterRows(int viewHeight, int paneHeight);

    // Each row's place in a client area this tall.
    std::array<Row, kRows> Layout(int clientHeight) const;
    // The bar under the row at `y`, if one is there: 0 is under the view.
    std::optional<int> BarAt(int y, int clientHeight) const;
    // The bar dragged by `dy` pixels, down when positive.
    void Drag(int bar, int dy, int clientHeight);
    // The client height at which every row is at its ideal height.
    int NaturalHeight() const;

private:
    std::array<int, kRows> m_ideal{};
};
