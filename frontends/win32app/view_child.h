#pragma once
// The live view on Windows: a child window that hosts the session and its
// CLarkspinView, paints the panel with GDI and provides the window services
// and dialogs. A repaint asked from the receive thread is posted.
#include <windows.h>

#include <functional>

#include "platform/dialog_runner.h"
#include "platform/view_window.h"
#include "session/session.h"

class ViewChild : public ViewWindow, public DialogRunner {
public:
    static constexpr const char* kClassName = "KestraneView";
    static void Register(HINSTANCE instance);
    using GrayCommand = std::function<void(int commandId)>;

    // The panes are the frame's; they may be made after this window.
    ViewChild(HWND parent, HFONT font, Clock& clock, FileSystem& files, PortOpener& ports, MainFramePanes& panes,
              Recorder* recorder, GrayCommand grayCommand);
    ~ViewChild() override;
    ViewChild(const ViewChild&) = delete;
    ViewChild& operator=(const ViewChild&) = delete;

    HWND Handle() const { return m_hwnd; }
    // What a box may say under its own text: why the connect failed.
    void ExplainConnectFailure(std::function<std::string()> why) { m_whyConnectFailed = std::move(why); }
    CLarkspinView& View() { return m_session.View(); }
    Session& LiveSession() { return m_session; }

    void Invalidate() override;
    void GrayMenuItem(int commandId) override;
    void MessageBox(const std::string& text, const std::string& caption) override;
    std::optional<std::string> ChooseSaveFile(const SaveFileRequest& request) override;

    bool RunSettings(SettingsDialogData& data) override;
    bool RunCustomCommand(CustomCommandDialogData& data) override;
    bool RunMonitorAddresses(MonitorAddressDialogData& data) override;

private:
    template <typename Window>
    friend LRESULT CALLBACK WindowProcedure(HWND, UINT, WPARAM, LPARAM);
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
    void OnPaint();

    HWND m_hwnd = nullptr;
    HFONT m_font;
    GrayCommand m_grayCommand;
    std::function<std::string()> m_whyConnectFailed;
    Session m_session;
};
