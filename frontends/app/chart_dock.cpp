#include "app/chart_dock.h"

#include <QAction>
#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMessageBox>
#include <QLabel>
#include <QMenu>
#include <QSettings>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/strip_chart.h"
#include "data/readings.h"
#include "view/chart_history.h"

ChartDock::ChartDock(const ChartHistory& history, Clock& clock, QWidget* parent)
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
    m_comparedLegend = new QLabel(body);
    m_comparedLegend->setObjectName("chartsComparedLegend");
    m_comparedLegend->setStyleSheet("QLabel { color: #4a8fd0; padding: 0 4px; }");
    m_comparedLegend->hide();
    layout->addWidget(m_comparedLegend);
    m_chart = new StripChart(history, clock, body);
    layout->addWidget(m_chart, 1);
    m_statistics = new QLabel(body);
    m_statistics->setObjectName("chartsStatistics");
    m_statistics->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_statistics->hide();
    layout->addWidget(m_statistics);
    setWidget(body);
    AddViewActions(*tools);
    m_chart->OnSelectionChanged([this] {
        const QString text = SelectionStatistics();
        m_statistics->setText(text);
        m_statistics->setVisible(!text.isEmpty());
        m_copyStatistics->setEnabled(!text.isEmpty());
    });
    connect(m_pause, &QAction::toggled, this, [this](bool paused) {
        m_chart->SetPaused(paused);
        m_pause->setText(paused ? "Live" : "Pause");
    });

    // Every numeric reading can be charted: the states are 0 and 1, a chart too.
    for (const Reading& reading : Readings()) {
        QAction* item = m_readingsMenu->addAction(QString::fromLatin1(reading.name));
        item->setCheckable(true);
        item->setData(QString::fromLatin1(reading.column));
        connect(item, &QAction::toggled, this,
                [this, column = QString::fromLatin1(reading.column)](bool shown) { ShowReading(column, shown); });
    }
    ApplyColumns(QSettings().value(kReadingsSetting, DefaultColumns()).toStringList());
    resize(720, 640);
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
        if (!file.isEmpty() && !SavePicture(file))
            QMessageBox::warning(this, "Save Picture", "Cannot write " + file);
    });
    picture->setObjectName("chartsSavePicture");
    picture->setToolTip("The charts as they stand, as a PNG");
    m_copyStatistics = tools.addAction("Copy Statistics", this,
                                       [this] { QGuiApplication::clipboard()->setText(SelectionStatistics()); });
    m_copyStatistics->setObjectName("chartsCopyStatistics");
    m_copyStatistics->setToolTip("The selected range's figures as text, for a note or a spreadsheet");
    m_copyStatistics->setEnabled(false);
}

bool ChartDock::SavePicture(const QString& file) const { return m_chart->grab().save(file, "PNG"); }

void ChartDock::Compare(DriveReadings drive, double shift, const QString& name)
{
    m_compared.ShowDrive(std::move(drive));
    m_comparedName = name;
    m_chart->Compare(&m_compared, shift);
    m_comparedLegend->setText(QString("Lighter: %1, %2").arg(name, shift == 0 ? QString("from its start")
                                                                  : QString::asprintf("moved %+.1f s", shift)));
    m_comparedLegend->show();
}

void ChartDock::StopComparing()
{
    m_chart->Compare(nullptr, 0);
    m_compared.Clear();
    m_comparedLegend->hide();
}

bool ChartDock::Comparing() const { return m_chart->Compared() != nullptr; }

QString ChartDock::SelectionStatistics() const
{
    const auto selection = m_chart->Selection();
    if (!selection) return {};
    const auto [from, to] = *selection;
    const ChartHistory* compared = m_chart->Compared();
    const double shift = m_chart->ComparedShift();
    QString text =
        QString::asprintf("%.1f s to %.1f s: %.1f s, %zu cycles", from, to, to - from, m_history.CyclesIn(from, to));
    if (compared) text += QString::asprintf("; %zu cycles of the compared drive", compared->CyclesIn(from - shift, to - shift));
    for (const size_t reading : m_chart->ChartedReadings()) {
        const RangeStatistics range = m_history.Statistics(reading, from, to);
        const RangeStatistics other = compared ? compared->Statistics(reading, from - shift, to - shift) : RangeStatistics{};
        if (range.cycles == 0 && other.cycles == 0) continue;
        const Reading& r = Readings()[reading];
        const auto figures = [&r](const RangeStatistics& s) {
            return QString("min %1, max %2, mean %3")
                .arg(QString::number(s.low, 'f', r.decimals), QString::number(s.high, 'f', r.decimals),
                     QString::number(s.mean, 'f', r.decimals + 1));
        };
        text += "\n" + QString::fromLatin1(r.name) + ": " + (range.cycles ? figures(range) : QString("no cycles"));
        if (!compared) continue;
        text += "; compared: " + (other.cycles ? figures(other) : QString("no cycles"));
        if (range.cycles && other.cycles)
            text += QString::asprintf("; mean difference %+.*f", r.decimals + 1, range.mean - other.mean);
    }
    return text;
}

QStringList ChartDock::DefaultColumns()
{
    return {"engine_speed_rpm", "coolant_temperature_f", "throttle_position_pct", "left_o2_mv",  "right_o2_mv",
            "left_o2_blm",      "right_o2_blm",          "spark_advance_deg",     "knock_count", "road_speed_mph"};
}

QStringList ChartDock::ShownColumns() const
{
    QStringList columns;
    for (const size_t reading : m_chart->ChartedReadings()) columns << QString::fromLatin1(Readings()[reading].column);
    return columns;
}

void ChartDock::ShowReading(const QString& column, bool shown)
{
    QStringList columns = ShownColumns();
    if (shown == columns.contains(column)) return;
    if (shown) {
        columns << column;
    } else {
        columns.removeAll(column);
    }
    ApplyColumns(columns);
    QSettings().setValue(kReadingsSetting, columns);
}

// The charts in the order chosen; names no reading has (a later version's) are left out.
void ChartDock::ApplyColumns(const QStringList& columns)
{
    std::vector<size_t> readings;
    for (const QString& column : columns) {
        for (size_t i = 0; i < Readings().size(); ++i) {
            if (column == QString::fromLatin1(Readings()[i].column)) readings.push_back(i);
        }
    }
    m_chart->SetReadings(readings);
    for (QAction* item : m_readingsMenu->actions()) {
        const QSignalBlocker quiet(item);
        item->setChecked(columns.contains(item->data().toString()));
    }
}
