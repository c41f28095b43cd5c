#include "app/painter_draw_context.h"

#include <QFontDatabase>
#include <QFontMetrics>

PainterDrawContext::PainterDrawContext(QPainter& painter) : m_painter(painter)
{
    m_painter.setFont(CellFont());
    m_painter.setPen(Qt::black);
    m_painter.setBackground(Qt::white);
    m_painter.setBackgroundMode(Qt::OpaqueMode);
    m_ascent = QFontMetrics(m_painter.font()).ascent();
}

// The texts are 8-bit: each byte is one character.
void PainterDrawContext::TextOut(int x, int y, const char* text, int length)
{
    m_painter.drawText(x, y + m_ascent, QString::fromLatin1(text, length));
}

// The panel's cells are laid out for characters at most 8 pixels wide: the
// largest size up to 14 pixels whose advance fits.
QFont PainterDrawContext::CellFont()
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    for (int pixels = kLargestPixelSize; pixels > kSmallestPixelSize; --pixels) {
        font.setPixelSize(pixels);
        if (QFontMetricsF(font).horizontalAdvance(QString(kSampleLength, 'M')) <= kSampleLength * kMaxAdvance) break;
    }
    return font;
}
