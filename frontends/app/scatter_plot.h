#pragma once
// Points of one reading against another, each coloured by a third (blue
// low to red high, its key at the right), fitted to the widget over a grid
// of round values. Thousands of points draw as small squares in one pass.
#include <QWidget>
#include <functional>
#include <vector>

class QPainter;

struct ScatterPoint {
    double x, y, colour;
};

class ScatterPlot : public QWidget {
public:
    explicit ScatterPlot(QWidget* parent);

    // colourName empty: every point in one colour.
    void Show(std::vector<ScatterPoint> points, const QString& xName, const QString& yName, const QString& colourName);
    size_t Points() const { return m_points.size(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void PaintGrid(QPainter& painter, const QRect& plot, const std::function<int(double)>& xAt,
                   const std::function<int(double)>& yAt) const;
    void PaintColourKey(QPainter& painter, const QRect& plot) const;

    std::vector<ScatterPoint> m_points;
    QString m_xName, m_yName, m_colourName;
    double m_xLow = 0, m_xHigh = 1, m_yLow = 0, m_yHigh = 1, m_cLow = 0, m_cHigh = 1;
};
