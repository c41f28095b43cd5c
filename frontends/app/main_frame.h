#pragma once
// CMainFrame: the program's one window. Menu bar, accelerators and status
// bar from the resources; a five-row splitter with the live view above
// four text panes, which the rest of the system reaches through
// g_pMainFrame.
#include <QMainWindow>
#include <array>
#include <functional>
#include <map>
#include <string>

#include "app/datalog_menu.h"
#include "panes/main_frame_panes.h"
#include "res/resource_ids.h"

class CLarkspinView;
class Clock;
class FileSystem;
class PaneWidget;
class PortOpener;
class ChartHistory;
class DatalogMenu;
class LinkStatistics;
class Recorder;
class RecorderSwitch;
class ReplayablePorts;
class SwitchableClock;
class QAction;
class QLabel;
class QSplitter;
class ViewWidget;

struct FrameServices {
    Clock& clock;
    FileSystem& files;
    PortOpener& ports;
    Recorder* recorder;                             // none: not recorded
    std::function<void()> about;                    // the application's About command
    std::function<std::string()> whyConnectFailed;  // for a person; empty when no reason is known
    DatalogServices datalog;
};

class CMainFrame : public QMainWindow, public MainFramePanes {
public:
    static constexpr int kViewHeight = 400;
    static constexpr int kPaneHeight = 50;
    static constexpr int kPaneMinHeight = 10;
    static constexpr int kActionPopupPosition = 6;

    CMainFrame(const FrameServices& services, const QString& caption);
    ~CMainFrame() override;

    ViewWidget& LiveView() { return *m_view; }
    QSplitter& Splitter() { return *m_wndSplitter; }
    QAction* Action(int commandId) const;
    DatalogMenu& Datalog() const { return *m_datalog; }
    // Tall enough for the splitter's rows at their ideal heights.
    int InitialHeight() const;

    void RunCommand(int commandId);
    // Whenever a menu opens, and before an accelerator of a menu item: the
    // live view becomes the active pane, so the commands reach it.
    void OnInitMenu();
    void OnInitMenuPopup(int position);

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void OnCreateClient(const FrameServices& services);
    void BuildMenuBar();
    void BuildStatusBar();
    QAction* MakeAction(const char* text, int commandId);
    void MoveActivePane(int step);
    void ShowLockStates();

    static constexpr std::array<int, 3> kIndicators = {kStrIndicatorCaps, kStrIndicatorNum, kStrIndicatorScroll};
    static constexpr int kLockPollMs = 250;
    static constexpr int kConnectFailureShownMs = 15000;

    std::function<void()> m_about;
    std::function<std::string()> m_whyConnectFailed;
    QSplitter* m_wndSplitter = nullptr;
    ViewWidget* m_view = nullptr;
    std::array<PaneWidget*, 4> m_paneWidgets{};  // rows 1 to 4
    std::map<int, QAction*> m_actions;
    std::array<QLabel*, 3> m_indicators{};
    DatalogMenu* m_datalog = nullptr;
};
