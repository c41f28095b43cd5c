#pragma once
// A histogram of one reading as bars: the time spent (or the cycles) in
// each of its cells, the bars' heights fitted to the tallest, each labelled
// with its figure over it and its cell's lower edge under it.
#include <QWidget>

#include "analysis/cell_table.h"

class HistogramBars : public QWidget {
public:
    explicit HistogramBars(QWidget* parent);

    // A table of one row; seconds: the bars are the time, else the cycles.
    void Show(const CellTable& table, bool seconds, const QString& axisName);
    size_t Bars() const { return m_heights.size(); }
    // What a bar says over it: its seconds to a tenth, or its cycles.
    QString FigureText(size_t bar) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<double> m_heights;
    std::vector<double> m_bounds;
    bool m_seconds = true;
    QString m_axisName;
};
