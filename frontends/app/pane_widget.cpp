#include "app/pane_widget.h"

#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>

#include <utility>

#include "app/painter_draw_context.h"

PaneWidget::PaneWidget(QWidget* parent) : QAbstractScrollArea(parent)
{
    setFocusPolicy(Qt::ClickFocus);  // clicking a pane makes it the active one
    m_pane.OnInitialUpdate();
}

void PaneWidget::SetScrollSizes(const ScrollSizes& sizes)
{
    const QSize view = viewport()->size();
    horizontalScrollBar()->setRange(0, std::max(0, sizes.totalWidth - view.width()));
    horizontalScrollBar()->setPageStep(std::max(1, sizes.pageWidth));
    horizontalScrollBar()->setSingleStep(std::max(1, sizes.lineWidth));
    verticalScrollBar()->setRange(0, std::max(0, sizes.totalHeight - view.height()));
    verticalScrollBar()->setPageStep(std::max(1, sizes.pageHeight));
    verticalScrollBar()->setSingleStep(std::max(1, sizes.lineHeight));
}

// The painter follows at once, so the paint under way shows the end.
void PaneWidget::ShowEnd()
{
    horizontalScrollBar()->setValue(0);
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
    TranslateToScrollPosition();
}

// Taken at the next paint, before the pane draws (and shows its end when a
// line came), as it would be on one thread: a scroll queued on its own could
// land after the paint that showed the end and leave the newest lines below
// the view. The scroll bars keep the position inside their range.
void PaneWidget::ScrollToPosition(int x, int y)
{
    {
        std::lock_guard lock(m_scrollLock);
        m_pendingScroll = QPoint(x, y);
    }
    Invalidate();
}

void PaneWidget::TakePendingScroll()
{
    std::optional<QPoint> scroll;
    {
        std::lock_guard lock(m_scrollLock);
        scroll = std::exchange(m_pendingScroll, std::nullopt);
    }
    if (!scroll) return;
    horizontalScrollBar()->setValue(scroll->x());
    verticalScrollBar()->setValue(scroll->y());
}

void PaneWidget::Invalidate()
{
    QMetaObject::invokeMethod(
        this, [this] { viewport()->update(); }, Qt::QueuedConnection);
}

void PaneWidget::paintEvent(QPaintEvent*)
{
    TakePendingScroll();
    QPainter painter(viewport());
    m_painter = &painter;
    TranslateToScrollPosition();
    PainterDrawContext dc(painter);
    m_pane.OnDraw(dc);
    m_painter = nullptr;
}

void PaneWidget::TranslateToScrollPosition()
{
    m_painter->resetTransform();
    m_painter->translate(-horizontalScrollBar()->value(), -verticalScrollBar()->value());
}

void PaneWidget::resizeEvent(QResizeEvent* event)
{
    m_height = event->size().height();
    QAbstractScrollArea::resizeEvent(event);
}

void PaneWidget::scrollContentsBy(int, int) { viewport()->update(); }
