#include "app/event_list_dock.h"

#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QTableWidget>
#include <QVBoxLayout>
#include <cmath>
#include <limits>

#include "app/analysis_inputs.h"
#include "app/event_style.h"
#include "view/chart_history.h"

namespace {

// "1:02.5": minutes and seconds into the drive.
QString TimeText(double seconds)
{
    const double shown = std::max(seconds, 0.0);
    // 62.54 gives minute 1 and remainder 2.54, printed as "1:02.5": the width of 4 counts the
    // point and pads with a zero.
    return QString::asprintf("%d:%04.1f", static_cast<int>(shown / 60), std::fmod(shown, 60.0));
}

}  // namespace

EventListDock::EventListDock(const ChartHistory& history, QWidget* parent)
    : QDockWidget("Events", parent), m_history(history)
{
    setObjectName("eventsDock");
    auto* body = new QWidget(this);
    auto* layout = new QVBoxLayout(body);
    m_kind = new QComboBox(body);
    m_kind->setObjectName("eventsKind");
    m_kind->addItem("All kinds", -1);
    for (const ChartEvent::Kind kind :
         {ChartEvent::Kind::kDtc, ChartEvent::Kind::kMarker, ChartEvent::Kind::kFailedFrame, ChartEvent::Kind::kTimeout,
          ChartEvent::Kind::kDeviceLost, ChartEvent::Kind::kDeviceBack})
        m_kind->addItem(EventKindText(kind), static_cast<int>(kind));
    connect(m_kind, &QComboBox::currentIndexChanged, this, &EventListDock::Refresh);
    layout->addWidget(m_kind);
    m_table = new QTableWidget(0, 3, body);
    m_table->setObjectName("eventsTable");
    m_table->setHorizontalHeaderLabels({"Time", "Kind", "Text"});
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->verticalHeader()->hide();
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    layout->addWidget(m_table, 1);
    setWidget(body);
    connect(m_table, &QTableWidget::cellDoubleClicked, this, [this](int row, int) {
        if (m_chosen) m_chosen(m_table->item(row, 0)->data(Qt::UserRole).toDouble());
    });
    m_table->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_table, &QWidget::customContextMenuRequested, this, &EventListDock::ShowRowMenu);
    m_table->installEventFilter(this);
    LookWhileShown(*this, kRefreshMs, [this] { Refresh(); });
    resize(420, 300);
}

const ChartEvent* EventListDock::EventAt(int row) const
{
    return row >= 0 && static_cast<size_t>(row) < m_rows.size() ? &m_rows[static_cast<size_t>(row)] : nullptr;
}

void EventListDock::ChangeMarkerAt(int row, bool remove)
{
    const ChartEvent* marker = EventAt(row);
    if (!marker || !m_editing.allowed || !m_editing.allowed(*marker)) return;
    const ChartEvent chosen = *marker;  // the list is shown again while it changes
    (remove ? m_editing.remove : m_editing.edit)(chosen);
    Refresh(true);
}

void EventListDock::ShowRowMenu(const QPoint& at)
{
    const int row = m_table->rowAt(at.y());
    const ChartEvent* event = EventAt(row);
    if (!event || event->kind != ChartEvent::Kind::kMarker) return;
    QMenu menu(this);
    const bool allowed = m_editing.allowed && m_editing.allowed(*event);
    QAction* edit = menu.addAction("Edit Note...\tF2", this, [this, row] { ChangeMarkerAt(row, false); });
    QAction* remove = menu.addAction("Delete Marker\tDel", this, [this, row] { ChangeMarkerAt(row, true); });
    for (QAction* item : {edit, remove}) {
        item->setEnabled(allowed);
        if (!allowed) item->setToolTip("Only a recording's markers change: open it with Open Recording");
    }
    menu.exec(m_table->viewport()->mapToGlobal(at));
}

bool EventListDock::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_table && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_F2 || key == Qt::Key_Delete) {
            ChangeMarkerAt(m_table->currentRow(), key == Qt::Key_Delete);
            return true;
        }
    }
    return QDockWidget::eventFilter(watched, event);
}

void EventListDock::Refresh(bool forced)
{
    const int kind = m_kind->currentData().toInt();
    std::vector<ChartEvent> events =
        m_history.Events(-std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity());
    // Events come, or all go for another drive; a marker changed here asks for the list again (forced).
    const Shown shown{events.size(), events.empty() ? 0 : events.back().seconds, m_history.ShowsDrive(), kind};
    if (shown == m_shown && !forced) return;
    m_shown = shown;
    if (kind >= 0)
        std::erase_if(events, [kind](const ChartEvent& event) { return static_cast<int>(event.kind) != kind; });
    m_rows = events;
    m_table->setRowCount(static_cast<int>(events.size()));
    for (size_t i = 0; i < events.size(); ++i) {
        const int row = static_cast<int>(i);
        auto* time = new QTableWidgetItem(TimeText(events[i].seconds));
        time->setData(Qt::UserRole, events[i].seconds);
        m_table->setItem(row, 0, time);
        m_table->setItem(
            row, 1,
            new QTableWidgetItem(EventKindText(events[i].kind) + (events[i].addedLater ? " (added later)" : "")));
        m_table->setItem(row, 2, new QTableWidgetItem(QString::fromStdString(events[i].text)));
    }
    m_table->resizeColumnToContents(0);
    m_table->resizeColumnToContents(1);
}
