#pragma once
// A cell table over the drive the charts hold, live as cycles complete or a
// recording's all at once, in a dock: a reading (Left O2 BLM and Right O2
// BLM beside it at first) averaged over cells of two axis readings, or, as
// a histogram, the time spent in each cell of one or two readings. The
// axes, a filter and derived readings are typed as kestrane-log takes them;
// the filter starts as a tuner's (warm, closed loop, learning) and says what
// it left out, and the correction per cell stands beside the mean at first.
#include <QDockWidget>
#include <functional>
#include <optional>
#include <utility>

#include "analysis/cell_setup.h"
#include "analysis/drive_follower.h"
#include "analysis/tune_table.h"
#include "desktop/datalog_actions.h"
#include "data/units.h"

class ChartHistory;
class CellGridView;
class HistogramBars;
class QCheckBox;
class QComboBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QSpinBox;

class CellDock : public QDockWidget {
public:
    enum class Kind { kTable, kHistogram };
    static constexpr int kRefreshMs = 1000;

    // The charts' selected range, in seconds; none when nothing is selected.
    using Range = std::function<std::optional<std::pair<double, double>>()>;

    CellDock(Kind kind, const ChartHistory& history, Range selection, QWidget* parent);

    // Takes the cycles completed since the last look (all of them for another drive) and shows them.
    void Refresh();
    // Forgets the cycles counted so far; the table counts on from here.
    void Reset();
    // The table of the first value (or the histogram) in the long CSV form,
    // and beside it (NAME-grid.csv) the last grid shown, as a grid.
    bool ExportCsv(const QString& file) const;
    // The tune's table (copied from a tune editor or a spreadsheet) given
    // back with the correction applied, in the last grid; false, said, when
    // it does not fit the cells.
    bool ApplyToTune(const QString& text);
    // Another session's table, this drive's minus it, in the last grid;
    // false, said, when it cannot be read.
    bool CompareWith(const ArchiveSession& other);
    // How Compare With... asks for the session.
    void OnCompareAsked(std::function<std::optional<ArchiveSession>()> pick) { m_pickCompared = std::move(pick); }

    // For tests and the screenshots: the texts as typed, then applied.
    void SetInputs(const CellSpec& spec, const QString& beside);
    QString Problem() const;
    CellGridView& Grid(int which) const;
    HistogramBars& Bars() const { return *m_bars; }
    // The units the readings, the axes and the filter are in; counted again in them.
    void SetUnits(UnitSystem units);

private:
    void BuildInputs();
    void Apply();
    void Take(double seconds, const std::vector<double>& readings);
    void ShowTables();
    void SaveInputs() const;
    void ReadResultInputs(const CellSpec& spec);
    void ShowResult(const QString& axes);
    void AddTuningButtons(QHBoxLayout& buttons, QWidget& body);
    CellSpec SpecTyped() const;
    QString CountedText() const;
    void LeaveOut();

    Kind m_kind;
    DriveFollower m_drive;
    QComboBox* m_value = nullptr;
    QComboBox* m_beside = nullptr;
    QComboBox* m_figure = nullptr;  // a histogram's cycles or seconds
    QLineEdit* m_x = nullptr;
    QLineEdit* m_y = nullptr;
    QLineEdit* m_filter = nullptr;
    QLineEdit* m_derive = nullptr;
    QLineEdit* m_correction = nullptr;
    QCheckBox* m_rangeOnly = nullptr;
    QSpinBox* m_minCycles = nullptr;
    QLabel* m_problem = nullptr;
    QLabel* m_counted = nullptr;
    QLabel* m_titles[3] = {};
    CellGridView* m_grids[3] = {};  // the value, the one beside it, the applied tune or the difference
    HistogramBars* m_bars = nullptr;

    Range m_selection;
    std::optional<std::pair<double, double>> m_countedRange;  // the range counted; none: the whole drive
    std::optional<CellParts> m_parts;
    std::optional<CellTable> m_besideTable;
    QString m_tuneText;                        // as pasted; empty: none applied
    std::optional<TuneTable> m_tune;           // read for the cells of now
    std::optional<ArchiveSession> m_compared;  // the session compared with
    std::optional<CellTable> m_comparedTable;  // its table, counted as this one
    std::function<std::optional<ArchiveSession>()> m_pickCompared;
    double m_lastSeconds = -1;  // the cycle before's, for a histogram's seconds
    size_t m_kept = 0, m_leftOut = 0;
    std::vector<size_t> m_leftOutByGate;  // m_leftOut by the filter's gate that left each out
    UnitSystem m_units = UnitSystem::kUs;
};
