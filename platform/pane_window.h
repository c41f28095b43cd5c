#pragma once
// What a text pane asks of the scroll view that shows it. WindowHeight and
// the posted calls may come from the receive thread: they must never wait
// for the window thread.

struct ScrollSizes {
    int totalWidth = 0;
    int totalHeight = 0;
    int pageWidth = 0;
    int pageHeight = 0;
    int lineWidth = 0;
    int lineHeight = 0;
};

class PaneWindow {
public:
    virtual ~PaneWindow() = default;
    // Outer height in pixels, borders and scroll bars included.
    virtual int WindowHeight() = 0;
    // Called while painting, on the window thread.
    virtual void SetScrollSizes(const ScrollSizes& sizes) = 0;
    // Called while painting, after SetScrollSizes and before any text: this
    // paint shows the bottom of the content, at the left edge.
    virtual void ShowEnd() = 0;
    // Posted: the scroll view limits the position to its range.
    virtual void ScrollToPosition(int x, int y) = 0;
    // Posted: repaint the whole pane later without erasing.
    virtual void Invalidate() = 0;
};
