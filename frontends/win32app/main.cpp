// kestrane.exe: the desktop program on Windows.
#include <windows.h>
#include <commctrl.h>

#include <CLI/CLI.hpp>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "desktop/frame_commands.h"
#include "desktop/replayable_ports.h"
#include "platform/paths/utf8_path.h"
#include "platform/program_arguments.h"
#include "platform/replay/switchable_clock.h"
#include "platform/system_clock.h"
#include "platform/system_file_system.h"
#include "record/archive_path.h"
#include "res/resources.h"
#include "setup/live_serving.h"
#include "setup/session_setup.h"
#include "view/chart_history.h"
#include "view/link_statistics.h"
#include "view/recorder.h"
#include "win32app/accelerator_entries.h"
#include "win32app/datalog_menu.h"
#include "win32app/frame_window.h"
#include "win32app/replay_menu.h"

namespace {

constexpr int kExitUsage = 2;
constexpr int kWindowTitleField = 0;
constexpr int kDocumentNameField = 1;

// A window program has no console to print on: the word goes in a box.
int Refuse(const std::string& problem)
{
    ::MessageBoxA(nullptr, problem.c_str(), "Kestrane", MB_OK | MB_ICONERROR);
    // Returned so that WinMain can show the problem and leave in one statement.
    return kExitUsage;
}

HACCEL MakeAccelerators()
{
    std::vector<ACCEL> table;
    for (const AcceleratorEntry& entry : AcceleratorEntries(Accelerators128()))
        table.push_back(ACCEL{static_cast<BYTE>(entry.flags), entry.key, entry.command});
    table.push_back(ACCEL{FVIRTKEY | FCONTROL, 'M', datalog_command::kAddMarker});
    for (const ACCEL& key : ReplayMenu::Keys()) table.push_back(key);
    return ::CreateAcceleratorTableA(table.data(), static_cast<int>(table.size()));
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int)
{
    CLI::App app{"Kestrane: live readings, trouble codes and logs from the controller's bus", "kestrane"};
    SetupOptions options;
    std::string record;
    bool noRecord = false;
    app.add_flag("--simulate", options.simulate, "bind COM1 to an in-process simulated controller");
    app.add_option("--port", options.portBindings, "bind a port name to a device (repeatable), e.g. COM3=COM7")
        ->type_name("COMn=NAME");
    app.add_option("--record", record,
                   "record each connection into this archive (default " + DefaultArchivePath() + ")");
    app.add_flag("--no-record", noRecord, "do not record");
    Utf8Argv arguments(__argc, __argv);
    try {
        app.parse(arguments.Count(), arguments.Values());
    } catch (const CLI::CallForHelp&) {
        ::MessageBoxA(nullptr, app.help().c_str(), "Kestrane", MB_OK | MB_ICONINFORMATION);
        return 0;
    } catch (const CLI::ParseError& error) {
        return Refuse(std::string(error.what()) + "\n\n" + app.help());
    }
    if (noRecord && !record.empty()) return Refuse("--record and --no-record: one or the other");
    // Made whole now: the archive opens at the first connect, after a file
    // dialog may have moved the working folder.
    std::error_code unknown;
    if (!noRecord)
        options.archivePath =
            record.empty() ? DefaultArchivePath() : Utf8Of(std::filesystem::absolute(Utf8Path(record), unknown));
    if (const std::string problem = ProblemWithSetup(options); !problem.empty()) return Refuse(problem);

    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_BAR_CLASSES};
    ::InitCommonControlsEx(&controls);
    SystemClock clock;
    SwitchableClock sessionClock{clock};  // live, or a replay's
    SystemFileSystem files;
    SessionSetup setup;
    FrameWindow* frame = nullptr;
    std::string problem;
    if (!setup.Open(
            options,
            [&frame](const std::string& line) {
                if (frame) frame->PostCommError(line);
            },
            &problem))
        return Refuse(problem);
    ReplayablePorts sessionPorts{setup.Ports()};
    LinkStatistics statistics;
    ChartHistory charts;  // no charts here: a replay's drive and markers
    // Fed from the start, so that a browser opened later has the drive so far.
    LiveServing page(statistics, UnitSystem::kUs, ServeOptions{});
    RecorderSet recorders;
    recorders.Add(statistics);  // first: the status bar's figures of the same cycle
    recorders.Add(page.Feed());
    setup.AddRecorders(recorders);
    const std::string caption =
        DocumentTemplateField(kDocumentNameField) + " - " + DocumentTemplateField(kWindowTitleField);
    FrameWindow window(
        instance,
        {sessionClock, clock, files, sessionPorts, &recorders, [&setup] { return setup.Ports().WhyLastOpenFailed(); },
         statistics, setup.RecordSwitch(), DatalogPlaces{options.archivePath, charts, page}},
        caption);
    frame = &window;
    ::ShowWindow(window.Handle(), SW_SHOW);  // the show state it was started with is not used
    ::UpdateWindow(window.Handle());

    const HACCEL accelerators = MakeAccelerators();
    MSG message{};
    bool altAccelerator = false;  // Alt is still down after the accelerator it made
    while (::GetMessageA(&message, nullptr, 0, 0) > 0) {
        if (::TranslateAcceleratorA(window.Handle(), accelerators, &message)) {
            altAccelerator = message.message == WM_SYSKEYDOWN;
            continue;
        }
        // Alt let go after Alt+C would open the menu bar as if Alt had been
        // pressed alone: the command came from the key, and no menu stays active.
        if (message.message == WM_SYSKEYUP || message.message == WM_KEYUP) {
            const bool alt = message.wParam == VK_MENU || message.wParam == VK_LMENU || message.wParam == VK_RMENU;
            if (alt && std::exchange(altAccelerator, false)) continue;
        } else if (message.message == WM_KEYDOWN || message.message == WM_SYSKEYDOWN) {
            altAccelerator = altAccelerator && message.wParam == VK_MENU;
        }
        ::TranslateMessage(&message);
        ::DispatchMessageA(&message);
    }
    ::DestroyAcceleratorTable(accelerators);
    frame = nullptr;
    return static_cast<int>(message.wParam);
}
