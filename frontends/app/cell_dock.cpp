#include "app/cell_dock.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>
#include <array>

#include "app/analysis_inputs.h"
#include "app/cell_grid_view.h"
#include "app/histogram_bars.h"
#include "record/drive_reader.h"

namespace {

constexpr const char* kNoValue = "(none)";
constexpr double kLongestCycle = 2;  // seconds: a longer gap (a lost link) is not time at a value

bool WriteText(const QString& file, const std::string& text)
{
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    const bool written = out.write(text.data(), static_cast<qint64>(text.size())) == static_cast<qint64>(text.size());
    out.close();  // a full disk may say so only here
    return written && out.error() == QFileDevice::NoError;
}

struct Defaults {
    const char* settings;
    const char* title;
    CellSpec spec;
    const char* beside;
};

Defaults DefaultsOf(CellDock::Kind kind)
{
    if (kind == CellDock::Kind::kTable) {
        CellSpec spec = DefaultCellSpec();
        spec.correction = kDefaultCorrection;
        return {"cells", "Cell Table", spec, kCorrectionName};
    }
    return {"histogram", "Histogram", {{}, "", DefaultCellSpec().x, "", "", ""}, kNoValue};
}

}  // namespace

CellDock::CellDock(Kind kind, const ChartHistory& history, Range selection, QWidget* parent)
    : QDockWidget(DefaultsOf(kind).title, parent), m_kind(kind), m_drive(history), m_selection(std::move(selection))
{
    setObjectName(kind == Kind::kTable ? "cellTableDock" : "histogramDock");
    BuildInputs();
    LookWhileShown(*this, kRefreshMs, [this] { Refresh(); });
    Apply();
    resize(kind == Kind::kTable ? 1180 : 640, kind == Kind::kTable ? 600 : 460);
}

void CellDock::BuildInputs()
{
    const Defaults defaults = DefaultsOf(m_kind);
    QSettings saved;
    saved.beginGroup(defaults.settings);
    auto* body = new QWidget(this);
    auto* layout = new QVBoxLayout(body);
    auto* form = new QFormLayout;
    layout->addLayout(form);
    // The correction among the names from the start, so that it can be the one chosen beside the value.
    std::vector<std::string> names = CycleValues().Names();
    if (m_kind == Kind::kTable) names.emplace_back(kCorrectionName);
    auto line = [&](const char* key, const std::string& fallback, const char* name) {
        auto* edit = new QLineEdit(saved.value(key, QString::fromStdString(fallback)).toString(), body);
        edit->setObjectName(name);
        connect(edit, &QLineEdit::editingFinished, this, &CellDock::Apply);
        return edit;
    };
    if (m_kind == Kind::kTable) {
        auto* values = new QHBoxLayout;
        m_value = new QComboBox(body);
        m_value->setObjectName("cellsValue");
        m_beside = new QComboBox(body);
        m_beside->setObjectName("cellsBeside");
        FillReadingNames(*m_value, names);
        FillReadingNames(*m_beside, names, kNoValue);
        m_value->setCurrentText(saved.value("value", QString::fromStdString(defaults.spec.value)).toString());
        m_beside->setCurrentText(saved.value("beside", defaults.beside).toString());
        connect(m_value, &QComboBox::currentIndexChanged, this, &CellDock::Apply);
        connect(m_beside, &QComboBox::currentIndexChanged, this, &CellDock::Apply);
        values->addWidget(m_value, 1);
        values->addWidget(new QLabel("beside it", body));
        values->addWidget(m_beside, 1);
        form->addRow("Value", values);
    } else {
        m_figure = new QComboBox(body);
        m_figure->setObjectName("histogramFigure");
        m_figure->addItems({"Seconds", "Cycles"});
        m_figure->setCurrentText(saved.value("figure", "Seconds").toString());
        connect(m_figure, &QComboBox::currentIndexChanged, this, &CellDock::ShowTables);
        form->addRow("Show", m_figure);
    }
    m_x = line("x", defaults.spec.x, "cellsX");
    m_y = line("y", defaults.spec.y, "cellsY");
    m_y->setPlaceholderText(m_kind == Kind::kHistogram ? "none: one reading, as bars" : "");
    m_filter = line("filter", DefaultFilter(m_units), "cellsFilter");
    m_filter->setPlaceholderText("none: every cycle counts, cold and open loop too");
    m_derive = line("derive", "", "cellsDerive");
    m_derive->setPlaceholderText("Airflow per rev=[Airflow] / [Engine speed] * 60; ...");
    form->addRow("Across (READING:FROM:TO:STEP or :EDGES)", m_x);
    form->addRow("Down", m_y);
    form->addRow("Filter", m_filter);
    form->addRow("Derived readings", m_derive);
    if (m_kind == Kind::kTable) {
        m_correction = line("correction", kDefaultCorrection, "cellsCorrection");
        m_correction->setToolTip("The percent of fuel the controller adds (above 0) or takes away in each cycle");
        form->addRow("Correction (%)", m_correction);
    }
    m_rangeOnly = new QCheckBox("Only the charts' selected range", body);
    m_rangeOnly->setObjectName("cellsRangeOnly");
    connect(m_rangeOnly, &QCheckBox::toggled, this, &CellDock::Apply);
    form->addRow("", m_rangeOnly);
    m_minCycles = new QSpinBox(body);
    m_minCycles->setObjectName("cellsMinCycles");
    m_minCycles->setRange(1, 100000);
    m_minCycles->setValue(saved.value("min", static_cast<int>(kDefaultMinCycles)).toInt());
    connect(m_minCycles, &QSpinBox::valueChanged, this, &CellDock::ShowTables);
    if (m_kind == Kind::kTable)
        form->addRow("Faded below (cycles)", m_minCycles);
    else
        m_minCycles->hide();

    auto* buttons = new QHBoxLayout;
    auto* reset = new QPushButton("Reset", body);
    reset->setObjectName("cellsReset");
    reset->setToolTip("Forgets the cycles counted so far");
    connect(reset, &QPushButton::clicked, this, &CellDock::Reset);
    auto* exportCsv = new QPushButton("Export CSV...", body);
    exportCsv->setObjectName("cellsExport");
    exportCsv->setToolTip("Writes the table long, a row a cell, and beside it NAME-grid.csv: the last grid shown");
    connect(exportCsv, &QPushButton::clicked, this, [this] {
        const QString file = QFileDialog::getSaveFileName(this, "Export the Table", windowTitle() + ".csv",
                                                          "CSV files (*.csv);;All files (*)");
        if (!file.isEmpty() && !ExportCsv(file)) QMessageBox::warning(this, "Export CSV", "Cannot write " + file);
    });
    m_counted = new QLabel(body);
    m_counted->setObjectName("cellsCounted");
    buttons->addWidget(reset);
    buttons->addWidget(exportCsv);
    if (m_kind == Kind::kTable) AddTuningButtons(*buttons, *body);
    buttons->addWidget(m_counted, 1);
    layout->addLayout(buttons);
    m_problem = new QLabel(body);
    m_problem->setObjectName("cellsProblem");
    m_problem->setStyleSheet(kProblemStyle);
    m_problem->setWordWrap(true);
    layout->addWidget(m_problem);

    auto* tables = new QHBoxLayout;
    for (int i = 0; i < 3; ++i) {
        auto* column = new QVBoxLayout;
        m_titles[i] = new QLabel(body);
        m_grids[i] = new CellGridView(body);
        m_grids[i]->setObjectName(std::array{"cellsGrid", "cellsBesideGrid", "cellsResultGrid"}[i]);
        column->addWidget(m_titles[i]);
        column->addWidget(m_grids[i], 1);
        tables->addLayout(column, 1);
    }
    layout->addLayout(tables, 1);
    m_bars = new HistogramBars(body);
    m_bars->setObjectName("histogramBars");
    layout->addWidget(m_bars, 1);
    setWidget(body);
}

// Paste Tune Table, Compare With... and Clear, for the last grid.
void CellDock::AddTuningButtons(QHBoxLayout& buttons, QWidget& body)
{
    auto* paste = new QPushButton("&Paste Tune Table", &body);
    paste->setObjectName("cellsPasteTune");
    paste->setToolTip(
        "The tune's table from the clipboard (a value a cell, with or without a row and column of axis "
        "values), given back as old x (1 + correction / 100) where a cell took enough cycles");
    connect(paste, &QPushButton::clicked, this, [this] { ApplyToTune(QApplication::clipboard()->text()); });
    auto* compare = new QPushButton("Co&mpare With...", &body);
    compare->setObjectName("cellsCompare");
    compare->setToolTip("Another session's table, and this drive's minus it, cell by cell");
    connect(compare, &QPushButton::clicked, this, [this] {
        if (!m_pickCompared) return;
        if (const std::optional<ArchiveSession> other = m_pickCompared()) CompareWith(*other);
    });
    auto* clear = new QPushButton("Clear", &body);
    clear->setObjectName("cellsClearResult");
    clear->setToolTip("Puts the applied tune table or the comparison away");
    connect(clear, &QPushButton::clicked, this, [this] {
        m_tuneText.clear();
        m_compared.reset();
        Apply();
    });
    for (QPushButton* button : {paste, compare, clear}) buttons.addWidget(button);
}

// A text larger than any tune's table is refused before it is read or kept.
bool CellDock::ApplyToTune(const QString& text)
{
    m_compared.reset();
    const bool tooLarge = static_cast<size_t>(text.size()) > kLargestTuneText;
    m_tuneText = tooLarge ? QString() : text;
    Apply();
    if (tooLarge) {
        m_problem->setText(QString("Tune table: the clipboard holds %1 characters, more than a tune table's 1 MB")
                               .arg(text.size()));
    }
    return m_tune.has_value();
}

bool CellDock::CompareWith(const ArchiveSession& other)
{
    m_tuneText.clear();
    m_compared = other;
    Apply();
    return m_comparedTable.has_value();
}

CellSpec CellDock::SpecTyped() const
{
    return {DerivedReadings(m_derive->text()),        m_value ? m_value->currentText().toStdString() : "",
            m_x->text().trimmed().toStdString(),      m_y->text().trimmed().toStdString(),
            m_filter->text().trimmed().toStdString(), m_correction ? m_correction->text().trimmed().toStdString() : ""};
}

void CellDock::SetInputs(const CellSpec& spec, const QString& beside)
{
    QString derived;
    for (const std::string& one : spec.derive) derived += QString::fromStdString(one) + "; ";
    m_derive->setText(derived);
    m_x->setText(QString::fromStdString(spec.x));
    m_y->setText(QString::fromStdString(spec.y));
    m_filter->setText(QString::fromStdString(spec.filter));
    if (m_correction && !spec.correction.empty()) m_correction->setText(QString::fromStdString(spec.correction));
    Apply();  // the derived names first, for the value to be chosen among them
    if (m_value) {
        m_value->setCurrentText(QString::fromStdString(spec.value));
        m_beside->setCurrentText(beside);
    }
    Apply();
}

void CellDock::SetUnits(UnitSystem units)
{
    // The tuner's filter goes with the units; one the user wrote stays as written.
    if (m_filter->text().trimmed() == QString::fromStdString(DefaultFilter(m_units)))
        m_filter->setText(QString::fromStdString(DefaultFilter(units)));
    m_units = units;
    Apply();
}

void CellDock::Apply()
{
    const CellSpec spec = SpecTyped();
    CellSetupError error;
    m_parts = BuildCells(spec, m_units, &error,
                         m_kind == Kind::kHistogram ? CellMeasure::kCycleSeconds : CellMeasure::kValue);
    m_besideTable.reset();
    m_problem->setText(m_parts ? QString() : FaultText(error));
    if (!m_parts) {
        for (CellGridView* grid : m_grids) grid->clear();
        m_counted->clear();  // the count of a filter no longer typed would mislead
        return;
    }
    if (m_value) {
        FillReadingNames(*m_value, m_parts->values.Names());
        FillReadingNames(*m_beside, m_parts->values.Names(), kNoValue);
        const std::optional<size_t> beside = m_parts->values.Find(m_beside->currentText().toStdString());
        if (beside) m_besideTable.emplace(*beside, m_parts->table.X(), m_parts->table.Y());
    }
    ReadResultInputs(spec);
    SaveInputs();
    m_countedRange = m_rangeOnly->isChecked() ? m_selection() : std::nullopt;
    m_drive.Restart();
    m_lastSeconds = -1;
    m_kept = m_leftOut = 0;
    m_leftOutByGate.assign(m_parts->gates.size(), 0);
    for (CellGridView* grid : m_grids) grid->Forget();
    Refresh();
    ShowTables();
}

// The tune's table for the cells of now, and the compared session counted as this drive is.
void CellDock::ReadResultInputs(const CellSpec& spec)
{
    m_tune.reset();
    m_comparedTable.reset();
    std::string problem;
    if (!m_tuneText.isEmpty() && !m_parts->corrections) {
        problem = "a tune table is applied by the correction: its formula is empty";
    } else if (!m_tuneText.isEmpty()) {
        m_tune =
            ParseTuneTable(m_tuneText.toStdString(), m_parts->table.X(), m_parts->table.Y(), &problem);
    }
    if (m_compared) {
        DriveReadings drive;
        CellSetupError unused;
        std::optional<CellParts> parts = BuildCells(spec, m_units, &unused);
        if (ReadDrive(m_compared->archive, m_compared->id, &drive, &problem)) {
            CountDrive(drive, *parts);
            m_comparedTable = std::move(parts->table);
        }
    }
    if (!problem.empty())
        m_problem->setText((m_compared ? "Compare With: " : "Tune table: ") + QString::fromStdString(problem));
}

void CellDock::SaveInputs() const
{
    QSettings saved;
    saved.beginGroup(DefaultsOf(m_kind).settings);
    saved.setValue("x", m_x->text());
    saved.setValue("y", m_y->text());
    saved.setValue("filter", m_filter->text());
    saved.setValue("derive", m_derive->text());
    if (m_correction) saved.setValue("correction", m_correction->text());
    saved.setValue("min", m_minCycles->value());
    if (m_value) {
        saved.setValue("value", m_value->currentText());
        saved.setValue("beside", m_beside->currentText());
    }
    if (m_figure) saved.setValue("figure", m_figure->currentText());
}

void CellDock::Refresh()
{
    if (!m_parts) return;
    // Another drive, or another range: count it from its start.
    if (!m_drive.SameDrive() || (m_rangeOnly->isChecked() && m_selection() != m_countedRange)) {
        Apply();
        return;
    }
    if (m_drive.TakeNew([this](double seconds, const std::vector<double>& readings) { Take(seconds, readings); }) > 0)
        ShowTables();
}

void CellDock::Take(double seconds, const std::vector<double>& readings)
{
    CycleValues& values = m_parts->values;
    values.TakeReadings(seconds, readings);
    const double cycleSeconds = m_lastSeconds < 0 ? 0 : std::clamp(seconds - m_lastSeconds, 0.0, kLongestCycle);
    m_lastSeconds = seconds;
    if (m_countedRange && (seconds < m_countedRange->first || seconds >= m_countedRange->second)) return;
    if (m_kind == Kind::kHistogram) {
        if (!KeepsCycle(m_parts->filter, values)) {
            LeaveOut();
            return;
        }
        ++m_kept;
        std::vector<double> row = values.Now();
        row.push_back(cycleSeconds);
        m_parts->table.Add(row);
        return;
    }
    if (!CountCycle(*m_parts)) {
        LeaveOut();
        return;
    }
    ++m_kept;
    if (m_besideTable) m_besideTable->Add(values.Now());
}

void CellDock::Reset()
{
    if (!m_parts) return;
    const CellTable& table = m_parts->table;
    m_parts->table = CellTable(table.Value(), table.X(), table.Y());
    if (m_parts->corrections) m_parts->corrections.emplace(m_parts->corrections->Value(), table.X(), table.Y());
    if (m_besideTable) m_besideTable.emplace(m_besideTable->Value(), table.X(), table.Y());
    m_kept = m_leftOut = 0;
    for (CellGridView* grid : m_grids) grid->Forget();
    ShowTables();
}

void CellDock::ShowTables()
{
    if (!m_parts) return;
    m_counted->setText(CountedText());
    m_counted->setToolTip(m_parts->filter ? QString::fromStdString(m_parts->filter->Text()) : QString());
    const std::vector<std::string>& names = m_parts->values.Names();
    const CellTable& table = m_parts->table;
    auto axisName = [&](const CellAxis& axis) {
        return QString::fromStdString(m_parts->values.NameWithUnit(axis.reading));
    };
    const QString axes =
        axisName(table.X()) + " across" + (m_y->text().isEmpty() ? "" : ", " + axisName(table.Y()) + " down");
    if (m_kind == Kind::kHistogram) {
        const bool seconds = m_figure->currentText() == "Seconds";
        const bool bars = m_y->text().trimmed().isEmpty();
        m_bars->setVisible(bars);
        m_grids[0]->setVisible(!bars);
        for (int i : {1, 2}) {
            m_grids[i]->hide();
            m_titles[i]->hide();
        }
        m_titles[0]->setText((seconds ? "Seconds by " : "Cycles by ") + axes);
        if (bars)
            m_bars->Show(table, seconds, axisName(table.X()));
        else
            m_grids[0]->Show(table, seconds ? CellGridView::Figure::kSeconds : CellGridView::Figure::kCycles, 1,
                             std::nullopt);
        return;
    }
    m_bars->hide();
    const size_t minCycles = static_cast<size_t>(m_minCycles->value());
    m_titles[0]->setText(QString::fromStdString(names[table.Value()]) + " by " + axes);
    m_grids[0]->Show(table, CellGridView::Figure::kMean, minCycles, NeutralOf(names[table.Value()]));
    const QString corner = QString::fromStdString(GridCorner(table, m_parts->values));
    for (CellGridView* grid : m_grids) grid->SetCorner(corner);
    ShowResult(axes);
    m_grids[1]->setVisible(m_besideTable.has_value());
    m_titles[1]->setVisible(m_besideTable.has_value());
    if (!m_besideTable) return;
    m_titles[1]->setText(QString::fromStdString(m_parts->values.NameWithUnit(m_besideTable->Value())));
    m_grids[1]->Show(*m_besideTable, CellGridView::Figure::kMean, minCycles, NeutralOf(names[m_besideTable->Value()]));
}

bool CellDock::ExportCsv(const QString& file) const
{
    if (!m_parts) return false;
    if (m_kind == Kind::kHistogram) return WriteText(file, HistogramCsv(m_parts->table, m_parts->values));
    // The grid a tuner is after: the applied tune or the difference, else the one beside, else the value's.
    const auto shown = std::find_if(std::rbegin(m_grids), std::rend(m_grids),
                                    [](const CellGridView* grid) { return !grid->isHidden(); });
    const QFileInfo where(file);
    const QString grid = where.dir().filePath(where.completeBaseName() + "-grid.csv");
    return WriteText(file, CellCsv(m_parts->table, m_parts->values)) &&
           WriteText(grid, (shown == std::rend(m_grids) ? m_grids[0] : *shown)->GridCsv());
}

// The last grid: the tune's table with the correction applied, or the difference from another session.
void CellDock::ShowResult(const QString& axes)
{
    const size_t minCycles = static_cast<size_t>(m_minCycles->value());
    const bool applied = m_tune && m_parts->corrections, compared = m_comparedTable.has_value();
    m_grids[2]->setVisible(applied || compared);
    m_titles[2]->setVisible(applied || compared);
    if (applied) {
        m_titles[2]->setText("The tune table with the correction applied (* unchanged: fewer cycles)");
        m_grids[2]->ShowFigures(ApplyCorrections(*m_tune, *m_parts->corrections, minCycles), AppliedDecimals(*m_tune),
                                std::nullopt);
    } else if (compared) {
        // Two archives may each have a session 1: the one compared is named with its file.
        m_titles[2]->setText(QString("This drive minus session %1 of %2, by %3")
                                 .arg(m_compared->id)
                                 .arg(QFileInfo(QString::fromStdString(m_compared->archive)).fileName())
                                 .arg(axes));
        const CellFigures difference = DifferenceOf(m_parts->table, *m_comparedTable, minCycles);
        const std::optional<double> neutral = NeutralOf(m_parts->values.Names()[m_parts->table.Value()]);
        if (neutral) {
            m_grids[2]->ShowDifference(difference, m_parts->table, *m_comparedTable, *neutral);
        } else {
            m_grids[2]->ShowFigures(difference, 1, 0.0);
        }
    }
}

// The cycle the values took last was left out: by which of the filter's gates.
void CellDock::LeaveOut()
{
    ++m_leftOut;
    const std::optional<size_t> gate = GateLeavingOut(m_parts->gates, m_parts->values);
    if (gate && *gate < m_leftOutByGate.size()) ++m_leftOutByGate[*gate];
}

QString CellDock::CountedText() const
{
    const QString range = m_countedRange ? " in the selected range" : "";
    if (!m_parts->filter) return QString("No filter: %1 cycles counted%2").arg(m_kept).arg(range);
    // By gate, the filter's own text is in the gates' names; the whole of it is the label's tip.
    QString text = QString("%1 cycles counted%2, %3 left out by the filter").arg(m_kept).arg(range).arg(m_leftOut);
    if (const std::string reasons = LeftOutByGate(m_parts->gates, m_leftOutByGate); !reasons.empty())
        text += " (" + QString::fromStdString(reasons) + ")";
    if (m_kept == 0 && m_leftOut > 0)
        text += QString("; it kept none: its numbers are read in %1 units").arg(UnitSystemName(m_units));
    return text;
}

// Empty while the inputs are accepted.
QString CellDock::Problem() const { return m_problem->text(); }

// The index must be 0 for the main grid or 1 for the one beside it.
CellGridView& CellDock::Grid(int which) const { return *m_grids[which]; }
