#pragma once
// The desktop's own menu, after the menus of the resources: the switch for
// recording sessions (kept between runs) and where they go, markers, and
// the link's figures, in the status bar and in a window of their own.
#include <QObject>
#include <QString>
#include <cstdint>
#include <optional>
#include <string>

#include "app/session_picker.h"
#include "data/units.h"
#include "desktop/datalog_actions.h"

class CellDock;
class ChartDock;
class ChartHistory;
class Clock;
class EventListDock;
struct LinkFigures;
class LinkStatistics;
struct MainFramePanes;
class QAction;
class QDialog;
class QLabel;
class QMainWindow;
class QMenu;
class QTableWidget;
class RecorderSwitch;
class ReplayablePorts;
class ReplayControls;
class ScatterDock;
class SwitchableClock;
class ViewWidget;

// What the menu and the status bar need.
struct DatalogServices {
    LinkStatistics& statistics;
    ChartHistory& charts;
    RecorderSwitch* recordSwitch;  // none: the run records nothing
    std::string archivePath;       // where recordings are kept and looked for
    // For replays: the session's clock and ports, and the live clock.
    SwitchableClock& sessionClock;
    Clock& liveClock;
    ReplayablePorts& ports;
};

class DatalogMenu : public QObject {
public:
    static constexpr const char* kRecordSetting = "datalog/recordSessions";
    static constexpr const char* kReconnectSetting = "datalog/reconnect";
    static constexpr const char* kLayoutSetting = "datalog/windowLayout";
    static constexpr const char* kCsvFilter = "CSV for spreadsheets (*.csv)";
    static constexpr const char* kSemicolonCsvFilter = "CSV for spreadsheets with a decimal comma (*.csv)";
    static constexpr const char* kFloatingPlaces = "datalog/floating/";  // then a window's object name
    static constexpr const char* kUnitsSetting = "datalog/units";
    static constexpr int kStatusRefreshMs = 500;

    // In the window, after its other menus; the view's session, whose panes
    // a replay plays through.
    DatalogMenu(QMainWindow& frame, MainFramePanes& panes, ViewWidget& view, Clock& clock,
                const DatalogServices& services);

    QMenu* Menu() const { return m_menu; }
    // Asks for a note and marks the moment in the recordings, or on the
    // recorded session played.
    void AddMarker();
    // A recording's marker (from the Events window) with a new note, or deleted after a question.
    void EditMarker(const ChartEvent& marker);
    void DeleteMarker(const ChartEvent& marker);
    void ShowLinkStatistics();
    QDialog* LinkStatisticsWindow() const { return m_statisticsWindow; }
    ChartDock& Charts() const { return *m_charts; }
    EventListDock& Events() const { return *m_events; }
    CellDock& CellTable() const { return *m_cellTable; }
    CellDock& Histogram() const { return *m_histogram; }
    ScatterDock& Scatter() const { return *m_scatter; }
    ReplayControls& Replay() const { return *m_replay; }
    const ChartHistory& History() const { return m_services.charts; }
    // Pick a session of the archive (or of another), or a classic comm log,
    // and play it.
    void OpenRecording();
    void PickSessionOf(const QString& archive);
    void OpenCommLog();
    // A session of an archive played, its drive on the charts; false, said
    // to the user, when it cannot be read.
    static constexpr int64_t kLastSession = DatalogActions::kLastSession;
    bool OpenSession(const QString& archive, int64_t session);
    // The session played, or the range selected on the charts, written as
    // CSV (or MSL, by the file's name) with progress; false, said, when not.
    void ExportDrive();
    // Another recorded session laid over the one played, lined up as the
    // user chooses; false, said, when it cannot be read or is cancelled.
    void CompareDrive();
    bool CompareWith(const ArchiveSession& other);
    void StopComparing();
    // The units of the charts and the exports, kept between runs.
    void SetUnits(UnitSystem units);
    // decimalComma: ; between fields and , for decimals, for such a spreadsheet's locale.
    bool ExportDriveTo(const QString& file, bool decimalComma = false);
    // Where the chart area was, for the next run.
    void SaveLayout() const;

private:
    void BuildMenu();
    // An item of the menu that runs the command, its prompt in the status bar.
    QAction* AddItem(const char* text, const char* name, const char* prompt, void (DatalogMenu::*command)());
    void RefreshStatus();
    void RefreshStatisticsTable(const LinkFigures& figures);
    static QString LogProgram();

    void LabelShownSession();
    void AddUnitsMenu();
    void KeepFloatingPlaces();

    // The archive's session being played, for its export, markers and name.
    DatalogActions m_actions;
    QAction* m_label = nullptr;
    QAction* m_compare = nullptr;
    QAction* m_stopComparing = nullptr;
    QAction* m_export = nullptr;
    QMainWindow& m_frame;
    ViewWidget& m_view;
    Clock& m_clock;
    DatalogServices m_services;
    QString m_openArchive;  // where Open Recording looks first
    QMenu* m_menu = nullptr;
    QAction* m_marker = nullptr;
    QLabel* m_status = nullptr;
    QLabel* m_recordStatus = nullptr;
    ChartDock* m_charts = nullptr;
    EventListDock* m_events = nullptr;
    CellDock* m_cellTable = nullptr;
    CellDock* m_histogram = nullptr;
    ScatterDock* m_scatter = nullptr;
    ReplayControls* m_replay = nullptr;
    QDialog* m_statisticsWindow = nullptr;
    QTableWidget* m_statisticsTable = nullptr;
};
