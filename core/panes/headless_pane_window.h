#pragma once
// A pane with no window to show it: for front-ends that only read the
// pane's lines. Nothing is scrolled or repainted.
#include "platform/pane_window.h"

class HeadlessPaneWindow : public PaneWindow {
public:
    int WindowHeight() override { return 0; }
    void SetScrollSizes(const ScrollSizes&) override {}
    void ShowEnd() override {}
    void ScrollToPosition(int, int) override {}
    void Invalidate() override {}
};
