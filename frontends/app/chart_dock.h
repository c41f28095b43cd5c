#pragma once
// The chart area: a dock that floats or sits beside the panel, holding the
// strip charts with a pause switch and the choice of readings. The choice
// is kept between runs; the frame keeps where the dock was. A chart may hold
// several readings (its menu adds and parts them), each on its own scale.
#include <QDockWidget>
#include <QStringList>
#include <optional>

#include "data/units.h"
#include "view/chart_history.h"
#include "view/range_figures.h"

class Clock;
class QAction;
class QDoubleSpinBox;
class QLabel;
class QTableWidget;
class QToolBar;
class QMenu;
class StripChart;

class ChartDock : public QDockWidget {
public:
    static constexpr const char* kReadingsSetting = "charts/readings";
    static constexpr const char* kDerivedSetting = "charts/derived";
    static constexpr double kLongestOffset = 3600;  // seconds a compared drive may be moved either way

    ChartDock(ChartHistory& history, Clock& clock, QWidget* parent);

    StripChart& Chart() const { return *m_chart; }
    // Per charted reading, its minimum, maximum and mean over the selected
    // range, and the range's length in time and cycles; empty without one.
    QString SelectionStatistics() const;
    std::optional<RangeFigures> SelectionFigures() const;
    // The charts as they stand; false when the file cannot be written.
    bool SavePicture(const QString& file) const;
    // Lays a second drive over the one shown, lighter, its moment t at
    // t + shift; the statistics then give both and their difference.
    void Compare(DriveReadings drive, double shift, const QString& name);
    void StopComparing();
    bool Comparing() const;
    // The charts' units; the history keeps US.
    void SetUnits(UnitSystem units);
    // Adds the reading, by its column name, on a chart of its own, or takes
    // it off the charts; the layout is kept between runs.
    void ShowReading(const QString& column, bool shown);
    // Moves the reading onto the chart (its place, top first), on a scale of its own.
    void MoveToChart(const QString& column, int chart);
    // Takes the reading off a chart it shares, onto its own just below.
    void GiveOwnChart(const QString& column);
    QStringList ShownColumns() const;
    // The charts as kept: each its columns joined by '+'.
    QStringList ChartLayout() const;
    // The derived readings the charts offer, as typed: "NAME=EXPR; NAME=EXPR",
    // worked out in the charts' units and kept between runs. False, with
    // *error and nothing changed, when one is refused.
    bool SetDerived(const QString& typed, QString* error);
    QString DerivedText() const { return m_derivedText; }
    // RPM, coolant, throttle, both O2, both block learns, spark, knock count, MPH.
    static QStringList DefaultColumns();

private:
    QWidget* MakeComparedRow(QWidget* body);
    void ShowComparedLegend();
    void ApplyLayout(const QStringList& layout);
    bool Derive(const QString& typed, UnitSystem units, QString* error);
    void FillReadingsMenu();
    void AskDerived();
    QString ColumnOf(size_t reading) const;
    QString NameOf(size_t reading) const;
    void RefreshStatistics();
    QWidget* MakeFiguresBox(QWidget* parent);
    void ShowFigures(const RangeFigures& figures);
    void ShowChartMenu(const QPoint& at);
    void AddViewActions(QToolBar& tools);

    ChartHistory& m_history;
    QString m_derivedText;
    QWidget* m_figures = nullptr;
    QLabel* m_rangeTitle = nullptr;
    QTableWidget* m_statistics = nullptr;
    ChartHistory m_compared;
    QWidget* m_comparedRow = nullptr;
    QLabel* m_comparedLegend = nullptr;
    QDoubleSpinBox* m_comparedOffset = nullptr;
    QString m_comparedName;
    StripChart* m_chart = nullptr;
    QMenu* m_readingsMenu = nullptr;
    QAction* m_pause = nullptr;
    QAction* m_copyStatistics = nullptr;
};
