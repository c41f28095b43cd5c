#pragma once
// The main frame without a window: four panes whose lines go to standard
// output as they are appended, and a view window that answers the
// save dialog with the file named on the command line.
#include <optional>
#include <string>
#include <utility>

#include "cli/console_output.h"
#include "panes/headless_pane_window.h"
#include "panes/list_disp.h"
#include "panes/main_frame_panes.h"
#include "platform/dialog_runner.h"
#include "platform/view_window.h"

class HeadlessViewWindow : public ViewWindow {
public:
    explicit HeadlessViewWindow(ConsoleOutput& console) : m_console(console) {}

    // The panel is painted on its own cadence, so a repaint request needs nothing.
    void Invalidate() override {}
    void GrayMenuItem(int) override {}
    void MessageBox(const std::string& text, const std::string&) override { m_console.WriteError(text); }
    std::optional<std::string> ChooseSaveFile(const SaveFileRequest&) override
    {
        return std::exchange(m_nextChoice, {});
    }

    // The file the next save dialog chooses.
    void ChooseNext(const std::string& path) { m_nextChoice = path; }

private:
    ConsoleOutput& m_console;
    std::optional<std::string> m_nextChoice;
};

// Nothing here opens a dialog: the command line has given every value.
class NoDialogs : public DialogRunner {
public:
    bool RunSettings(SettingsDialogData&) override { return false; }
    bool RunCustomCommand(CustomCommandDialogData&) override { return false; }
    bool RunMonitorAddresses(MonitorAddressDialogData&) override { return false; }
};

class HeadlessFrame : public MainFramePanes {
public:
    explicit HeadlessFrame(ConsoleOutput& console);

private:
    HeadlessPaneWindow m_window;
    CListDisp m_dtc{m_window}, m_commErr{m_window}, m_xmit{m_window}, m_rcvd{m_window};
};
