// kestrane-log: the connection without a window, for unattended logging
// and scripted runs. Pane lines go to standard output as they appear.
#include <CLI/CLI.hpp>

#include <atomic>
#include <chrono>
#include <csignal>
#include <thread>

#include "cli/headless_frame.h"
#include "link/link_globals.h"
#include "platform/posix/port_registry.h"
#include "platform/posix/posix_clock.h"
#include "platform/posix/posix_file_system.h"
#include "sim/in_process_controller.h"
#include "view/command_parsers.h"
#include "view/larkspin_view.h"
#include "view/text_grid.h"
#include "view/view_globals.h"

namespace {

constexpr int kExitConnectFailed = 1;
constexpr int kExitBadOptions = 2;

std::atomic<bool> g_stopRequested{false};

void OnSignal(int) { g_stopRequested = true; }

struct Options {
    std::vector<std::string> portBindings;
    int com = 1;
    bool simulate = false;
    std::string commLog, runLog;
    int logDelay = 0;
    bool raw = false;
    bool displayComm = false;
    bool clearDtcs = false;
    bool dumpMemory = false;
    std::optional<std::string> custom;
    std::optional<std::string> monitor;
    std::optional<double> duration;
    bool panel = false;
};

void DefineOptions(CLI::App& app, Options& o)
{
    app.add_option("--port", o.portBindings,
                   "bind a port name to a device (repeatable); default COMn is /dev/ttyS(n-1)")
        ->type_name("COMn=DEVICE");
    app.add_option("--com", o.com, "the port to open, 1 to 4 (the settings' port; default 1)")
        ->check(CLI::Range(1, 4))
        ->type_name("N");
    app.add_flag("--simulate", o.simulate, "bind COM1 to an in-process simulated controller");
    app.add_option("--comm-log", o.commLog,
                   "open the comm log on FILE before connecting (as if chosen in its save dialog)")
        ->type_name("FILE");
    app.add_option("--run-log", o.runLog, "open the run log on FILE before connecting")->type_name("FILE");
    app.add_option("--log-delay", o.logDelay, "0, 1, 2 or 10 (the settings' logging delay; default 0)")
        ->check(CLI::IsMember({0, 1, 2, 10}))
        ->type_name("S");
    app.add_flag("--raw", o.raw, "raw MPH and RPM (default filtered)");
    app.add_flag("--display-comm", o.displayComm, "the \"Display Comm Data\" switch on");
    app.add_flag("--clear-dtcs", o.clearDtcs, "raise the clear-codes request once connected");
    app.add_flag("--dump-memory", o.dumpMemory, "start a memory dump once connected");
    app.add_option("--custom", o.custom, "the custom command, parsed as its dialog parses it, requested once connected")
        ->type_name("TEXT");
    app.add_option("--monitor", o.monitor,
                   "up to eight comma-separated address texts, parsed as the address dialog parses them")
        ->type_name("LIST");
    app.add_option("--duration", o.duration,
                   "disconnect and exit after S seconds; without it, run until SIGINT or SIGTERM")
        ->check(CLI::NonNegativeNumber)
        ->type_name("S");
    app.add_flag("--panel", o.panel, "print the painted live panel (14 rows) once a second");
}

// The address dialog's eight texts: given ones in order, the rest empty
// (an empty text keeps its address).
std::optional<std::array<std::string, kMonitorSlots>> MonitorTexts(const std::string& list)
{
    std::array<std::string, kMonitorSlots> texts;
    size_t slot = 0;
    size_t start = 0;
    while (true) {
        const size_t comma = list.find(',', start);
        if (slot == kMonitorSlots) return std::nullopt;
        texts[slot] = list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        if (texts[slot].size() > kMonitorAddressMaxChars) return std::nullopt;
        ++slot;
        if (comma == std::string::npos) return texts;
        start = comma + 1;
    }
}

int Usage(const CLI::App& app, const std::string& problem)
{
    std::fprintf(stderr, "kestrane-log: %s\n%s", problem.c_str(), app.help().c_str());
    return kExitBadOptions;
}

void WaitOneSecondOrStop(double& remaining)
{
    for (int step = 0; step < 20 && !g_stopRequested && remaining > 0; ++step) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        remaining -= 0.05;
    }
}

}  // namespace

int main(int argc, char** argv)
{
    CLI::App app{"Kestrane without a window: polls the controller, prints pane lines, writes the logs", "kestrane-log"};
    Options o;
    DefineOptions(app, o);
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        std::fputs(app.help().c_str(), stdout);
        return 0;
    } catch (const CLI::ParseError& error) {
        return Usage(app, error.what());
    }

    PortRegistry ports;
    for (const std::string& binding : o.portBindings) {
        if (!ports.BindFromText(binding)) return Usage(app, "--port wants COMn=DEVICE with n from 1 to 4: " + binding);
    }
    if (o.simulate) {
        auto controller = InProcessController::Create(SimOptions{});
        ports.BindDevice("COM1", [controller](uint32_t* error) { return controller->OpenPort(error); });
    }
    if (o.custom) {
        const CustomCommandParse parse = ParseCustomCommand(*o.custom);
        if (!parse.accepted) return Usage(app, parse.refusal);
    }
    std::optional<std::array<std::string, kMonitorSlots>> monitorTexts;
    if (o.monitor) {
        monitorTexts = MonitorTexts(*o.monitor);
        if (!monitorTexts) return Usage(app, "--monitor takes up to eight addresses of up to 8 characters each");
    }

    ConsoleOutput console;
    HeadlessFrame frame(console);
    g_pMainFrame = &frame;
    PosixClock clock;
    PosixFileSystem files;
    HeadlessViewWindow window(console);
    NoDialogs dialogs;
    CLarkspinView view({clock, window, files, ports, dialogs});

    g_portIndex = o.com - 1;
    g_logDelaySec = o.logDelay;
    view.m_showFiltered = o.raw ? 0 : 1;
    view.m_displayComm = o.displayComm ? 1 : 0;
    if (monitorTexts) view.ApplyMonitorAddressTexts(*monitorTexts);
    if (!o.commLog.empty()) {
        window.ChooseNext(o.commLog);
        view.OnLogUtility();
    }
    if (!o.runLog.empty()) {
        window.ChooseNext(o.runLog);
        view.OnLogRun();
    }

    view.OnConnect();
    if (g_connected == 0) return kExitConnectFailed;
    if (o.clearDtcs) view.OnClearDtcs();
    if (o.dumpMemory) view.OnDumpMemory();
    if (o.custom) view.RequestCustomCommand(*o.custom);

    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    // A paint a second keeps the DTC monitor on the panel's cadence.
    double remaining = o.duration.value_or(std::numeric_limits<double>::infinity());
    while (!g_stopRequested && remaining > 0) {
        WaitOneSecondOrStop(remaining);
        TextGrid grid;
        view.OnDraw(grid);
        if (o.panel) {
            for (const std::string& row : grid.Rows()) console.WriteLine(row);
        }
    }
    view.OnDestroy();
    g_pMainFrame = nullptr;
    return 0;
}
