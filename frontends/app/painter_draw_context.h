#pragma once
// The core's draw context on a QPainter: text with its top-left corner at
// the point, on an opaque white background, in the panel's font.
#include <QFont>
#include <QPainter>

#include "platform/draw_context.h"

class PainterDrawContext : public DrawContext {
public:
    explicit PainterDrawContext(QPainter& painter);
    void TextOut(int x, int y, const char* text, int length) override;

    // A fixed-pitch font whose characters advance at most kMaxAdvance pixels.
    static QFont CellFont();
    static constexpr int kMaxAdvance = 8;

private:
    static constexpr int kLargestPixelSize = 14;
    static constexpr int kSmallestPixelSize = 8;
    static constexpr int kSampleLength = 40;

    QPainter& m_painter;
    int m_ascent;
};
