#pragma once
// Stacked strip charts of chosen readings on one time axis, painted from
// the chart history: live, the last two minutes scroll by; paused, the view
// stands while the history grows; a recorded drive shows whole. The wheel
// zooms, a drag or an arrow key pans (and pauses), Home fits everything, a Shift+drag
// selects a range (Z zooms to it, minus zooms out), the pointer's time and
// every chart's value there show under a cursor, and the events stand as
// ticks on the axis, markers with their notes. On a drive, a click moves
// its replay to that moment, whose place a red line shows. A second drive
// may be laid over it, lighter, moved along the time axis to line up.
#include <QWidget>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "data/units.h"

class ChartHistory;
class Clock;
class QColor;
class QTimer;

class StripChart : public QWidget {
public:
    static constexpr double kLiveSpanSeconds = 120;
    static constexpr int kAxisHeight = 28;
    static constexpr int kRefreshMs = 250;

    StripChart(const ChartHistory& history, Clock& clock, QWidget* parent = nullptr);

    // A chart's readings, by their places in Readings(); the charts go top to bottom.
    using ChartGroup = std::vector<size_t>;
    void SetCharts(std::vector<ChartGroup> charts);
    const std::vector<ChartGroup>& Charts() const { return m_charts; }
    // Every chart's readings in turn.
    std::vector<size_t> ChartedReadings() const;
    // The chart at the height; -1 for none (the time axis).
    int ChartAt(int y) const;
    // The history keeps US units; the charts show these.
    void SetUnits(UnitSystem units);
    UnitSystem Units() const { return m_units; }
    void SetPaused(bool paused);
    bool Paused() const { return m_paused; }
    // Where the replay's line was last drawn, in seconds; -1 before.
    double ReplayPositionShown() const { return m_positionShown; }
    // The time at the right edge and the seconds shown.
    double ViewEnd() const;
    double Span() const { return m_span; }

    // Everything there is, paused: the whole drive, or the history so far.
    void Fit();
    void ZoomOut();
    // Along by the share of the span (negative: back), paused.
    void Pan(double spans);
    // The moment in the middle of the view, paused, at the same span.
    void CenterOn(double seconds);
    // The range selected, [from, to) in seconds; none when nothing is.
    std::optional<std::pair<double, double>> Selection() const { return m_selection; }
    void Select(double from, double to);
    void ZoomToSelection();
    // Told when the selection changes, and where a click on a drive asks its replay to go.
    void OnSelectionChanged(std::function<void()> told) { m_selectionChanged = std::move(told); }
    void OnSeek(std::function<void(double seconds)> seek) { m_seek = std::move(seek); }
    // Draws the other drive over this one's, its moment t at t + shift;
    // none: no longer. Shown while a drive is.
    void Compare(const ChartHistory* other, double shift);
    const ChartHistory* Compared() const;
    double ComparedShift() const { return m_comparedShift; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    double OnTheDrive(double seconds) const;
    double TimeAt(int x) const;
    QRect Band(size_t chart) const;
    void PaintChart(QPainter& painter, const ChartGroup& readings, const QRect& band, double from, double to) const;
    void PaintScale(QPainter& painter, const QRect& plot, float low, float high, int decimals, const QColor& colour,
                    bool left) const;
    QString ChartLabel(size_t reading, double from, double to, float low, float high, bool any) const;
    void PaintAxis(QPainter& painter, const QRect& axis, double from, double to) const;
    void PaintCursor(QPainter& painter, double from, double to) const;
    void PaintSelection(QPainter& painter, double from, double to) const;
    void PaintMarkers(QPainter& painter, double from, double to) const;
    void PaintReplayPosition(QPainter& painter, double from, double to) const;
    void ShowEventUnder(int x, int y);
    int XOf(double seconds, double from) const;
    void ViewRange(double from, double to);

    const ChartHistory& m_history;
    Clock& m_clock;
    std::vector<ChartGroup> m_charts;
    UnitSystem m_units = UnitSystem::kUs;
    bool m_paused = false;
    double m_pausedEnd = 0;
    double m_span = kLiveSpanSeconds;
    int m_cursorX = -1;
    int m_dragX = -1;
    double m_dragEnd = 0;
    bool m_selecting = false;
    double m_selectFrom = 0;
    std::optional<std::pair<double, double>> m_selection;
    std::function<void()> m_selectionChanged;
    std::function<void(double)> m_seek;
    const ChartHistory* m_compared = nullptr;
    double m_comparedShift = 0;
    mutable double m_positionShown = -1;
};
