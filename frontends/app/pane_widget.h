#pragma once
// A text pane on screen: a scroll area that hosts a CListDisp and carries
// out its window requests. Requests from the receive thread are queued to
// the window thread.
#include <QAbstractScrollArea>
#include <QPainter>
#include <QPoint>
#include <atomic>
#include <mutex>
#include <optional>

#include "panes/list_disp.h"
#include "platform/pane_window.h"

class PaneWidget : public QAbstractScrollArea, public PaneWindow {
public:
    explicit PaneWidget(QWidget* parent = nullptr);

    CListDisp& Pane() { return m_pane; }

    int WindowHeight() override { return m_height; }
    void SetScrollSizes(const ScrollSizes& sizes) override;
    void ShowEnd() override;
    void ScrollToPosition(int x, int y) override;
    void Invalidate() override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void TranslateToScrollPosition();
    void TakePendingScroll();

    std::atomic<int> m_height{0};
    std::mutex m_scrollLock;
    std::optional<QPoint> m_pendingScroll;  // the newest scroll asked for, taken at the next paint
    QPainter* m_painter = nullptr;  // while painting
    CListDisp m_pane{*this};
};
