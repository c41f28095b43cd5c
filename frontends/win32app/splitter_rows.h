#pragma once
// The frame's rows, as a splitter lays them out: the view on top takes what
// the four panes below it leave, with a bar between each two rows that the
// user drags. A pane keeps its height as the window changes size; a drag
// moves the line between the two rows beside the bar, neither row below its
// least. Plain numbers in pixels: built and checked on any system.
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
    // The client height at which every row is as first given.
    int NaturalHeight() const;

private:
    int m_viewHeight;                       // as first given
    std::array<int, kRows - 1> m_panes{};   // each pane's own height
};
