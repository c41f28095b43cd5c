#pragma once
// Stacked strip charts of chosen readings on one time axis, painted from
// the chart history: live, the last two minutes scroll by; paused, the view
// stands while the history grows. The wheel zooms, a drag pans (and
// pauses), the pointer's time and every chart's value there show under a
// cursor, and the events stand as ticks on the axis.
#include <QWidget>
#include <vector>

class ChartHistory;
class Clock;
class QTimer;

class StripChart : public QWidget {
public:
    static constexpr double kLiveSpanSeconds = 120;
    static constexpr int kAxisHeight = 28;
    static constexpr int kRefreshMs = 250;

    StripChart(const ChartHistory& history, Clock& clock, QWidget* parent = nullptr);

    // Places in Readings(), top to bottom.
    void SetReadings(const std::vector<size_t>& readings);
    const std::vector<size_t>& ChartedReadings() const { return m_readings; }
    void SetPaused(bool paused);
    bool Paused() const { return m_paused; }
    // The time at the right edge and the seconds shown.
    double ViewEnd() const;
    double Span() const { return m_span; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    double TimeAt(int x) const;
    void PaintChart(QPainter& painter, size_t reading, const QRect& band, double from, double to) const;
    void PaintAxis(QPainter& painter, const QRect& axis, double from, double to) const;
    void PaintCursor(QPainter& painter, double from, double to) const;

    const ChartHistory& m_history;
    Clock& m_clock;
    std::vector<size_t> m_readings;
    bool m_paused = false;
    double m_pausedEnd = 0;
    double m_span = kLiveSpanSeconds;
    int m_cursorX = -1;
    int m_dragX = -1;
    double m_dragEnd = 0;
};
