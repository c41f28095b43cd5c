#pragma once
// A draw context that lays a paint out as rows of text: one column per 8
// pixels (the widest advance the panel's texts fit), row = y / cell height,
// later texts written over earlier ones. The headless front-end prints it
// and tests compare painted panels with it.
#include <string>
#include <vector>

#include "platform/draw_context.h"

class TextGrid : public DrawContext {
public:
    static constexpr int kPanelRows = 14;
    static constexpr int kPixelsPerColumn = 8;

    explicit TextGrid(int rows = kPanelRows);
    void TextOut(int x, int y, const char* text, int length) override;
    const std::vector<std::string>& Rows() const { return m_rows; }

private:
    std::vector<std::string> m_rows;
};
