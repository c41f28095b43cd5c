#include "app/chart_dock.h"

#include <QAction>
#include <QMenu>
#include <QSettings>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/strip_chart.h"
#include "data/readings.h"

ChartDock::ChartDock(const ChartHistory& history, Clock& clock, QWidget* parent) : QDockWidget("Charts", parent)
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
    m_chart = new StripChart(history, clock, body);
    layout->addWidget(m_chart, 1);
    setWidget(body);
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
