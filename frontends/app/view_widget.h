#pragma once
// The live view on screen: a widget that hosts the session and its
// CLarkspinView, paints the panel and provides the window services and
// dialogs. A repaint asked from
// the receive thread is queued to the window thread.
#include <QWidget>
#include <functional>

#include "platform/dialog_runner.h"
#include "platform/view_window.h"
#include "session/session.h"

class Clock;
class FileSystem;
class PortOpener;
struct MainFramePanes;

class ViewWidget : public QWidget, public ViewWindow, public DialogRunner {
public:
    using GrayCommand = std::function<void(int commandId)>;

    // The panes are the frame's; they may be made after this widget.
    ViewWidget(Clock& clock, FileSystem& files, PortOpener& ports, MainFramePanes& panes, Recorder* recorder,
               GrayCommand grayCommand, QWidget* parent = nullptr);

    CLarkspinView& View() { return m_session.View(); }
    Session& LiveSession() { return m_session; }

    void Invalidate() override;
    void GrayMenuItem(int commandId) override;
    void MessageBox(const std::string& text, const std::string& caption) override;
    std::optional<std::string> ChooseSaveFile(const SaveFileRequest& request) override;

    bool RunSettings(SettingsDialogData& data) override;
    bool RunCustomCommand(CustomCommandDialogData& data) override;
    bool RunMonitorAddresses(MonitorAddressDialogData& data) override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    static constexpr int kDtcTimerMs = 1000;

    GrayCommand m_grayCommand;
    Session m_session;
    bool m_eraseNext = true;  // only a new or resized window is erased
};
