#pragma once
// A scatter plot over the drive the charts hold, in a dock: any reading (or
// derived reading) against any other, coloured by a third, over the whole
// drive or the charts' selected range, with the same filter as the tables.
#include <QDockWidget>
#include <functional>
#include <optional>

#include "analysis/cell_setup.h"
#include "analysis/drive_follower.h"
#include "data/units.h"
#include "app/scatter_plot.h"

class ChartHistory;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

class ScatterDock : public QDockWidget {
public:
    static constexpr int kRefreshMs = 1000;
    using Range = std::function<std::optional<std::pair<double, double>>()>;

    // selection: the charts' selected range, if any.
    ScatterDock(const ChartHistory& history, Range selection, QWidget* parent);

    void Refresh();
    // For tests and the screenshots.
    void SetInputs(const QString& x, const QString& y, const QString& colour, const QString& filter);
    ScatterPlot& Plot() const { return *m_plot; }
    QString Problem() const;
    // The units the readings, the axes and the filter are in; counted again in them.
    void SetUnits(UnitSystem units);

private:
    void BuildInputs();
    void Apply();
    void Take(double seconds, const std::vector<double>& readings);
    void ShowPoints();

    DriveFollower m_drive;
    Range m_selection;
    QComboBox* m_axes[3] = {};  // across, up, colour
    QLineEdit* m_filter = nullptr;
    QLineEdit* m_derive = nullptr;
    QCheckBox* m_rangeOnly = nullptr;
    QLabel* m_problem = nullptr;
    ScatterPlot* m_plot = nullptr;

    struct Taken {
        double seconds;
        ScatterPoint point;
    };
    std::optional<FilteredValues> m_values;
    std::optional<size_t> m_places[3];
    std::vector<Taken> m_taken;
    std::optional<std::pair<double, double>> m_shownRange;
    UnitSystem m_units = UnitSystem::kUs;
};
