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

    // A fixed-pitch font whose characters fit the 10 x 18 pixel text cell.
    static QFont CellFont();

private:
    QPainter& m_painter;
    int m_ascent;
};
