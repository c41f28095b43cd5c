#include "app/datalog_menu.h"

#include <QAction>
#include <QActionGroup>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QCoreApplication>
#include <QProcess>
#include <QProgressDialog>
#include <QInputDialog>
#include <QHeaderView>
#include <QLabel>
#include <QMainWindow>
#include <QTableWidget>
#include <QMenuBar>
#include <QSettings>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

#include "app/analysis_inputs.h"
#include "app/cell_dock.h"
#include "app/chart_dock.h"
#include "app/drive_alignment.h"
#include "app/event_list_dock.h"
#include "app/replay_controls.h"
#include "app/scatter_dock.h"
#include "app/session_picker.h"
#include "platform/replay/recording.h"
#include "app/strip_chart.h"
#include "record/drive_reader.h"
#include "record/replay_source.h"
#include "app/view_widget.h"
#include "desktop/datalog_status.h"
#include "link/link_globals.h"
#include "platform/clock.h"
#include "view/link_statistics.h"
#include "view/recorder.h"

namespace {

constexpr double kForever = 1e12;  // seconds: every event of a drive
// No good frame for a while: the status bar's figures say so in this colour.
const char* const kWarningStyle = "QLabel { color: #b00000; font-weight: bold; }";
const char* const kRecordingStyle =
    "QLabel { color: #ffffff; background: #b00000; font-weight: bold; padding: 0 4px; }";

}  // namespace

DatalogMenu::DatalogMenu(QMainWindow& frame, MainFramePanes& panes, ViewWidget& view, Clock& clock,
                         const DatalogServices& services)
    : QObject(&frame),
      m_actions(services.charts),
      m_frame(frame),
      m_view(view),
      m_clock(clock),
      m_services(services),
      m_openArchive(QString::fromStdString(services.archivePath))
{
    // Hidden and floating at first, so the window stays as it was until the
    // user asks for charts; then where the user left it.
    m_charts = new ChartDock(services.charts, clock, &frame);
    m_charts->Chart().OnSeek([this](double seconds) { m_replay->SeekTo(seconds); });
    m_events = new EventListDock(services.charts, &frame);
    frame.addDockWidget(Qt::RightDockWidgetArea, m_events);
    m_events->setFloating(true);
    m_events->hide();
    m_events->OnMarkerEdits({[this](const ChartEvent& e) { return m_replay->Replaying() && m_actions.CanEdit(e); },
                             [this](const ChartEvent& e) { EditMarker(e); },
                             [this](const ChartEvent& e) { DeleteMarker(e); }});
    m_events->OnChosen([this](double seconds) {
        m_charts->Chart().CenterOn(seconds);
        if (m_replay->Replaying() && m_services.charts.ShowsDrive()) m_replay->SeekTo(seconds);
    });
    frame.addDockWidget(Qt::RightDockWidgetArea, m_charts);
    m_charts->setFloating(true);
    m_charts->hide();
    const auto selection = [this] { return m_charts->Chart().Selection(); };
    m_cellTable = new CellDock(CellDock::Kind::kTable, services.charts, selection, &frame);
    m_histogram = new CellDock(CellDock::Kind::kHistogram, services.charts, selection, &frame);
    m_scatter = new ScatterDock(services.charts, selection, &frame);
    m_cellTable->OnCompareAsked(
        [this] { return SessionPicker("Compare With", std::nullopt, &m_frame).Choose(m_openArchive); });
    for (QDockWidget* analysis : std::initializer_list<QDockWidget*>{m_cellTable, m_histogram, m_scatter}) {
        frame.addDockWidget(Qt::RightDockWidgetArea, analysis);
        analysis->setFloating(true);
        analysis->hide();
    }
    m_replay = new ReplayControls(
        frame, [&view]() -> Session& { return view.LiveSession(); }, panes,
        ReplayServices{services.sessionClock, services.liveClock, services.ports, services.recordSwitch,
                       services.statistics, services.charts});
    frame.restoreState(QSettings().value(kLayoutSetting).toByteArray());
    KeepFloatingPlaces();
    m_replay->hide();  // whatever the last run left
    m_replay->OnClosed([this] {
        m_charts->StopComparing();
        m_actions.Showing(std::nullopt);
    });
    BuildMenu();
    m_status = new QLabel(frame.statusBar());
    m_status->setObjectName("linkStatus");
    frame.statusBar()->addPermanentWidget(m_status);
    // The panel's "NOT Logging" speaks of the comm log alone: this says
    // whether the connection goes into the archive.
    m_recordStatus = new QLabel(frame.statusBar());
    m_recordStatus->setObjectName("recordStatus");
    frame.statusBar()->addPermanentWidget(m_recordStatus);
    auto* refresh = new QTimer(this);
    connect(refresh, &QTimer::timeout, this, &DatalogMenu::RefreshStatus);
    refresh->start(kStatusRefreshMs);
}

// Makes a plain item and connects it to a member function without arguments; Qt drops the checked
// flag that triggered carries. The returned action is kept only by callers that later enable,
// disable or otherwise adjust it.
QAction* DatalogMenu::AddItem(const char* text, const char* name, const char* prompt, void (DatalogMenu::*command)())
{
    QAction* item = m_menu->addAction(text);
    item->setObjectName(name);
    item->setStatusTip(prompt);
    connect(item, &QAction::triggered, this, command);
    return item;
}

void DatalogMenu::BuildMenu()
{
    // Alt+D is Disconnect's accelerator: the mnemonic is the A.
    m_menu = m_frame.menuBar()->addMenu("D&atalog");
    QAction* record = m_menu->addAction("Record Sessions");
    record->setObjectName("recordSessions");
    record->setCheckable(true);
    RecorderSwitch* recordSwitch = m_services.recordSwitch;
    if (recordSwitch) {
        const bool on = QSettings().value(kRecordSetting, true).toBool();
        recordSwitch->SetOn(on);
        record->setChecked(on);
        record->setStatusTip("Record each connection into the session archive (from the next connection)");
        connect(record, &QAction::toggled, this, [recordSwitch](bool checked) {
            recordSwitch->SetOn(checked);
            QSettings().setValue(kRecordSetting, checked);
        });
    } else {
        record->setEnabled(false);
        record->setStatusTip("Started with --no-record");
    }
    QAction* reconnect = m_menu->addAction("Reconnect When Lost");
    reconnect->setObjectName("reconnect");
    reconnect->setCheckable(true);
    reconnect->setStatusTip("When the adapter is unplugged, open it again by itself and go on into the same logs");
    CLarkspinView& live = m_view.View();
    live.m_reconnect = QSettings().value(kReconnectSetting, false).toBool();
    reconnect->setChecked(live.m_reconnect);
    connect(reconnect, &QAction::toggled, this, [&live](bool checked) {
        live.m_reconnect = checked;
        QSettings().setValue(kReconnectSetting, checked);
    });
    QAction* where = m_menu->addAction(recordSwitch ? "Archive: " + QString::fromStdString(m_services.archivePath)
                                                    : "Not recording this run");
    where->setObjectName("archivePath");
    where->setEnabled(false);
    m_menu->addSeparator();

    AddItem("Open &Recording...", "openRecording",
            "Plays a recorded session through the panel, the panes and the charts", &DatalogMenu::OpenRecording);
    AddItem("Open Comm &Log...", "openCommLog", "Plays a classic comm log through the panel, the panes and the charts",
            &DatalogMenu::OpenCommLog);
    m_export = AddItem("&Export Drive...", "exportDrive",
                       "Writes the recorded session played, or the range selected on the charts, as CSV or MSL",
                       &DatalogMenu::ExportDrive);
    m_compare = AddItem("Compare &With...", "compareDrive",
                        "Lays another recorded session over the one played, lighter, lined up at their starts or "
                        "at a marker of each",
                        &DatalogMenu::CompareDrive);
    m_stopComparing = AddItem("Stop Comparing", "stopComparing", "Takes the compared session off the charts",
                              &DatalogMenu::StopComparing);
    m_menu->addSeparator();
    AddUnitsMenu();
    QAction* charts = m_charts->toggleViewAction();
    charts->setText("&Charts");
    charts->setObjectName("showCharts");
    charts->setStatusTip("Shows the strip charts of the readings");
    QAction* events = m_events->toggleViewAction();
    events->setText("E&vent List");
    events->setObjectName("showEvents");
    events->setStatusTip("Lists the codes, markers, failed frames, time-outs and lost devices with their times");
    m_menu->addAction(charts);
    m_menu->addAction(events);
    const struct {
        QDockWidget* dock;
        const char *text, *name, *prompt;
    } analyses[] = {
        {m_cellTable, "Cell &Table", "showCellTable",
         "Averages a reading (block learn at first) over cells of engine speed and airflow, live or over a recording"},
        {m_scatter, "Scatter &Plot", "showScatter", "Plots a reading against another, coloured by a third"},
        {m_histogram, "&Histogram", "showHistogram", "The time spent in each cell of one or two readings"},
    };
    for (const auto& analysis : analyses) {
        QAction* show = analysis.dock->toggleViewAction();
        show->setText(analysis.text);
        show->setObjectName(analysis.name);
        show->setStatusTip(analysis.prompt);
        m_menu->addAction(show);
    }
    m_marker =
        AddItem("Add &Marker...", "addMarker", "Marks this moment, with an optional note, in the session's recordings",
                &DatalogMenu::AddMarker);
    m_marker->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_M));
    m_label = AddItem("Session &Name and Note...", "labelSession",
                      "Gives the recorded session played a name and a note, shown where its sessions are listed",
                      &DatalogMenu::LabelShownSession);
    AddItem("Link &Statistics...", "linkStatistics", "Shows how well the link is doing since the connection opened",
            &DatalogMenu::ShowLinkStatistics);
    connect(m_menu, &QMenu::aboutToShow, this, [this, reconnect] {
        const DatalogOffers offers =
            m_actions.OffersOf(m_view.LiveSession().State(), m_replay->Replaying(), m_charts->Comparing());
        m_marker->setEnabled(offers.marker);
        m_label->setEnabled(offers.label);
        m_compare->setEnabled(offers.compare);
        m_stopComparing->setEnabled(offers.stopComparing);
        reconnect->setEnabled(offers.reconnect);
        m_export->setEnabled(offers.exportDrive);
    });
}

// The archive a session was last opened from (the program's own at first); another one from the picker's button.
void DatalogMenu::OpenRecording() { PickSessionOf(m_openArchive); }

void DatalogMenu::PickSessionOf(const QString& archive)
{
    SessionPicker picker("Open Recording", m_actions.Shown(), &m_frame);
    if (const auto chosen = picker.Choose(archive)) OpenSession(QString::fromStdString(chosen->archive), chosen->id);
}

// Played through the live session, its drive on the charts whole at once.
bool DatalogMenu::OpenSession(const QString& archive, int64_t session)
{
    std::string problem;
    std::optional<OpenedSession> opened = DatalogActions::ReadSession(archive.toStdString(), session, &problem);
    if (!opened) {
        QMessageBox::warning(&m_frame, "Open Recording", QString::fromStdString(problem));
        return false;
    }
    m_openArchive = archive;
    m_charts->StopComparing();
    m_replay->Start(opened->recording, QString::fromStdString(opened->title), archive, std::move(opened->drive));
    m_actions.Showing(opened->where);
    m_charts->show();
    m_charts->Chart().Fit();
    return true;
}

// US or metric for the charts and the exports, kept between runs; the panel
// keeps its own texts.
void DatalogMenu::AddUnitsMenu()
{
    QMenu* menu = m_menu->addMenu("&Units");
    menu->setObjectName("unitsMenu");
    auto* choices = new QActionGroup(menu);
    const auto saved = ParseUnitSystem(QSettings().value(kUnitsSetting).toString().toStdString());
    for (const auto& [units, text] :
         {std::pair{UnitSystem::kUs, "&US (F, mph)"}, std::pair{UnitSystem::kMetric, "&Metric (C, km/h)"}}) {
        QAction* choice = menu->addAction(text);
        choice->setObjectName(QString("units_") + UnitSystemName(units));
        choice->setCheckable(true);
        choice->setChecked(units == saved.value_or(UnitSystem::kUs));
        choices->addAction(choice);
        connect(choice, &QAction::triggered, this, [this, units = units] { SetUnits(units); });
    }
    SetUnits(saved.value_or(UnitSystem::kUs));
}

void DatalogMenu::SetUnits(UnitSystem units)
{
    m_charts->SetUnits(units);
    m_cellTable->SetUnits(units);
    m_histogram->SetUnits(units);
    m_scatter->SetUnits(units);
    QSettings().setValue(kUnitsSetting, QString(UnitSystemName(units)));
    if (QAction* choice = m_menu->findChild<QAction*>(QString("units_") + UnitSystemName(units)))
        choice->setChecked(true);
}

void DatalogMenu::CompareDrive()
{
    if (!m_replay->Replaying() || !m_actions.Shown()) return;
    SessionPicker picker("Compare With", m_actions.Shown(), &m_frame);
    if (const auto chosen = picker.Choose(QString::fromStdString(m_actions.Shown()->archive))) CompareWith(*chosen);
}

bool DatalogMenu::CompareWith(const ArchiveSession& other)
{
    DriveReadings drive;
    std::string error;
    const QString otherArchive = QString::fromStdString(other.archive);
    if (!ReadDrive(other.archive, other.id, &drive, &error)) {
        QMessageBox::warning(&m_frame, "Compare With",
                             "Cannot read session " + QString::number(other.id) + " of " + otherArchive + ": " +
                                 QString::fromStdString(error));
        return false;
    }
    const auto shift = AskAlignment(&m_frame, m_services.charts.Events(-kForever, kForever), drive.events);
    if (!shift) return false;
    const bool sameArchive = QFileInfo(otherArchive) == QFileInfo(QString::fromStdString(m_actions.Shown()->archive));
    m_charts->Compare(std::move(drive), *shift,
                      "session " + QString::number(other.id) +
                          (sameArchive ? QString() : " of " + QFileInfo(otherArchive).fileName()));
    m_charts->show();
    return true;
}

void DatalogMenu::StopComparing() { m_charts->StopComparing(); }

void DatalogMenu::OpenCommLog()
{
    const QString path = QFileDialog::getOpenFileName(&m_frame, "Open Comm Log", QDir::homePath());
    if (path.isEmpty()) return;
    auto recording = std::make_shared<Recording>();
    std::string error;
    if (!ReadReplaySource(path.toStdString(), "", recording.get(), &error)) {
        QMessageBox::warning(&m_frame, "Open Comm Log", "Cannot replay " + path + ": " + QString::fromStdString(error));
        return;
    }
    m_replay->Start(recording, QFileInfo(path).fileName(), path);
    m_actions.Showing(std::nullopt);  // a comm log has no stored cycles to export
}

void DatalogMenu::ExportDrive()
{
    if (!m_replay->Replaying() || !m_actions.Shown()) return;
    const ArchiveSession& shown = *m_actions.Shown();
    const QString suggested =
        QFileInfo(QString::fromStdString(shown.archive)).absolutePath() + QString("/session-%1.csv").arg(shown.id);
    QString chosen;
    const QString file = QFileDialog::getSaveFileName(
        &m_frame, "Export Drive", suggested,
        QString(kCsvFilter) + ";;" + kSemicolonCsvFilter + ";;MSL for log viewers (*.msl)", &chosen);
    if (!file.isEmpty()) ExportDriveTo(file, chosen == kSemicolonCsvFilter);
}

// kestrane-log writes it, with the very writers and columns of its own
// --csv and --msl; beside this program, else on the PATH.
QString DatalogMenu::LogProgram()
{
    // A non-empty environment variable wins and is used as it stands, without checking that the
    // program exists; a wrong path shows up as a failed start in ExportDriveTo.
    if (const QByteArray chosen = qgetenv("KESTRANE_LOG_PROGRAM"); !chosen.isEmpty())
        return QString::fromLocal8Bit(chosen);
    const QString beside = QCoreApplication::applicationDirPath() + "/kestrane-log";
    // A bare name makes QProcess search the PATH.
    return QFileInfo(beside).isExecutable() ? beside : QString("kestrane-log");
}

bool DatalogMenu::ExportDriveTo(const QString& file, bool decimalComma)
{
    if (!m_actions.Shown()) return false;
    QStringList arguments{"--replay",
                          QString::fromStdString(m_actions.Shown()->archive),
                          "--session",
                          QString::number(m_actions.Shown()->id),
                          "--fast",
                          file.endsWith(".msl", Qt::CaseInsensitive) ? "--msl" : "--csv",
                          file,
                          "--units",
                          UnitSystemName(m_charts->Chart().Units())};
    // The derived readings the charts offer go after the recorded ones, worked out as the charts do.
    for (const std::string& definition : DerivedReadings(m_charts->DerivedText()))
        arguments << "--derive" << QString::fromStdString(definition);
    if (decimalComma && !file.endsWith(".msl", Qt::CaseInsensitive))
        arguments << QStringList{"--csv-dialect", "semicolon"};
    if (const auto range = m_charts->Chart().Selection()) {
        arguments << "--from" << QString::number(range->first, 'f', 3) << "--to"
                  << QString::number(range->second, 'f', 3);
    }
    QProcess writer;
    writer.start(LogProgram(), arguments);
    QProgressDialog progress("Exporting to " + QFileInfo(file).fileName() + "...", "Cancel", 0, 0, &m_frame);
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(500);
    while (!writer.waitForFinished(50)) {
        if (writer.state() == QProcess::NotRunning) break;  // it did not start
        QCoreApplication::processEvents();
        if (progress.wasCanceled()) {
            writer.kill();
            writer.waitForFinished();
            QFile::remove(file);
            return false;
        }
    }
    progress.reset();
    if (writer.error() == QProcess::FailedToStart || writer.exitStatus() != QProcess::NormalExit ||
        writer.exitCode() != 0) {
        const QString said = QString::fromLocal8Bit(writer.readAllStandardError()).trimmed().section('\n', -1);
        QMessageBox::warning(&m_frame, "Export Drive",
                             "Cannot export to " + file + ": " + (said.isEmpty() ? writer.errorString() : said));
        return false;
    }
    m_frame.statusBar()->showMessage("Exported to " + file, 5000);
    return true;
}

void DatalogMenu::SaveLayout() const
{
    QSettings saved;
    saved.setValue(kLayoutSetting, m_frame.saveState());
    for (QDockWidget* dock : m_frame.findChildren<QDockWidget*>())
        if (dock->isFloating() && dock->isVisible())
            saved.setValue(kFloatingPlaces + dock->objectName(), dock->saveGeometry());
}

// The window layout gives a floating window hidden at the close its first
// place again: each keeps its own, kept as it hides and put back the first
// time it shows (the layout itself is laid out only when the frame shows).
void DatalogMenu::KeepFloatingPlaces()
{
    for (QDockWidget* dock : m_frame.findChildren<QDockWidget*>()) {
        const QString key = kFloatingPlaces + dock->objectName();
        connect(dock, &QDockWidget::visibilityChanged, this, [dock, key, placed = false](bool visible) mutable {
            if (!dock->isFloating()) return;
            if (!visible) {
                QSettings().setValue(key, dock->saveGeometry());
                return;
            }
            if (const QByteArray place = QSettings().value(key).toByteArray(); !placed && !place.isEmpty())
                dock->restoreGeometry(place);
            placed = true;
        });
    }
}

// Live, into the session's recordings; on a recorded session played, into
// its archive as a marker added later, at the replay's moment.
void DatalogMenu::AddMarker()
{
    const bool replaying = m_replay->Replaying();
    if (!m_actions.OffersOf(m_view.LiveSession().State(), replaying, false).marker) return;
    const double at = m_replay->Position();
    bool accepted = false;
    const QString note = QInputDialog::getText(&m_frame, "Add Marker", "Note (may stay empty):", QLineEdit::Normal,
                                               QString(), &accepted);
    if (!accepted) return;
    std::string problem;
    if (!m_actions.AddMarker(m_view.LiveSession(), replaying, at, note.toStdString(), &problem)) {
        if (!problem.empty()) QMessageBox::warning(&m_frame, "Add Marker", QString::fromStdString(problem));
        return;
    }
    if (replaying) {
        m_replay->AddMarkLater(std::llround(at * 1e6), DatalogActions::NoteKept(note.toStdString()));
        m_events->Refresh();
    }
    m_frame.statusBar()->showMessage("Marker added", 3000);
}

void DatalogMenu::EditMarker(const ChartEvent& marker)
{
    bool accepted = false;
    const QString note = QInputDialog::getText(&m_frame, "Edit Marker", "Note (may stay empty):", QLineEdit::Normal,
                                               QString::fromStdString(marker.text), &accepted);
    if (!accepted) return;
    std::string problem;
    if (!m_actions.EditMarker(marker, note.toStdString(), &problem)) {
        QMessageBox::warning(&m_frame, "Edit Marker", QString::fromStdString(problem));
        return;
    }
    m_replay->ChangeMark(std::llround(marker.seconds * 1e6), marker.text, DatalogActions::NoteKept(note.toStdString()));
    m_frame.statusBar()->showMessage("Marker changed", 3000);
}

void DatalogMenu::DeleteMarker(const ChartEvent& marker)
{
    const QString note = marker.text.empty() ? QString() : " \"" + QString::fromStdString(marker.text) + "\"";
    if (QMessageBox::question(&m_frame, "Delete Marker", "Delete the marker" + note + " from the recording?") !=
        QMessageBox::Yes)
        return;
    std::string problem;
    if (!m_actions.DeleteMarker(marker, &problem)) {
        QMessageBox::warning(&m_frame, "Delete Marker", QString::fromStdString(problem));
        return;
    }
    m_replay->ChangeMark(std::llround(marker.seconds * 1e6), marker.text, std::nullopt);
    m_frame.statusBar()->showMessage("Marker deleted", 3000);
}

void DatalogMenu::LabelShownSession()
{
    if (m_actions.Shown() && SessionPicker::EditLabel(&m_frame, *m_actions.Shown()))
        m_frame.statusBar()->showMessage("Session named", 3000);
}

void DatalogMenu::ShowLinkStatistics()
{
    // Built at the first request and then kept: closing it only hides it, and the next call shows
    // the same window.
    if (!m_statisticsWindow) {
        m_statisticsWindow = new QDialog(&m_frame);
        m_statisticsWindow->setObjectName("linkStatisticsWindow");
        m_statisticsWindow->setWindowTitle("Link Statistics");
        m_statisticsTable = new QTableWidget(0, 2, m_statisticsWindow);
        m_statisticsTable->setObjectName("linkStatisticsTable");
        m_statisticsTable->setHorizontalHeaderLabels({"Figure", "Value"});
        m_statisticsTable->verticalHeader()->hide();
        m_statisticsTable->verticalHeader()->setDefaultSectionSize(m_statisticsTable->fontMetrics().height() + 6);
        m_statisticsTable->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
        m_statisticsTable->horizontalHeader()->setStretchLastSection(true);
        m_statisticsTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
        m_statisticsTable->setSelectionMode(QAbstractItemView::ContiguousSelection);
        auto* layout = new QVBoxLayout(m_statisticsWindow);
        layout->addWidget(m_statisticsTable);
        m_statisticsWindow->resize(560, 700);
    }
    m_statisticsWindow->show();
    m_statisticsWindow->raise();
    // The table is filled only while its window is visible, so this comes after show; otherwise it
    // could stay empty or old until the next timer tick.
    RefreshStatus();
}

// While connected: the figures of the last seconds, in a warning colour when
// no good frame came for two seconds. Blank otherwise.
void DatalogMenu::RefreshStatus()
{
    const LinkFigures figures = m_services.statistics.Figures(m_clock.MonotonicUs());
    if (m_statisticsTable && m_statisticsWindow->isVisible()) RefreshStatisticsTable(figures);
    const DatalogStatus status = DatalogStatusOf(
        m_view.LiveSession().State(), m_services.recordSwitch && m_services.recordSwitch->Recording(), figures);
    m_recordStatus->setText(QString::fromStdString(status.recording));
    m_recordStatus->setStyleSheet(status.recordingOn ? kRecordingStyle : "");
    m_status->setText(QString::fromStdString(status.link));
    m_status->setStyleSheet(status.stale ? kWarningStyle : "");
}

void DatalogMenu::RefreshStatisticsTable(const LinkFigures& figures)
{
    const auto rows = LinkTableRows(figures);
    // Follows the number of figures, which need not stay the same; surplus rows are removed
    // together with their items.
    m_statisticsTable->setRowCount(static_cast<int>(rows.size()));
    for (int row = 0; row < static_cast<int>(rows.size()); ++row) {
        const auto& [name, value] = rows[static_cast<size_t>(row)];
        for (const auto& [column, text] : {std::pair{0, name}, std::pair{1, value}}) {
            QTableWidgetItem* item = m_statisticsTable->item(row, column);
            // Cells are created once and then only given new text, instead of being replaced at
            // every refresh. The table owns an item from setItem on.
            if (!item) m_statisticsTable->setItem(row, column, item = new QTableWidgetItem);
            item->setText(QString::fromStdString(text));
        }
    }
}
