#include "app/chart_dock.h"

#include <QAction>
#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHeaderView>
#include <QMessageBox>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QMenu>
#include <QSettings>
#include <QTableWidget>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>

#include "analysis/chart_deriver.h"
#include "app/analysis_inputs.h"
#include "app/event_style.h"
#include "app/strip_chart.h"
#include "data/readings.h"
#include "data/units.h"
#include "view/chart_history.h"

ChartDock::ChartDock(ChartHistory& history, Clock& clock, QWidget* parent)
    : QDockWidget("Charts", parent), m_history(history)
{
    setObjectName("chartsDock");
    auto* body = new QWidget(this);
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* tools = new QToolBar(body);
    m_pause = tools->addAction("Pause");
    m_pause->setObjectName("chartsPause");
    m_pause->setCheckable(true);
    m_pause->setToolTip("Freeze the view; recording goes on. A drag pans, the wheel zooms.");
    auto* readings = new QToolButton(tools);
    readings->setText("Readings");
    readings->setObjectName("chartsReadings");
    readings->setPopupMode(QToolButton::InstantPopup);
    m_readingsMenu = new QMenu(readings);
    readings->setMenu(m_readingsMenu);
    tools->addWidget(readings);
    layout->addWidget(tools);
    layout->addWidget(MakeComparedRow(body));
    m_chart = new StripChart(history, clock, body);
    layout->addWidget(m_chart, 1);
    auto* legend = new QLabel(EventLegendHtml(), body);
    legend->setObjectName("chartsEventLegend");
    legend->setToolTip("The ticks under the charts; a marker's note shows on hover, and beside it where there is room");
    layout->addWidget(legend);
    layout->addWidget(MakeFiguresBox(body));
    setWidget(body);
    AddViewActions(*tools);
    m_chart->OnSelectionChanged([this] { RefreshStatistics(); });
    connect(m_pause, &QAction::toggled, this, [this](bool paused) {
        m_chart->SetPaused(paused);
        m_pause->setText(paused ? "Live" : "Pause");
    });

    // Saved formulas a later version refuses are dropped, not a reason to show no charts.
    if (QString ignored; !Derive(QSettings().value(kDerivedSetting).toString(), m_chart->Units(), &ignored))
        Derive(QString(), m_chart->Units(), &ignored);
    FillReadingsMenu();
    ApplyLayout(QSettings().value(kReadingsSetting, DefaultColumns()).toStringList());
    m_chart->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_chart, &QWidget::customContextMenuRequested, this, &ChartDock::ShowChartMenu);
    resize(720, 640);
}

// Under the charts while a range is selected: its length, then a table.
QWidget* ChartDock::MakeFiguresBox(QWidget* parent)
{
    // Hidden until RefreshStatistics finds a selection to describe.
    m_figures = new QWidget(parent);
    m_figures->setObjectName("chartsStatistics");
    auto* layout = new QVBoxLayout(m_figures);
    layout->setContentsMargins(4, 0, 4, 0);
    m_rangeTitle = new QLabel(m_figures);
    m_rangeTitle->setObjectName("chartsRangeTitle");
    m_statistics = new QTableWidget(m_figures);
    m_statistics->setObjectName("chartsStatisticsTable");
    m_statistics->verticalHeader()->hide();
    m_statistics->verticalHeader()->setDefaultSectionSize(m_statistics->fontMetrics().height() + 4);
    m_statistics->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The height of twelve rows, the header taking its share; a longer table scrolls.
    m_statistics->setMaximumHeight(12 * (m_statistics->fontMetrics().height() + 4));
    layout->addWidget(m_rangeTitle);
    layout->addWidget(m_statistics);
    m_figures->hide();
    return m_figures;
}

void ChartDock::AddViewActions(QToolBar& tools)
{
    QAction* fit = tools.addAction("Fit", m_chart, &StripChart::Fit);
    fit->setObjectName("chartsFit");
    fit->setToolTip("Everything there is (Home)");
    QAction* zoom = tools.addAction("Zoom to Selection", m_chart, &StripChart::ZoomToSelection);
    zoom->setObjectName("chartsZoomToSelection");
    zoom->setToolTip("The range a Shift+drag selected (Z)");
    QAction* out = tools.addAction("Zoom Out", m_chart, &StripChart::ZoomOut);
    out->setObjectName("chartsZoomOut");
    out->setToolTip("Twice the time (minus)");
    QAction* picture = tools.addAction("Save Picture...", this, [this] {
        const QString file = QFileDialog::getSaveFileName(this, "Save the Charts as a Picture",
                                                          QDir::homePath() + "/kestrane-charts.png", "PNG (*.png)");
        // An empty name means the dialog was cancelled, which is no failure to warn about.
        if (!file.isEmpty() && !SavePicture(file)) QMessageBox::warning(this, "Save Picture", "Cannot write " + file);
    });
    picture->setObjectName("chartsSavePicture");
    picture->setToolTip("The charts as they stand, as a PNG");
    m_copyStatistics = tools.addAction("Copy Statistics", this,
                                       [this] { QGuiApplication::clipboard()->setText(SelectionStatistics()); });
    m_copyStatistics->setObjectName("chartsCopyStatistics");
    m_copyStatistics->setToolTip("The selected range's figures as text, for a note or a spreadsheet");
    // Nothing is selected at first; RefreshStatistics switches this together with the figures box.
    m_copyStatistics->setEnabled(false);
}

// Takes the chart widget alone, at its present size, and writes PNG whatever suffix the name has.
bool ChartDock::SavePicture(const QString& file) const { return m_chart->grab().save(file, "PNG"); }

// Without a selection the table keeps its old rows, but they are hidden and are filled again
// before they next show.
void ChartDock::RefreshStatistics()
{
    const std::optional<RangeFigures> figures = SelectionFigures();
    if (figures) ShowFigures(*figures);
    m_figures->setVisible(figures.has_value());
    m_copyStatistics->setEnabled(figures.has_value());
}

void ChartDock::SetUnits(UnitSystem units)
{
    // The derived readings are worked out in the units shown, as a filter is typed in them.
    if (QString ignored; units != m_chart->Units()) Derive(m_derivedText, units, &ignored);
    m_chart->SetUnits(units);
    RefreshStatistics();
}

bool ChartDock::Derive(const QString& typed, UnitSystem units, QString* error)
{
    const std::vector<std::string> definitions = DerivedReadings(typed);
    std::string refused;
    std::unique_ptr<FormulaDeriver> shown = FormulaDeriver::Make(definitions, units, &refused);
    std::unique_ptr<FormulaDeriver> compared = FormulaDeriver::Make(definitions, units, &refused);
    if (!shown || !compared) {
        *error = "Derived reading " + QString::fromStdString(refused);
        return false;
    }
    m_derivedText = typed.trimmed();
    m_history.SetDeriver(definitions.empty() ? nullptr : std::move(shown));
    m_compared.SetDeriver(definitions.empty() ? nullptr : std::move(compared));
    return true;
}

bool ChartDock::SetDerived(const QString& typed, QString* error)
{
    const QStringList layout = ChartLayout();  // by name: a derived reading kept stays charted
    if (!Derive(typed, m_chart->Units(), error)) return false;
    QSettings().setValue(kDerivedSetting, m_derivedText);
    FillReadingsMenu();
    ApplyLayout(layout);
    RefreshStatistics();
    return true;
}

void ChartDock::AskDerived()
{
    QString typed = m_derivedText;
    for (;;) {
        bool ok = false;
        typed = QInputDialog::getText(
            this, "Derived Readings",
            "Readings worked out from the others, NAME=EXPR, apart by ';':", QLineEdit::Normal, typed, &ok);
        QString error;
        if (!ok || SetDerived(typed, &error)) return;
        QMessageBox::warning(this, "Derived Readings", error);
    }
}

// Every numeric reading can be charted (the states are 0 and 1, a chart
// too), then the derived ones, then the item that defines them.
void ChartDock::FillReadingsMenu()
{
    m_readingsMenu->clear();
    for (size_t reading = 0; reading < m_history.ReadingCount(); ++reading) {
        if (reading == Readings().size()) m_readingsMenu->addSeparator();
        QAction* item = m_readingsMenu->addAction(NameOf(reading));
        item->setCheckable(true);
        item->setData(ColumnOf(reading));
        connect(item, &QAction::toggled, this,
                [this, column = ColumnOf(reading)](bool shown) { ShowReading(column, shown); });
    }
    m_readingsMenu->addSeparator();
    QAction* define = m_readingsMenu->addAction("Derived Readings...", this, &ChartDock::AskDerived);
    define->setObjectName("chartsDerivedReadings");
    define->setToolTip(
        "Readings worked out from the others, as in the cell table: Airflow per rev=[Airflow] / [Engine speed] * 60");
}

// The compared drive's legend, and its offset to nudge it into line by hand.
QWidget* ChartDock::MakeComparedRow(QWidget* body)
{
    m_comparedRow = new QWidget(body);
    auto* row = new QHBoxLayout(m_comparedRow);
    row->setContentsMargins(0, 0, 0, 0);
    m_comparedLegend = new QLabel(m_comparedRow);
    m_comparedLegend->setObjectName("chartsComparedLegend");
    m_comparedLegend->setStyleSheet("QLabel { color: #4a8fd0; padding: 0 4px; }");
    m_comparedOffset = new QDoubleSpinBox(m_comparedRow);
    m_comparedOffset->setObjectName("chartsComparedOffset");
    m_comparedOffset->setRange(-kLongestOffset, kLongestOffset);
    m_comparedOffset->setDecimals(1);
    m_comparedOffset->setSingleStep(0.1);
    m_comparedOffset->setSuffix(" s");
    m_comparedOffset->setToolTip("Moves the lighter drive later (or earlier); the arrow keys nudge it by 0.1 s");
    connect(m_comparedOffset, &QDoubleSpinBox::valueChanged, this, [this](double shift) {
        if (!Comparing()) return;
        m_chart->Compare(&m_compared, shift);
        ShowComparedLegend();
        RefreshStatistics();
    });
    row->addWidget(m_comparedLegend, 1);
    row->addWidget(new QLabel("Offset", m_comparedRow));
    row->addWidget(m_comparedOffset);
    m_comparedRow->hide();
    return m_comparedRow;
}

void ChartDock::ShowComparedLegend()
{
    const double shift = m_chart->ComparedShift();
    m_comparedLegend->setText(
        QString("Lighter: %1, %2")
            .arg(m_comparedName, shift == 0 ? QString("from its start") : QString::asprintf("moved %+.1f s", shift)));
}

void ChartDock::Compare(DriveReadings drive, double shift, const QString& name)
{
    m_compared.ShowDrive(std::move(drive));
    m_chart->Compare(&m_compared, shift);
    m_comparedName = name;
    {
        const QSignalBlocker quiet(m_comparedOffset);
        m_comparedOffset->setValue(shift);
    }
    ShowComparedLegend();
    m_comparedRow->show();
    RefreshStatistics();
}

void ChartDock::StopComparing()
{
    m_chart->Compare(nullptr, 0);
    m_compared.Clear();
    m_comparedRow->hide();
    RefreshStatistics();
}

bool ChartDock::Comparing() const { return m_chart->Compared() != nullptr; }

// Units, shift and charted readings are taken from the chart at each call, so the figures match
// what it shows. No selection gives no figures; without a comparison the pointer passed on is
// null.
std::optional<RangeFigures> ChartDock::SelectionFigures() const
{
    const auto selection = m_chart->Selection();
    if (!selection) return std::nullopt;
    return FiguresOver(m_history, m_chart->Compared(), m_chart->ComparedShift(), m_chart->ChartedReadings(),
                       selection->first, selection->second, m_chart->Units());
}

QString ChartDock::SelectionStatistics() const
{
    const auto figures = SelectionFigures();
    return figures ? QString::fromStdString(RangeFiguresText(*figures, m_chart->Units())) : QString();
}

// A row a reading: its figures, and the compared drive's beside them.
void ChartDock::ShowFigures(const RangeFigures& figures)
{
    const UnitSystem units = m_chart->Units();
    QString title = QString::asprintf("%.1f s to %.1f s: %.1f s, %zu cycles", figures.from, figures.to,
                                      figures.to - figures.from, figures.cycles);
    if (figures.comparedCycles) title += QString(" (compared: %1)").arg(*figures.comparedCycles);
    m_rangeTitle->setText(title);
    QStringList headers{"Reading", "Min", "Max", "Mean"};
    if (figures.comparedCycles)
        headers << "Compared\nmin"
                << "Compared\nmax"
                << "Compared\nmean"
                << "Mean\ndifference";
    m_statistics->clear();
    m_statistics->setColumnCount(static_cast<int>(headers.size()));
    m_statistics->setHorizontalHeaderLabels(headers);
    m_statistics->setRowCount(static_cast<int>(figures.readings.size()));
    for (int row = 0; row < static_cast<int>(figures.readings.size()); ++row) {
        const ReadingFigures& f = figures.readings[static_cast<size_t>(row)];
        const Reading& r = f.shownAs;
        const int decimals = DecimalsIn(r, units);
        QStringList cells{QString::fromStdString(NameWithUnit(r, units))};
        for (const RangeStatistics* s : {&f.shown, f.compared ? &*f.compared : nullptr}) {
            if (!s) continue;
            const bool any = s->cycles > 0;
            cells << (any ? QString::number(s->low, 'f', decimals) : QString())
                  << (any ? QString::number(s->high, 'f', decimals) : QString())
                  << (any ? QString::number(s->mean, 'f', decimals + 1) : QString());
        }
        if (f.compared) cells << QString::fromStdString(MeanDifferenceText(r, f, units));
        for (int column = 0; column < static_cast<int>(cells.size()); ++column) {
            auto* item = new QTableWidgetItem(cells[column]);
            if (column > 0) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            m_statistics->setItem(row, column, item);
        }
    }
    m_statistics->resizeColumnsToContents();
}

QStringList ChartDock::DefaultColumns()
{
    return {"engine_speed_rpm", "coolant_temperature_f", "throttle_position_pct", "left_o2_mv",  "right_o2_mv",
            "left_o2_blm",      "right_o2_blm",          "spark_advance_deg",     "knock_count", "road_speed_mph"};
}

namespace {

// A layout's charts, each its columns: "engine_speed_rpm+spark_advance_deg".
QList<QStringList> Groups(const QStringList& layout)
{
    // Each string gives one group, even an empty one, so a group's index is its chart's index in
    // the layout.
    QList<QStringList> groups;
    for (const QString& chart : layout) groups << chart.split('+', Qt::SkipEmptyParts);
    return groups;
}

// Leaves out emptied groups, which is how a chart goes away once its last reading is removed or
// moved.
QStringList Layout(const QList<QStringList>& groups)
{
    QStringList layout;
    for (const QStringList& group : groups) {
        if (!group.isEmpty()) layout << group.join('+');
    }
    return layout;
}

}  // namespace

// A derived reading's column is its name, marked and kept clear of the layout's '+'.
QString ChartDock::ColumnOf(size_t reading) const
{
    if (reading < Readings().size()) return QString::fromLatin1(Readings()[reading].column);
    return "derived:" +
           QString::fromLatin1(QUrl::toPercentEncoding(QString::fromUtf8(m_history.ReadingAt(reading).name)));
}

QString ChartDock::NameOf(size_t reading) const { return QString::fromUtf8(m_history.ReadingAt(reading).name); }

QStringList ChartDock::ShownColumns() const
{
    QStringList columns;
    for (const size_t reading : m_chart->ChartedReadings()) columns << ColumnOf(reading);
    return columns;
}

// Read from the chart, not from the setting, so each edit starts from the charts as they stand.
QStringList ChartDock::ChartLayout() const
{
    QList<QStringList> groups;
    for (const StripChart::ChartGroup& chart : m_chart->Charts()) {
        QStringList group;
        for (const size_t reading : chart) group << ColumnOf(reading);
        groups << group;
    }
    return Layout(groups);
}

void ChartDock::ShowReading(const QString& column, bool shown)
{
    // Nothing to do when the reading is already as asked; this also keeps a shown one from being
    // added twice.
    if (shown == ShownColumns().contains(column)) return;
    QList<QStringList> groups = Groups(ChartLayout());
    if (shown) {
        // A newly shown reading gets a chart of its own, below the others.
        groups << QStringList{column};
    } else {
        for (QStringList& group : groups) group.removeAll(column);
    }
    ApplyLayout(Layout(groups));
}

// Also adds a reading that is not charted yet, since removing it then changes nothing. With charts
// "a" and "b+c", moving a to chart 1 leaves an empty group and "b+c+a", and Layout() drops the
// empty one.
void ChartDock::MoveToChart(const QString& column, int chart)
{
    QList<QStringList> groups = Groups(ChartLayout());
    if (chart < 0 || chart >= groups.size()) return;
    for (QStringList& group : groups) group.removeAll(column);  // an emptied chart keeps its place till Layout()
    groups[chart] << column;
    ApplyLayout(Layout(groups));
}

// The new chart goes right below the one it leaves: "a+b+c" becomes "a+c" and "b" for b. A reading
// already alone, or not charted, leaves the layout as it was.
void ChartDock::GiveOwnChart(const QString& column)
{
    QList<QStringList> groups = Groups(ChartLayout());
    for (qsizetype i = 0; i < groups.size(); ++i) {
        if (!groups[i].contains(column) || groups[i].size() == 1) continue;
        groups[i].removeAll(column);
        groups.insert(i + 1, QStringList{column});
        break;
    }
    ApplyLayout(Layout(groups));
}

// On a chart: its readings each to a chart of its own or off the charts,
// and any other reading added to it.
void ChartDock::ShowChartMenu(const QPoint& at)
{
    const int chart = m_chart->ChartAt(at.y());
    if (chart < 0) return;
    const StripChart::ChartGroup group = m_chart->Charts()[static_cast<size_t>(chart)];
    QMenu menu(this);
    QMenu* add = menu.addMenu("Add to This Chart");
    add->setObjectName("chartsAddToChart");
    for (size_t i = 0; i < m_history.ReadingCount(); ++i) {
        if (std::find(group.begin(), group.end(), i) != group.end()) continue;
        add->addAction(NameOf(i), [this, column = ColumnOf(i), chart] { MoveToChart(column, chart); });
    }
    menu.addSeparator();
    for (const size_t reading : group) {
        const QString name = NameOf(reading);
        if (group.size() > 1)
            menu.addAction("Own Chart for " + name, [this, column = ColumnOf(reading)] { GiveOwnChart(column); });
        menu.addAction("Remove " + name, [this, column = ColumnOf(reading)] { ShowReading(column, false); });
    }
    menu.exec(m_chart->mapToGlobal(at));
}

// The charts in the order chosen, kept for the next run; names no reading
// has (a later version's) are left out.
void ChartDock::ApplyLayout(const QStringList& layout)
{
    std::vector<StripChart::ChartGroup> charts;
    QStringList shown;
    for (const QStringList& group : Groups(layout)) {
        StripChart::ChartGroup chart;
        for (const QString& column : group) {
            for (size_t i = 0; i < m_history.ReadingCount(); ++i) {
                if (column != ColumnOf(i) || shown.contains(column)) continue;
                chart.push_back(i);
                shown << column;
            }
        }
        if (!chart.empty()) charts.push_back(std::move(chart));
    }
    m_chart->SetCharts(std::move(charts));
    for (QAction* item : m_readingsMenu->actions()) {
        const QSignalBlocker quiet(item);
        item->setChecked(shown.contains(item->data().toString()));
    }
    QSettings().setValue(kReadingsSetting, ChartLayout());
}
