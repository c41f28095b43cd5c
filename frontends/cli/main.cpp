// kestrane-log: the connection without a window, for unattended logging
// and scripted runs. Pane lines go to standard output as they appear.
#include <CLI/CLI.hpp>

#include <atomic>
#include <cctype>
#include <algorithm>
#include <cmath>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "cli/cells.h"
#include "res/resources.h"
#include "cli/console_control.h"
#include "cli/exports.h"
#include "common/text_format.h"
#include "platform/paths/utf8_path.h"
#include "cli/headless_frame.h"
#include "cli/recording.h"
#include "cli/serving.h"
#include "setup/session_setup.h"
#include "record/replay_source.h"
#include "link/link_globals.h"
#include "platform/port_registry.h"
#include "platform/program_arguments.h"
#include "platform/serial_device.h"
#include "protocol/frame.h"
#include "platform/replay/replay_clock.h"
#include "platform/replay/replay_port.h"
#include "record/archive_path.h"
#include "platform/system_clock.h"
#include "platform/system_file_system.h"
#include "session/session.h"
#include "view/command_parsers.h"
#include "view/larkspin_view.h"
#include "view/link_statistics.h"
#include "view/text_grid.h"
#include "view/view_globals.h"

namespace {

// The process's exit statuses. Scripts can depend on the numbers, and the help footer in
// DefineOptions spells them out in words, so the two have to change together.
constexpr int kExitDone = 0;
// Also the status when the recording named by --replay cannot be read.
constexpr int kExitConnectFailed = 1;
constexpr int kExitBadOptions = 2;
constexpr int kExitDeviceLost = 3;
// Covers more than the logs: setup that cannot be opened, a live page that cannot start, an export
// cut short and a cell table that cannot be written end with it too.
constexpr int kExitLogNotOpened = 4;
// Replaces kExitDone alone; a run that ended with another status keeps that one.
constexpr int kExitRecordingIncomplete = 5;

// Made first in main, so that no stop request is lost.
ConsoleControl* g_control = nullptr;

// A plain function, so that it can be passed to ReadReplaySource as well as asked in the loops
// here. It needs g_control, which main sets right after making the control.
bool StopRequested() { return g_control->StopRequested(); }

struct Options {
    // The port bindings and the simulator from the command line; the archive
    // and the exports from the options below, once they are checked.
    SetupOptions setup;
    int com = 1;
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
    std::string record;
    bool noRecord = false;
    std::string sessionsArchive;
    std::string replay;
    std::string session;  // empty: the last
    double speed = 1;
    bool fast = false;
    std::string csv, msl;
    std::string csvDialect = "comma";
    std::string units = "us";
    // Seconds into the session. Either may be missing: CompleteSetup puts 0 for a missing start
    // and infinity for a missing end.
    std::optional<double> from, to;
    std::optional<double> statsEvery;
    bool listPorts = false;
    bool waitForPort = false;
    bool reconnect = false;
    std::string serve;
    std::string serveToken;
    std::string serveTokenFile;
    CellOptions cells;
};

void DefineOptions(CLI::App& app, Options& o)
{
    app.add_option("--port", o.setup.portBindings,
                   "bind a port name to a device (repeatable); default COM1 is " + DefaultSerialDevice(1) + ", COM2 " +
                       DefaultSerialDevice(2) + " and so on")
        ->type_name("COMn=DEVICE");
    app.add_option("--com", o.com, "the port to open, 1 to 4 (the settings' port; default 1)")
        ->check(CLI::Range(1, 4))
        ->type_name("N");
    app.add_flag("--simulate", o.setup.simulate, "bind COM1 to an in-process simulated controller");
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
    app.add_option("--record", o.record, "record the session into this archive (default " + DefaultArchivePath() + ")")
        ->type_name("FILE");
    app.add_flag("--no-record", o.noRecord, "do not record the session");
    app.add_option("--sessions", o.sessionsArchive, "list the sessions of an archive (default the one above) and exit")
        ->expected(0, 1)
        ->type_name("[FILE]");
    app.add_option("--replay", o.replay,
                   "replay a recorded session (or a classic comm log) through the decoder, the panel, the panes "
                   "and the logs")
        ->type_name("ARCHIVE|COMMLOG");
    app.add_option("--session", o.session, "the session to replay: its id, or last (the default)")->type_name("ID");
    app.add_option("--speed", o.speed, "replay speed, 0.1 to 100 (1 is real time)")
        ->check(CLI::Range(0.1, 100.0))
        ->type_name("X");
    app.add_flag("--fast", o.fast, "replay as fast as the machine goes");
    app.add_option("--csv", o.csv, "write a row per completed polling cycle to FILE, for spreadsheets (live or replay)")
        ->type_name("FILE");
    app.add_option("--msl", o.msl, "the same rows as a tab-separated log for MegaLogViewer-type viewers")
        ->type_name("FILE");
    app.add_option("--csv-dialect", o.csvDialect,
                   "comma (a dot for decimals, the default) or semicolon (a comma for decimals), for spreadsheets "
                   "whose locale writes 0,453")
        ->check(CLI::IsMember({"comma", "semicolon"}))
        ->type_name("DIALECT");
    app.add_option("--units", o.units,
                   "the units of the exports and the live page: us (F, mph; the default) or metric (C, km/h)")
        ->check(CLI::IsMember({"us", "metric"}))
        ->type_name("SYSTEM");
    app.add_option("--from", o.from,
                   "with --replay, export (and count in --cells) only the cycles from S seconds into the session on")
        ->check(CLI::NonNegativeNumber)
        ->type_name("S");
    app.add_option("--to", o.to,
                   "with --replay, export (and count in --cells) only the cycles before S seconds into the session")
        ->check(CLI::NonNegativeNumber)
        ->type_name("S");
    app.add_option("--stats", o.statsEvery,
                   "print the link's figures on standard error every S seconds (always once at the end)")
        ->check(CLI::PositiveNumber)
        ->type_name("S");
    app.add_flag("--list-ports", o.listPorts,
                 "list the serial devices present (stable name, driver, USB vendor, product and serial number, "
                 "whether another program holds it) and exit");
    app.add_flag("--wait-for-port", o.waitForPort,
                 "if the port's device is not there yet, wait for it (a --duration counts from the connection)");
    app.add_flag("--reconnect", o.reconnect,
                 "when the device is lost, open it again every second, then less often up to every 5 s, and "
                 "go on into the same logs and recording");
    app.add_option("--serve", o.serve,
                   "serve a read-only live page (readings, codes, link, charts) at ADDR:PORT (a PORT alone: "
                   "127.0.0.1), port 0 for any; beyond 127.0.0.1 a token is needed")
        ->type_name("[ADDR:]PORT");
    app.add_option("--serve-token", o.serveToken,
                   "the token the page's address must carry (made up for the run when listening beyond loopback); "
                   "seen by anyone who lists the processes: better from a file or KESTRANE_SERVE_TOKEN")
        ->type_name("TOKEN");
    app.add_option("--serve-token-file", o.serveTokenFile, "read the token from the first line of FILE")
        ->type_name("FILE");
    app.footer(
        "From a drive to a change of the tune: --replay the drive with --cells and a filter, read the correction "
        "(--cells-correction), apply it to the tune's table (--cells-apply TUNE --cells-grid-csv NEW), drive "
        "again and compare (--cells-compare ARCHIVE:ID). "
        "Exit status: 0 done, 1 the connect failed, 2 bad options, 3 the device was lost and not back at the end, "
        "4 a log, an export or the live page could not be opened, or an export was cut short, 5 the recording missed "
        "cycles (its archive failed "
        "for longer than it could hold them). " +
        std::string(ConsoleControl::MarkerHelp()));
    DefineCellOptions(app, o.cells);
}

int Usage(const CLI::App& app, const std::string& problem)
{
    // Written straight to stderr, since main has made no console queue yet when it calls this.
    std::fprintf(stderr, "kestrane-log: %s\n%s", problem.c_str(), app.help().c_str());
    return kExitBadOptions;
}

// A formula's or a table's fault is found among its own words: the whole help would bury its place.
int OneLineUsage(const std::string& problem)
{
    std::fprintf(stderr, "kestrane-log: %s\n", problem.c_str());
    return kExitBadOptions;
}

// The page's token from the option, its file or the environment, in that
// order, so that it need not show in the process list; empty when it can.
std::string TakeServeToken(const CLI::App& app, Options& o)
{
    if (app.count("--serve-token") > 0) {
        if (o.serveToken.empty()) return "--serve-token wants a token";
        return {};
    }
    if (!o.serveTokenFile.empty()) {
        std::ifstream file(Utf8Path(o.serveTokenFile));
        if (!file || !std::getline(file, o.serveToken)) return "--serve-token-file: cannot read " + o.serveTokenFile;
        while (!o.serveToken.empty() && std::isspace(static_cast<unsigned char>(o.serveToken.back())))
            o.serveToken.pop_back();
        if (o.serveToken.empty()) return "--serve-token-file: " + o.serveTokenFile + " holds no token";
        return {};
    }
    if (const char* fromEnvironment = std::getenv("KESTRANE_SERVE_TOKEN"); fromEnvironment && !o.serve.empty()) {
        o.serveToken = fromEnvironment;
    }
    return {};
}

// The archive a live run records into.
std::string ArchivePath(const Options& o) { return o.record.empty() ? DefaultArchivePath() : o.record; }

// The archive and the exports, from the checked options.
void CompleteSetup(Options& o)
{
    if (!o.noRecord && o.replay.empty()) o.setup.archivePath = ArchivePath(o);
    if (!o.csv.empty())
        o.setup.exports.push_back(
            {o.csv, false, o.csvDialect == "semicolon" ? CsvDialect::kSemicolon : CsvDialect::kComma});
    if (!o.msl.empty()) o.setup.exports.push_back({o.msl, true});
    o.setup.units = ParseUnitSystem(o.units).value_or(UnitSystem::kUs);
    o.setup.derive = o.cells.derive;
    o.setup.replay = !o.replay.empty();
    if (o.from || o.to)
        o.setup.exportRange = std::pair{o.from.value_or(0), o.to.value_or(std::numeric_limits<double>::infinity())};
}

// Compared as files: a link or another spelling of a path is the same file.
// A device (/dev/null) takes any number of writers.
bool SameFile(const std::string& first, const std::string& second)
{
    namespace fs = std::filesystem;
    const fs::path a = Utf8Path(first), b = Utf8Path(second);
    std::error_code error;
    if (fs::is_character_file(a, error)) return false;
    if (fs::exists(a, error) && fs::exists(b, error)) return fs::equivalent(a, b, error);
    return fs::weakly_canonical(fs::absolute(a, error), error) == fs::weakly_canonical(fs::absolute(b, error), error);
}

// Two outputs, or an output and the recording read, that are one file
// would destroy each other; empty when there are none. An archive's side
// files are the archive too: SQLite keeps its latest writes and its locks
// there.
std::string FilesNamedTwice(const Options& o)
{
    std::vector<std::pair<std::string, std::string>> files = {{"--replay", o.replay},
                                                              {"--comm-log", o.commLog},
                                                              {"--run-log", o.runLog},
                                                              {"--csv", o.csv},
                                                              {"--msl", o.msl},
                                                              {"--cells-csv", o.cells.csv},
                                                              {"--cells-grid-csv", o.cells.gridCsv},
                                                              {"--cells-apply", o.cells.tune}};
    if (!o.noRecord && o.replay.empty()) files.emplace_back("--record", ArchivePath(o));
    const auto archive = std::find_if(files.begin(), files.end(), [](const auto& file) {
        return (file.first == "--replay" || file.first == "--record") && !file.second.empty();
    });
    if (archive != files.end()) {
        const auto [option, path] = *archive;
        for (const char* side : {"-wal", "-shm", "-journal"})
            files.emplace_back(option + " (its " + side + " file)", path + side);
    }
    for (size_t i = 0; i < files.size(); ++i) {
        for (size_t j = i + 1; j < files.size(); ++j) {
            const auto& [optionA, pathA] = files[i];
            const auto& [optionB, pathB] = files[j];
            if (pathA.empty() || pathB.empty() || !SameFile(pathA, pathB)) continue;
            return optionA + " and " + optionB + " name one file (" + pathB + "): each wants a file of its own";
        }
    }
    return {};
}

// What the parser takes but a run cannot use; empty when the options hold together.
std::string ProblemWithOptions(const CLI::App& app, const Options& o)
{
    if (o.duration && !std::isfinite(*o.duration)) return "--duration wants a number of seconds";
    if (app.count("--comm-log") > 0 && o.commLog.empty()) return "--comm-log wants a file name";
    if (app.count("--run-log") > 0 && o.runLog.empty()) return "--run-log wants a file name";
    if (const std::string problem = ProblemWithSetup(o.setup); !problem.empty()) return problem;
    if (o.custom) {
        const CustomCommandParse parse = ParseCustomCommand(*o.custom);
        if (!parse.accepted) return parse.refusal;
        std::vector<int32_t> list = parse.values;
        list.push_back(kListEnd);
        if (!CustomListMakesFrame(list)) return "--custom wants at least a device id and a length value, e.g. f4,56,a";
    }
    if (o.monitor && !MonitorTexts(*o.monitor))
        return "--monitor takes up to eight addresses of up to 8 characters each";
    if (app.count("--record") > 0 && o.record.empty()) return "--record wants a file name";
    if (app.count("--record") > 0 && o.noRecord) return "--record and --no-record: one or the other";
    if (app.count("--csv") > 0 && o.csv.empty()) return "--csv wants a file name";
    if (app.count("--msl") > 0 && o.msl.empty()) return "--msl wants a file name";
    if (app.count("--csv-dialect") > 0 && o.csv.empty()) return "--csv-dialect goes with --csv";
    if (const std::string shared = FilesNamedTwice(o); !shared.empty()) return shared;
    if (app.count("--serve-token") > 0 && app.count("--serve-token-file") > 0)
        return "--serve-token and --serve-token-file: one or the other";
    if ((app.count("--serve-token") > 0 || app.count("--serve-token-file") > 0) && o.serve.empty())
        return "--serve-token goes with --serve";
    std::string serveHost;
    int servePort = 0;
    if (app.count("--serve") > 0 && !ParseServeAddress(o.serve, &serveHost, &servePort))
        return "--serve wants [ADDR:]PORT, e.g. 8080 or 0.0.0.0:8080 (port 0: any free one)";
    if (!o.serveToken.empty() && o.serveToken.size() < 8) return "--serve-token wants at least 8 characters";
    // It is printed in the page's address and sent back in it as it stands.
    if (o.serveToken.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~") !=
        std::string::npos)
        return "--serve-token takes letters, digits and - . _ ~ only: it goes into the page's address as it stands";
    if ((o.from || o.to) && (o.csv.empty() && o.msl.empty() && o.cells.reading.empty()))
        return "--from and --to go with --csv, --msl or --cells";
    if (!o.cells.derive.empty() && o.csv.empty() && o.msl.empty() && o.cells.reading.empty())
        return "--derive goes with --cells, --csv or --msl";
    if (o.from && o.to && *o.to <= *o.from) return "--to must come after --from";
    if (o.replay.empty()) {
        for (const char* option : {"--session", "--speed", "--fast", "--from", "--to"}) {
            if (app.count(option) > 0) return std::string(option) + " goes with --replay";
        }
    } else {
        for (const char* option : {"--simulate", "--port", "--com", "--record", "--clear-dtcs", "--dump-memory",
                                   "--custom", "--monitor", "--raw", "--log-delay", "--wait-for-port", "--reconnect"}) {
            if (app.count(option) > 0) return std::string(option) + " does not go with --replay: the recording says";
        }
        if (!o.session.empty() && o.session != "last" &&
            o.session.find_first_not_of("0123456789") != std::string::npos) {
            return "--session wants a session id or last";
        }
    }
    return {};
}

// What a replay needs from the run: the recording, and word of its end.
struct Replay {
    std::shared_ptr<const Recording> recording;
    std::shared_ptr<ReplayProgress> progress = std::make_shared<ReplayProgress>();
    const ReplayClock* clock = nullptr;  // where in the recording it stands
};

// The seconds waited: a run without --duration has an infinite remainder,
// which says nothing of the time gone by. One wake-up a second, or one for a
// signal; a replay's end is looked for every 50 ms.
double WaitOneSecondOrStop(double& remaining, CLarkspinView& view, const Replay* replay)
{
    using Steady = std::chrono::steady_clock;
    const auto start = Steady::now();
    // With 2.5 s remaining, three calls wait 1, 1 and 0.5 s. Taking the minimum also turns an
    // infinite remainder into one second before the cast to clock ticks, which could not hold
    // infinity.
    const auto end = start + std::chrono::duration_cast<Steady::duration>(
                                 std::chrono::duration<double>(std::min(1.0, std::max(remaining, 0.0))));
    while (!StopRequested() && !(replay && replay->progress->finished)) {
        // Rounded up: a wait cut short by its last fraction of a millisecond
        // would count a second as less, and --stats would skip a turn.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - Steady::now());
        if (left.count() <= 0) break;
        // A wait may return early for a marker, so the loop works out what is left and goes on
        // with the same second. A replay's end does not wake the wait, hence the shorter steps for
        // it.
        g_control->Wait(replay ? std::min(left, std::chrono::milliseconds(50)) : left);
        // Taking the request clears it; left standing, it would make the next Wait return at once
        // and the loop spin until the second is over.
        if (g_control->TakeMarkerRequest()) view.AddMarker(ConsoleControl::MarkerLabel());
    }
    // Measured rather than assumed to be a second: a stop or the end of a replay can cut the wait
    // short.
    const double waited = std::chrono::duration<double>(Steady::now() - start).count();
    remaining -= waited;
    return waited;
}

// The file system of the run, keeping why the last file could not be made.
class ReportingFileSystem : public FileSystem {
public:
    std::unique_ptr<LogFile> CreateAlways(const std::string& path, uint32_t* error) override
    {
        auto file = m_files.CreateAlways(path, error);
        // Reset on success, so the value belongs to the latest file asked for and not to an
        // earlier failure.
        lastError = file ? 0 : *error;
        return file;
    }
    uint32_t lastError = 0;

private:
    SystemFileSystem m_files;
};

std::string WhyNotCreated(uint32_t error)
{
    // Puts the codes a user can act on into words; any other keeps its number so that it can be
    // looked up.
    switch (error) {
        case kErrorPathNotFound: return "its folder does not exist";
        case kErrorAccessDenied: return "access denied";
        case kErrorSharingViolation: return "another log or program holds it";
        case kErrorNoReader: return "a FIFO with no reader";
        case kErrorDiskFull: return "the disk is full";
        default: return "error " + std::to_string(error);
    }
}

// Opens a log as its save dialog would; false when it could not be made.
bool OpenLog(HeadlessViewWindow& window, CLarkspinView& view, bool commLog, const std::string& path)
{
    // Has to come before the command: the window hands this path to the next save dialog and
    // forgets it, and without one the dialog counts as cancelled.
    window.ChooseNext(path);
    if (commLog) {
        view.OnLogUtility();
        // Whether it worked is read back from the view, where a refused file and a cancelled
        // dialog both show as a log that is not open.
        return view.CommLogOpen();
    }
    view.OnLogRun();
    return view.RunLogOpen();
}

// The link's figures, a line each, on standard error.
void PrintLinkSummary(const LinkStatistics& statistics, Clock& clock, ConsoleOutput& console)
{
    const std::string summary = LinkSummary(statistics.Figures(clock.MonotonicUs()));
    // A missing last newline is covered by the minimum: for "a\nb" the pieces are 0 to 1 and 2 to
    // 3, and start then becomes 4, past the size of 3, which ends the loop.
    for (size_t start = 0; start <= summary.size();) {
        const size_t end = std::min(summary.find('\n', start), summary.size());
        console.WriteError("kestrane-log: link: " + summary.substr(start, end - start));
        start = end + 1;
    }
}

// Until the port's device is there, saying so once; false when stopped first.
bool WaitForPort(const PortRegistry& ports, const std::string& name, ConsoleOutput& console)
{
    // A port already there is not worth a line, so the notice comes after this first look.
    if (ports.Present(name)) return true;
    console.WriteError("kestrane-log: waiting for " + name + " (" + ports.DeviceOf(name) + ") to appear");
    while (!StopRequested()) {
        // A stop is noticed within about 200 ms. A marker asked for meanwhile is not taken here;
        // it stays pending until the run's first wait.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        if (ports.Present(name)) return true;
    }
    return false;
}

// What a run is made of, built before it from its options.
struct RunParts {
    // References to objects main owns, which have to outlive the call to Run. Main fills the
    // struct by position, so reordering the members means changing that call too.
    ConsoleOutput& console;
    HeadlessViewWindow& window;
    ReportingFileSystem& files;
    SessionSetup& setup;
    Session& session;
    const Replay* replay;  // none: live
    const LinkStatistics& statistics;
    Clock& clock;
};

// The session's settings as the options give them.
SessionSettings SettingsFrom(const Options& o, SessionSettings settings)
{
    settings.portIndex = o.com - 1;
    settings.logDelaySec = o.logDelay;
    // The option asks for raw readings and the setting for filtered ones, so the sense turns
    // round.
    settings.filtered = o.raw ? 0 : 1;
    settings.displayComm = o.displayComm ? 1 : 0;
    settings.reconnect = o.reconnect ? 1 : 0;
    // Taken without a test, because ProblemWithOptions has already refused a list that does not
    // parse.
    if (o.monitor) settings.monitor = *MonitorTexts(*o.monitor);
    return settings;
}

// "replayed 0:12:34 of 1:10:00 (18 %)": a long replay's progress, for a person watching.
std::string ReplayProgressLine(int64_t atUs, int64_t lengthUs)
{
    const auto clock = [](int64_t us) {
        const int64_t seconds = std::max<int64_t>(us, 0) / 1'000'000;
        char text[32];
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                      static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
        return std::string(text);
    };
    const int64_t percent = lengthUs > 0 ? std::clamp<int64_t>(atUs * 100 / lengthUs, 0, 100) : 100;
    return "kestrane-log: replayed " + clock(atUs) + " of " + clock(lengthUs) + " (" + std::to_string(percent) + " %)";
}

// Connects, raises the requests, paints the panel once a second until the
// run ends, and says how it ended.
int Run(const Options& o, const RunParts& run)
{
    Session& session = run.session;
    CLarkspinView& view = session.View();
    ConsoleOutput& console = run.console;
    const Replay* replay = run.replay;
    session.Apply(SettingsFrom(o, session.Settings()));
    if (replay) ApplyRecordedSettings(view, replay->recording->settings, o.displayComm);
    for (const auto& [commLog, path] : {std::pair{true, o.commLog}, std::pair{false, o.runLog}}) {
        if (path.empty() || OpenLog(run.window, view, commLog, path)) continue;
        console.WriteError("kestrane-log: cannot open the " + std::string(commLog ? "comm" : "run") + " log " + path +
                           ": " + WhyNotCreated(run.files.lastError));
        return kExitLogNotOpened;
    }

    const std::string portName = "COM" + std::to_string(o.com);
    const PortRegistry& ports = run.setup.Ports();
    if (o.waitForPort && !WaitForPort(ports, portName, console)) return kExitDone;
    view.OnConnect();
    if (!IsConnected(session.State())) {
        // A line each: "auto" lists the devices present.
        std::istringstream why(ports.WhyLastOpenFailed());
        for (std::string line; std::getline(why, line);) console.WriteError("kestrane-log: " + line);
        return kExitConnectFailed;
    }
    if (o.clearDtcs) view.OnClearDtcs();
    if (o.dumpMemory) view.OnDumpMemory();
    if (o.custom) view.RequestCustomCommand(*o.custom);

    // Once a second the DTC monitor runs, as the desktop's timer runs it;
    // the panel is painted only to be printed.
    double remaining = o.duration.value_or(std::numeric_limits<double>::infinity());
    double sinceStats = 0;
    // Long work says how far it has gone, where a person is watching.
    const bool showProgress = replay && ::isatty(STDERR_FILENO) != 0;
    while (!StopRequested() && remaining > 0 && !(replay && replay->progress->finished)) {
        sinceStats += WaitOneSecondOrStop(remaining, view, replay);
        if (showProgress && !replay->progress->finished)
            console.WriteError(ReplayProgressLine(replay->clock->NowUs(), replay->recording->lengthUs));
        if (o.statsEvery && sinceStats >= *o.statsEvery - 1e-6) {
            PrintLinkSummary(run.statistics, run.clock, console);
            sinceStats = 0;
        }
        if (!o.panel) {
            view.RunDtcMonitorWhenDue();
            continue;
        }
        TextGrid grid;
        view.OnDraw(grid);
        for (const std::string& row : grid.Rows()) console.WriteLine(row);
    }
    // A replay of a session whose device went away shows it on the Comm err
    // pane as the live run did; the replay itself has gone well.
    const SessionState end = session.State();
    if (end == SessionState::kLost || end == SessionState::kReconnecting) {
        console.WriteError("kestrane-log: the device was lost during the run and did not come back");
        return kExitDeviceLost;
    }
    return kExitDone;
}

// Started with a double click, with no options: what it is, the ports and
// how to start, on a console that would otherwise close before it is read.
int Introduce(ConsoleControl& control)
{
    std::printf(
        "kestrane-log polls an engine and transmission controller through a serial\n"
        "adapter on its diagnostic bus, prints what it reads, writes the logs and\n"
        "records the drive. Run it from a Command Prompt or PowerShell window, with\n"
        "options.\n\n"
        "Serial ports:\n%s\n"
        "Without a car (then open http://127.0.0.1:8080/ in a browser):\n"
        "    kestrane-log.exe --simulate --serve 8080\n"
        "On the car, with the adapter on COM3:\n"
        "    kestrane-log.exe --port COM1=COM3 --serve 8080 --comm-log comm.txt\n"
        "kestrane-log.exe --help lists every option. kestrane.exe is the desktop\n"
        "program.\n\n"
        "Press a key to close this window.\n",
        SerialDevicesText().c_str());
    std::fflush(stdout);
    control.WaitForKey();
    return kExitDone;
}

}  // namespace

int main(int argc, char** argv)
{
    ConsoleControl control;
    g_control = &control;
    if (argc == 1 && ConsoleControl::OwnConsole()) return Introduce(control);
    Utf8Argv arguments(argc, argv);

    CLI::App app{"Kestrane without a window: polls the controller, prints pane lines, writes the logs", "kestrane-log"};
    Options o;
    DefineOptions(app, o);
    app.set_version_flag("--version", VersionInfo().productVersion, "print the version and exit");
    try {
        app.parse(arguments.Count(), arguments.Values());
    } catch (const CLI::CallForVersion& version) {
        std::printf("kestrane-log %s\n", version.what());
        return 0;
    } catch (const CLI::CallForHelp&) {
        std::fputs(app.help().c_str(), stdout);
        return 0;
    } catch (const CLI::ParseError& error) {
        return Usage(app, error.what());
    }
    if (const std::string problem = TakeServeToken(app, o); !problem.empty()) return Usage(app, problem);
    if (const std::string problem = ProblemWithOptions(app, o); !problem.empty()) return Usage(app, problem);
    const UnitSystem units = ParseUnitSystem(o.units).value_or(UnitSystem::kUs);
    if (CellSetupError error; !BuildValues(CellSpec{o.cells.derive, "", "", "", "", ""}, units, &error))
        return OneLineUsage("--derive " + error.message);
    std::string cellsProblem;
    const std::optional<CellRun> cells = MakeCellRun(app, o.cells, units, &cellsProblem);
    if (!cellsProblem.empty()) return OneLineUsage(cellsProblem);
    if (cells && (o.from || o.to))
        cells->recorder->KeepOnly(o.from.value_or(0), o.to.value_or(std::numeric_limits<double>::infinity()));
    if (o.listPorts) {
        std::fputs(SerialDevicesText().c_str(), stdout);
        return kExitDone;
    }
    if (app.count("--sessions") > 0) {
        ConsoleOutput console(ConsoleOutput::Pace::kHoldBack);
        return PrintSessions(o.sessionsArchive.empty() ? DefaultArchivePath() : o.sessionsArchive, console);
    }

    std::optional<Replay> replay;
    if (!o.replay.empty()) {
        auto recording = std::make_shared<Recording>();
        std::string error;
        if (!ReadReplaySource(o.replay, o.session, recording.get(), &error, StopRequested)) {
            std::fprintf(stderr, "kestrane-log: cannot replay %s: %s\n", o.replay.c_str(), error.c_str());
            return kExitConnectFailed;
        }
        replay.emplace();
        replay->recording = std::move(recording);
    }

    CompleteSetup(o);
    ConsoleOutput console(replay ? ConsoleOutput::Pace::kHoldBack : ConsoleOutput::Pace::kLive);
    HeadlessFrame frame(console);
    SessionSetup setup;
    if (std::string problem; !setup.Open(o.setup, ReportToCommErr(frame, console), &problem)) {
        console.WriteError("kestrane-log: " + problem);
        return kExitLogNotOpened;
    }
    PortRegistry& ports = setup.Ports();
    SystemClock liveClock;
    std::optional<ReplayClock> replayClock;
    if (replay) {
        replayClock.emplace(*replay->recording);
        replay->clock = &*replayClock;
    }
    Clock& clock = replayClock ? static_cast<Clock&>(*replayClock) : liveClock;
    ReportingFileSystem files;
    HeadlessViewWindow window(console);
    NoDialogs dialogs;
    LinkStatistics statistics;
    std::unique_ptr<LiveServing> serving;
    if (!o.serve.empty()) {
        std::string serveError;
        serving = StartServing(o.serve, o.serveToken, statistics, o.setup.units, console, &serveError);
        if (!serving) {
            console.WriteError("kestrane-log: " + serveError);
            return kExitLogNotOpened;
        }
    }
    RecorderSet recorders;
    recorders.Add(statistics);  // first: the live page shows its figures of the same cycle
    if (serving) {
        recorders.Add(serving->Feed());
        if (replay) serving->SetSource("replay");
    }
    setup.AddRecorders(recorders);
    if (cells) recorders.Add(*cells->recorder);

    int status = kExitDone;
    {
        Session session({clock, window, files, ports, dialogs, frame, &recorders});
        if (replay) {
            // The replay's port: the recorded bytes, and the recorded requests at their place.
            CLarkspinView& view = session.View();
            ports.BindDevice("COM1", [&, apply = [&view, &o](const std::string& kind, const std::string& value) {
                                 ApplyRecordedRequest(view, kind, value, o.displayComm);
                             }](uint32_t*) {
                auto pace = std::make_shared<ReplayPace>();
                pace->speed = o.fast ? 0 : o.speed;
                return std::make_unique<ReplayPort>(replay->recording, *replayClock, pace, apply, replay->progress);
            });
        }
        session.SetReplaying(replay.has_value());
        status = Run(o, {console, window, files, setup, session, replay ? &*replay : nullptr, statistics, clock});
    }
    // The session is closed: every cycle has been told.
    if (status != kExitConnectFailed && status != kExitLogNotOpened) PrintLinkSummary(statistics, clock, console);
    if (!ReportExports(setup.Exports(), console) && status == kExitDone) status = kExitLogNotOpened;
    if (cells && status != kExitConnectFailed && !PrintCells(*cells, o.cells, console)) status = kExitLogNotOpened;
    SessionArchive* archive = setup.Archive();
    if (archive) archive->Finish();
    if (status == kExitDone && archive && archive->CyclesLost() > 0) {
        console.WriteError(Format("kestrane-log: %llu cycles of the run are not in the recording",
                                  static_cast<unsigned long long>(archive->CyclesLost())));
        return kExitRecordingIncomplete;
    }
    return status;
}
