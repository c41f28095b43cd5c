#include "app/main_frame.h"

#include <QAction>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QLabel>
#include <QMenuBar>
#include <QSplitter>
#include <QStatusBar>
#include <QTimer>

#include "app/lock_indicators.h"
#include "app/replay_controls.h"
#include "app/pane_widget.h"
#include "app/view_widget.h"
#include "desktop/frame_commands.h"
#include "link/link_globals.h"
#include "res/resources.h"

CMainFrame::CMainFrame(const FrameServices& services, const QString& caption)
    : m_about(services.about), m_whyConnectFailed(services.whyConnectFailed)
{
    setWindowTitle(caption);
    setWindowIcon(QIcon(QPixmap(ProgramIconXpm())));
    OnCreateClient(services);
    BuildMenuBar();
    BuildStatusBar();
    // After the menus and the status bar of the resources: the frame's own.
    m_datalog = new DatalogMenu(*this, *this, *m_view, services.clock, services.datalog);
    setAcceptDrops(true);  // an archive dropped on the window opens its sessions
}

// The splitter's children go in the order they were made: the live view,
// whose session disconnects, before the panes its receive thread writes to.
CMainFrame::~CMainFrame() { delete m_wndSplitter; }

// The live view first, then the panes, which exist only from here on.
void CMainFrame::OnCreateClient(const FrameServices& services)
{
    m_wndSplitter = new QSplitter(Qt::Vertical, this);
    m_wndSplitter->setChildrenCollapsible(false);
    m_view = new ViewWidget(
        services.clock, services.files, services.ports, *this, services.recorder,
        [this](int commandId) { Action(commandId)->setEnabled(false); }, m_wndSplitter);
    m_wndSplitter->addWidget(m_view);
    for (PaneWidget*& pane : m_paneWidgets) {
        pane = new PaneWidget(m_wndSplitter);
        // A scroll area asks for more than a pane's 50 pixels by default.
        pane->setMinimumHeight(kPaneMinHeight);
        m_wndSplitter->addWidget(pane);
    }
    m_wndSplitter->setSizes({kViewHeight, kPaneHeight, kPaneHeight, kPaneHeight, kPaneHeight});
    m_pDtcPane = &m_paneWidgets[0]->Pane();
    m_pCommErrPane = &m_paneWidgets[1]->Pane();
    m_pXmitPane = &m_paneWidgets[2]->Pane();
    m_pRcvdPane = &m_paneWidgets[3]->Pane();
    LabelPanes(*this);
    setCentralWidget(m_wndSplitter);
}

// The menu bar, the status bar and the frame's own margins come from the
// frame's size hint; the splitter's share is its rows plus its handles.
int CMainFrame::InitialHeight() const
{
    const int rows = kViewHeight + kPaneHeight * (m_wndSplitter->count() - 1);
    const int handles = m_wndSplitter->handleWidth() * (m_wndSplitter->count() - 1);
    return sizeHint().height() - m_wndSplitter->sizeHint().height() + rows + handles;
}

QAction* CMainFrame::MakeAction(const char* text, int commandId)
{
    auto* action = new QAction(QString::fromLatin1(text), this);
    action->setObjectName(QString("command%1").arg(commandId));
    action->setData(commandId);
    action->setStatusTip(QString::fromStdString(StatusPrompt(commandId)));
    connect(action, &QAction::triggered, this, [this, commandId] {
        OnInitMenu();
        RunCommand(commandId);
    });
    m_actions[commandId] = action;
    return action;
}

void CMainFrame::BuildMenuBar()
{
    const std::vector<MenuBarEntry>& entries = MenuBar128();
    for (size_t position = 0; position < entries.size(); ++position) {
        const MenuBarEntry& entry = entries[position];
        if (entry.commandId != 0) {
            menuBar()->addAction(MakeAction(entry.title, entry.commandId));
            continue;
        }
        QMenu* popup = menuBar()->addMenu(QString::fromLatin1(entry.title));
        for (const MenuItemResource& item : entry.items) {
            QAction* action = MakeAction(item.text, item.commandId);
            action->setEnabled(!item.grayed);
            popup->addAction(action);
        }
        connect(popup, &QMenu::aboutToShow, this, [this, position] {
            OnInitMenu();
            OnInitMenuPopup(static_cast<int>(position));
        });
    }
}

// "Ready" while idle; a highlighted item's prompt takes its place. The lock
// indicators show while their lock is on, and stay blank where the platform
// cannot tell.
void CMainFrame::BuildStatusBar()
{
    statusBar()->addWidget(new QLabel(QString::fromStdString(StringTable().at(kStrIdle))), 1);
    for (size_t i = 0; i < kIndicators.size(); ++i) {
        auto* label = new QLabel(statusBar());
        label->setObjectName(QString("indicator%1").arg(kIndicators[i]));
        label->setMinimumWidth(label->fontMetrics().horizontalAdvance(" SCRL "));
        statusBar()->addPermanentWidget(label);
        m_indicators[i] = label;
    }
    if (!ReadLockStates()) return;
    auto* poll = new QTimer(this);
    connect(poll, &QTimer::timeout, this, &CMainFrame::ShowLockStates);
    poll->start(kLockPollMs);
}

void CMainFrame::ShowLockStates()
{
    const std::optional<LockStates> locks = ReadLockStates();
    if (!locks) return;
    const bool on[] = {locks->caps, locks->num, locks->scroll};
    for (size_t i = 0; i < kIndicators.size(); ++i) {
        m_indicators[i]->setText(on[i] ? QString::fromStdString(StringTable().at(kIndicators[i])) : QString());
    }
}

QAction* CMainFrame::Action(int commandId) const
{
    const auto action = m_actions.find(commandId);
    return action == m_actions.end() ? nullptr : action->second;
}

// "Connection failed!" says only that; the status bar says why, for a while.
void CMainFrame::RunCommand(int commandId)
{
    switch (RunFrameCommand(m_view->LiveSession(), commandId)) {
        case FrameAction::kShowAbout: m_about(); break;
        case FrameAction::kExit: close(); break;
        case FrameAction::kNextPane: MoveActivePane(+1); break;
        case FrameAction::kPreviousPane: MoveActivePane(-1); break;
        case FrameAction::kSayWhyConnectFailed:
            if (const std::string why = m_whyConnectFailed ? m_whyConnectFailed() : ""; !why.empty())
                statusBar()->showMessage(QString::fromStdString(why), kConnectFailureShownMs);
            break;
        case FrameAction::kNone: break;
    }
}

// The commands belong to the live view: whichever pane had the focus, it
// becomes the active one.
void CMainFrame::OnInitMenu() { m_view->setFocus(Qt::OtherFocusReason); }

void CMainFrame::OnInitMenuPopup(int position)
{
    if (position != kActionPopupPosition) return;
    const ActionMenuState offered = ActionMenuStateOf(m_view->LiveSession().State());
    Action(kCmdConnect)->setEnabled(offered.connect);
    Action(kCmdDisconnect)->setEnabled(offered.disconnect);
}

void CMainFrame::MoveActivePane(int step)
{
    const int rows = m_wndSplitter->count();
    int current = 0;
    for (int row = 0; row < rows; ++row) {
        if (m_wndSplitter->widget(row)->hasFocus()) current = row;
    }
    m_wndSplitter->widget(((current + step) % rows + rows) % rows)->setFocus(Qt::OtherFocusReason);
}

namespace {
// The one local file a drag carries; empty for anything else.
QString DroppedFile(const QMimeData* data)
{
    const QList<QUrl> urls = data->urls();
    return urls.size() == 1 && urls.front().isLocalFile() ? urls.front().toLocalFile() : QString();
}
}  // namespace

void CMainFrame::dragEnterEvent(QDragEnterEvent* event)
{
    if (!DroppedFile(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void CMainFrame::dropEvent(QDropEvent* event)
{
    const QString file = DroppedFile(event->mimeData());
    if (file.isEmpty()) return;
    event->acceptProposedAction();
    // After the drop has ended: the picker is modal.
    QTimer::singleShot(0, this, [this, file] { m_datalog->PickSessionOf(file); });
}

// The port, then the comm log and the run log, close before the window goes.
void CMainFrame::closeEvent(QCloseEvent* event)
{
    m_datalog->SaveLayout();
    m_view->View().OnDestroy();
    event->accept();
}
