#pragma once
// The live view on screen: a widget that hosts CLarkspinView, paints its
// panel and provides its window services and dialogs. A repaint asked from
// the receive thread is queued to the window thread.
#include <QWidget>
#include <functional>

#include "platform/dialog_runner.h"
#include "platform/view_window.h"
#include "view/larkspin_view.h"

class Clock;
class FileSystem;
class PortOpener;

class ViewWidget : public QWidget, public ViewWindow, public DialogRunner {
public:
    using GrayCommand = std::function<void(int commandId)>;

    ViewWidget(Clock& clock, FileSystem& files, PortOpener& ports, GrayCommand grayCommand, QWidget* parent = nullptr);

    CLarkspinView& View() { return m_view; }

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
    CLarkspinView m_view;
    bool m_eraseNext = true;  // only a new or resized window is erased
};
