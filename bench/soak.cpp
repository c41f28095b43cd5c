// The fault soak: the real link against the simulated controller on a
// pseudo-terminal at full speed, with faults on the line for most of the
// run and a hang-up in the middle, while a second thread hammers the
// requests and switches the comm log between files. It checks that the
// cycle always comes back, that no block ever holds bytes of a frame that
// failed a check, that every log line is whole, that memory stays flat and
// that every disconnect completes, and prints a summary.
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <random>
#include <set>
#include <sstream>
#include <cstring>
#include <thread>
#include <utility>

#include "link/link_globals.h"
#include "panes/headless_pane_window.h"
#include "panes/list_disp.h"
#include "panes/main_frame_panes.h"
#include "platform/dialog_runner.h"
#include "platform/port_registry.h"
#include "platform/system_clock.h"
#include "platform/system_file_system.h"
#include "platform/view_window.h"
#include "sim/pty_host.h"
#include "session/session.h"
#include "view/larkspin_view.h"
#include "view/text_grid.h"
#include "view/view_globals.h"

namespace {

namespace fs = std::filesystem;
using Steady = std::chrono::steady_clock;
using Block0 = std::array<uint8_t, 60>;

double Seconds(Steady::time_point since) { return std::chrono::duration<double>(Steady::now() - since).count(); }

// The save dialog answers with whatever file the hammer names next.
class ScriptedWindow : public ViewWindow, public DialogRunner {
public:
    void Invalidate() override {}
    void GrayMenuItem(int) override {}
    // While the device is away, connecting fails; the soak counts those.
    void MessageBox(const std::string&, const std::string&) override { ++failedConnects; }
    // Each name serves one request: the exchange hands it over and leaves next empty, so a further
    // request gets an empty optional, not the same path again.
    std::optional<std::string> ChooseSaveFile(const SaveFileRequest&) override { return std::exchange(next, {}); }
    bool RunSettings(SettingsDialogData&) override { return false; }
    bool RunCustomCommand(CustomCommandDialogData&) override { return false; }
    bool RunMonitorAddresses(MonitorAddressDialogData&) override { return false; }
    std::optional<std::string> next;
    int failedConnects = 0;
};

// Finds the status line that starts with the field, such as "VmRSS:   5120 kB"; stol skips the
// padding and stops before the unit, giving 5120. The field must include its colon, or stol would
// meet it and throw. Gives 0 when no line matches.
long ResidentKiB(const char* field)
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind(field, 0) == 0) return std::stol(line.substr(std::strlen(field)));
    }
    return 0;
}

// What the receive thread's report lines tell: good cycles, failed frames,
// and how long each resynchronisation took.
class CycleWatch {
public:
    // Classifies one report line, in an order that matters: the failure test comes first, so a
    // line that matches it counts neither as a recovery nor as a cycle. Lines without the Interp
    // mark are ignored.
    void Observe(const std::string& line)
    {
        std::lock_guard lock(m_lock);
        const bool interp = line.find(" Interp: at ") != std::string::npos;
        if (!interp) return;
        const bool failed = line.find("bad ") != std::string::npos || line.find("too short") != std::string::npos ||
                            line.find("receive timeout") != std::string::npos ||
                            line.find(" Interp: at   ") != std::string::npos;
        if (failed) {
            ++failedFrames;
            // Only the first failure of a streak sets the time, so a recovery is measured from
            // where the trouble began. With failures at 10.0 s and 10.4 s and a boundary line at
            // 11.0 s, the recovery is 1.0 s and both failures are counted.
            if (m_troubleSince == Steady::time_point{}) m_troubleSince = Steady::now();
        } else if (line.find("read real disablecomm") != std::string::npos && m_troubleSince != Steady::time_point{}) {
            longestRecovery = std::max(longestRecovery, Seconds(m_troubleSince));
            ++recoveries;
            m_troubleSince = {};
        } else if (line.find("rcvd result6") != std::string::npos) {
            ++cycles;
            if (Seconds(start) > cleanFrom) ++cyclesWhenClean;
        }
    }
    // Guards the counters while lines arrive. Report reads them without it, so main calls Report
    // only after OnDestroy has returned.
    std::mutex m_lock;
    uint64_t cycles = 0, failedFrames = 0, recoveries = 0, cyclesWhenClean = 0;
    double longestRecovery = 0;
    Steady::time_point start = Steady::now();
    double cleanFrom = 1e300;  // seconds after start from which the line is clean

private:
    // A default time point means that no failure is waiting for its recovery.
    Steady::time_point m_troubleSince{};
};

// Splits at CR LF and clears *whole when a piece still holds a lone CR or LF, or when text follows
// the last CR LF. It never sets *whole to true, so one flag can gather the verdict over several
// files. An empty file gives no lines and leaves the flag alone.
std::vector<std::string> CrLfLines(const fs::path& path, bool* whole)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    const std::string all = text.str();
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = all.find("\r\n", start)) != std::string::npos; start = end + 2) {
        lines.push_back(all.substr(start, end - start));
        if (lines.back().find_first_of("\r\n") != std::string::npos) *whole = false;
    }
    if (start != all.size()) *whole = false;  // a torn last line
    return lines;
}

// Checks only the places of the separators, as in "12:34:56 ", not the digits. The length test
// comes first because the indexes reach 8.
bool IsTime(const std::string& line) { return line.size() >= 9 && line[2] == ':' && line[5] == ':' && line[8] == ' '; }

bool CommLogLineOk(const std::string& line)
{
    return line.rfind("RCV: ", 0) == 0 || line.rfind("XMIT: ", 0) == 0 || line.rfind("Interp:SendCmnd: ", 0) == 0 ||
           (IsTime(line) && line.compare(8, 12, " Interp: at ") == 0);
}

// A timed row passes at 95 characters or more; a shorter one needs the DTC mark, so a row cut
// short is caught even when its line end is intact.
bool RunLogLineOk(const std::string& line)
{
    return line == std::string(94, '-') || line.rfind("Run beginning on ", 0) == 0 ||
           line.rfind("                  Sprk", 0) == 0 || line.rfind("  Time   MPH", 0) == 0 ||
           (IsTime(line) && (line.size() >= 95 || line.find(" DTC ") != std::string::npos));
}

// The data of every message-0 reply that passed its checks, from its line.
void CollectGoodReplies(const std::vector<std::string>& lines, std::set<Block0>& good)
{
    const std::string mark = " Interp: at rvcd result0  ";
    for (const std::string& line : lines) {
        if (line.size() < 8 + mark.size() || line.compare(8, mark.size(), mark) != 0) continue;
        std::vector<int> bytes;
        std::stringstream hex(line.substr(8 + mark.size()));
        for (std::string value; std::getline(hex, value, ',');) {
            if (!value.empty()) bytes.push_back(std::stoi(value, nullptr, 16));
        }
        // A line counts only with exactly 64 values, which also keeps the copy below in range:
        // block takes values 3 to 62, leaving out the first three and the last.
        if (bytes.size() != 64) continue;
        Block0 block;
        for (size_t k = 0; k < block.size(); ++k) block[k] = static_cast<uint8_t>(bytes[k + 3]);
        good.insert(block);
    }
}

// Faults for the first three quarters of the run, a hang-up in the middle.
SimOptions FaultPlan(double seconds)
{
    // A 60 s run hangs up at 24 s for 1.5 s and has its faults end at 45 s, which leaves 15 s to
    // show that the cycle returns. The rates stay the same whatever the length of the run.
    SimOptions options;
    options.lineTiming = false;
    options.latencyMs = 0.5;
    options.bitFlipRate = 0.0005;
    options.dropRate = 0.0003;
    options.garbageEverySeconds = 1.5;
    options.silenceEverySeconds = 6;
    options.silenceForSeconds = 0.8;
    options.hangupAtSeconds = seconds * 0.4;
    options.hangupForSeconds = 1.5;
    options.faultsUntilSeconds = seconds * 0.75;
    return options;
}

// The controller on a pseudo-terminal behind a stable link, served by a
// thread of its own until this goes.
class SimulatorThread {
public:
    // Opens the terminal in the initializer list and starts the thread only if Open gave a
    // non-empty result. m_host must stay declared before m_opened, or Open would run on an object
    // not yet constructed.
    SimulatorThread(const SimOptions& options, const std::string& link)
        : m_host(options, link, std::tmpfile()), m_opened(!m_host.Open().empty())
    {
        if (m_opened) m_thread = std::thread([this] { m_host.Run(0, m_stop); });
    }
    ~SimulatorThread() { Stop(); }
    bool Opened() const { return m_opened; }
    void Stop()
    {
        m_stop = true;
        if (m_thread.joinable()) m_thread.join();
    }
    // Read these once stopped.
    const PtyHost& Host() const { return m_host; }

private:
    PtyHost m_host;
    bool m_opened;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// The core as a front-end wires it: headless panes that report to the
// soak's watchers, the real platform, one session.
struct SoakRig {
    SoakRig(const std::string& link, double cleanFrom)
    {
        watch.cleanFrom = cleanFrom;
        LabelPanes(frame);
        rcvd.SetLineObserver([this](const std::string& line) { watch.Observe(line); });
        commErr.SetLineObserver([this](const std::string& line) {
            if (line.find("<CE-lost-") != std::string::npos) ++lostReports;
        });
        ports.BindPath("COM1", link);
        session.View().m_displayComm = 1;
    }
    CLarkspinView& View() { return session.View(); }

    CycleWatch watch;
    std::atomic<int> lostReports{0};
    HeadlessPaneWindow paneWindow;
    CListDisp dtc{paneWindow}, commErr{paneWindow}, xmit{paneWindow}, rcvd{paneWindow};
    MainFramePanes frame{&rcvd, &xmit, &commErr, &dtc};
    SystemClock clock;
    SystemFileSystem files;
    PortRegistry ports;
    ScriptedWindow window;
    // Declared last so that it is destroyed first, while the members it was built from still
    // exist. The window appears twice because it serves as both of its base classes.
    Session session{{clock, window, files, ports, window, frame}};
};

// Comm logs in turn, comm-0.txt, comm-1.txt, ..., from either thread.
class CommLogSwitcher {
public:
    CommLogSwitcher(SoakRig& rig, fs::path folder) : m_rig(rig), m_folder(std::move(folder)) {}
    // Holds the lock over naming the file and asking for the log, so a second caller cannot
    // replace the name in between. The numbers run without gaps from comm-0.txt, which lets
    // ReadTheLogs find the files by count alone.
    void Next()
    {
        std::lock_guard lock(m_lock);
        m_rig.window.next = (m_folder / ("comm-" + std::to_string(m_count++) + ".txt")).string();
        m_rig.View().OnLogUtility();
    }
    int Count() const { return m_count; }

private:
    SoakRig& m_rig;
    fs::path m_folder;
    std::mutex m_lock;
    std::atomic<int> m_count{0};
};

// The second thread: the user, pressing everything, until this goes.
class Hammer {
public:
    Hammer(CLarkspinView& view, CommLogSwitcher& logs, Steady::time_point start, double dumpsUntil)
        : m_thread([this, &view, &logs, start, dumpsUntil] { Press(view, logs, start, dumpsUntil); })
    {
    }
    ~Hammer() { Stop(); }
    void Stop()
    {
        m_stop = true;
        if (m_thread.joinable()) m_thread.join();
    }
    uint64_t Requests() const { return m_requests; }

private:
    void Press(CLarkspinView& view, CommLogSwitcher& logs, Steady::time_point start, double dumpsUntil)
    {
        std::mt19937 random(7);
        std::uniform_int_distribution<int> pick(0, 999);
        while (!m_stop) {
            // Of 1000 turns, on average 100 call OnClearDtcs, 3 pick a dump, 97 send the custom
            // command, 30 set monitor addresses, 30 switch the log and 740 do nothing. At about 60
            // ms a turn that makes some four requests a second.
            const int p = pick(random);
            // A whole dump holds the polling for some seconds: a few, and
            // none once the faults have stopped, so that the end shows the cycle.
            if (p < 100)
                view.OnClearDtcs();
            else if (p < 103) {
                if (Seconds(start) < dumpsUntil) view.OnDumpMemory();
            } else if (p < 200)
                view.RequestCustomCommand("f4,0,1,0");
            else if (p < 230)
                view.ApplyMonitorAddressTexts({"0", "1", "7c", std::to_string(p), "", "", "", "7f"});
            else if (p < 260)
                logs.Next();
            if (p < 260) ++m_requests;
            std::this_thread::sleep_for(std::chrono::milliseconds(60));
        }
    }

    std::atomic<bool> m_stop{false};
    std::atomic<uint64_t> m_requests{0};
    // Must stay the last member: the constructor's initializer starts the thread, which uses
    // m_stop and m_requests at once, so both have to be constructed before it.
    std::thread m_thread;
};

// What the main thread saw while the drive ran.
struct DriveObservations {
    std::set<Block0> snapshots;
    std::vector<long> rss;
    double longestDisconnect = 0;
    int reconnects = 0;
};

// Snapshots every 50 ms, a paint and a memory reading every second, and a
// reconnect after each lost device, as a user would.
DriveObservations Drive(SoakRig& rig, Steady::time_point start, double seconds)
{
    DriveObservations seen;
    CLarkspinView& view = rig.View();
    auto nextPaint = Steady::now();
    while (Seconds(start) < seconds) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        // The set keeps one copy of each distinct block, so seeing the same data again adds
        // nothing, and Report's count of foreign snapshots is a count of distinct blocks.
        seen.snapshots.insert(view.m_pInterp->Snapshot().blocks.Msg0Data);
        if (Steady::now() >= nextPaint) {
            TextGrid grid;
            view.OnDraw(grid);
            seen.rss.push_back(ResidentKiB("VmRSS:"));
            // Steps from the planned time, not from now, so the readings keep their one-second
            // average; after a long disconnect the overdue ones follow on successive turns.
            nextPaint += std::chrono::seconds(1);
        }
        // Each loss report is answered by one pass: with two reports and one reconnect so far, one
        // more follows. Only the disconnect is timed; connecting is then tried every 200 ms until
        // g_connected is no longer 0 or the run's time is up.
        if (rig.lostReports > seen.reconnects) {
            const auto begin = Steady::now();
            view.OnDisconnect();
            seen.longestDisconnect = std::max(seen.longestDisconnect, Seconds(begin));
            while (g_connected == 0 && Seconds(start) < seconds) {
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
                view.OnConnect();
            }
            ++seen.reconnects;
        }
    }
    return seen;
}

struct LogVerdict {
    bool whole = true;
    bool known = true;
    size_t lines = 0;
    // Starts with the block from StartBlocks, so that a snapshot equal to it is not counted as
    // foreign before a reply has been logged.
    std::set<Block0> goodReplies{StartBlocks().Msg0Data};
};

// Needs the logs finished, since a line still being written would count as torn; main therefore
// calls it after OnDestroy. The replies of all comm logs go into one set, because a snapshot may
// stem from a frame logged in any of them.
LogVerdict ReadTheLogs(const fs::path& folder, int commLogs)
{
    LogVerdict verdict;
    for (int n = 0; n < commLogs; ++n) {
        const auto commLines = CrLfLines(folder / ("comm-" + std::to_string(n) + ".txt"), &verdict.whole);
        for (const std::string& line : commLines) verdict.known = verdict.known && CommLogLineOk(line);
        CollectGoodReplies(commLines, verdict.goodReplies);
        verdict.lines += commLines.size();
    }
    const auto runLines = CrLfLines(folder / "run.txt", &verdict.whole);
    for (const std::string& line : runLines) verdict.known = verdict.known && RunLogLineOk(line);
    verdict.lines += runLines.size();
    return verdict;
}

struct SoakRun {
    double seconds;
    SimOptions options;
    const CycleWatch& watch;
    const PtyHost& host;
    const DriveObservations& seen;
    const LogVerdict& logs;
    int failedConnects;
    uint64_t requests;
    int commLogs;
};

// Prints the summary; true when every check holds.
bool Report(const SoakRun& run)
{
    const CycleWatch& watch = run.watch;
    const DriveObservations& seen = run.seen;
    size_t foreign = 0;
    for (const Block0& block : seen.snapshots) foreign += run.logs.goodReplies.count(block) == 0 ? 1 : 0;
    // With 60 readings a quarter is 15: middle is the peak of readings 15 to 29 and late that of
    // the last 15, while the first quarter, with its start-up growth, is left out. With fewer than
    // four readings both are 0 and the memory check passes.
    const size_t quarter = seen.rss.size() / 4;
    const long middle = quarter ? *std::max_element(seen.rss.begin() + quarter, seen.rss.begin() + 2 * quarter) : 0;
    const long late = quarter ? *std::max_element(seen.rss.end() - quarter, seen.rss.end()) : 0;
    const bool cycleBack = watch.cyclesWhenClean >= 5;
    const FaultCounts& faults = run.host.Faults();

    std::printf("soak of %.0f s: faults for the first %.0f s, a hang-up at %.0f s for %.1f s\n", run.seconds,
                run.options.faultsUntilSeconds, run.options.hangupAtSeconds, run.options.hangupForSeconds);
    std::printf("  polling cycles            %llu\n", static_cast<unsigned long long>(watch.cycles));
    std::printf(
        "  faults injected           %llu bit flips, %llu dropped bytes, %llu garbage bursts, %llu silenced answers, "
        "%d hang-ups\n",
        static_cast<unsigned long long>(faults.bitFlips), static_cast<unsigned long long>(faults.drops),
        static_cast<unsigned long long>(faults.garbageBursts), static_cast<unsigned long long>(faults.silencedAnswers),
        run.host.HangUps());
    std::printf("  frames that failed        %llu\n", static_cast<unsigned long long>(watch.failedFrames));
    std::printf("  recoveries                %llu, longest %.3f s (first failure to the next cycle boundary)\n",
                static_cast<unsigned long long>(watch.recoveries), watch.longestRecovery);
    std::printf("  polling cycles when clean %llu\n", static_cast<unsigned long long>(watch.cyclesWhenClean));
    std::printf(
        "  reconnects after a lost device %d (%d connects failed while it was away); longest disconnect %.3f s\n",
        seen.reconnects, run.failedConnects, seen.longestDisconnect);
    std::printf("  requests and log switches %llu (%d comm logs)\n", static_cast<unsigned long long>(run.requests),
                run.commLogs);
    std::printf("  log lines written         %zu\n", run.logs.lines);
    std::printf("  peak memory               %ld KiB (resident %ld KiB mid-run, %ld KiB at the end)\n",
                ResidentKiB("VmHWM:"), middle, late);
    const bool memoryFlat = late <= middle + 1024;
    const bool disconnectsComplete = seen.longestDisconnect < 5;
    std::printf(
        "checks: cycle back after faults %s, blocks only from good frames %s (%zu of %zu snapshots foreign),"
        " log lines whole %s, known %s, memory flat %s, disconnects complete %s\n",
        cycleBack ? "yes" : "NO", foreign == 0 ? "yes" : "NO", foreign, seen.snapshots.size(),
        run.logs.whole ? "yes" : "NO", run.logs.known ? "yes" : "NO", memoryFlat ? "yes" : "NO",
        disconnectsComplete ? "yes" : "NO");
    return cycleBack && foreign == 0 && run.logs.whole && run.logs.known && memoryFlat && disconnectsComplete;
}

// Removes the soak's folder however the run ends.
struct SoakFolder {
    SoakFolder() : path(fs::temp_directory_path() / ("kestrane-soak-" + std::to_string(getpid())))
    {
        fs::create_directories(path);
    }
    ~SoakFolder() { fs::remove_all(path); }
    fs::path path;
};

}  // namespace

int main(int argc, char** argv)
{
    const double seconds = argc > 1 ? std::stod(argv[1]) : 60;
    // Declared before the simulator and the rig so that it is destroyed after them, when neither
    // can still use the link or the logs in it; this holds for the early returns too.
    const SoakFolder folder;
    const SimOptions options = FaultPlan(seconds);
    const std::string link = (folder.path / "ttySIM").string();
    SimulatorThread sim(options, link);
    if (!sim.Opened()) return 1;

    SoakRig rig(link, options.faultsUntilSeconds + 1);
    CommLogSwitcher commLogs(rig, folder.path);
    // Both logs are asked for before connecting, so that the first reply can already be logged; a
    // reply missing from the comm logs would make its snapshot foreign.
    commLogs.Next();
    rig.window.next = (folder.path / "run.txt").string();
    rig.View().OnLogRun();

    const auto start = Steady::now();
    rig.View().OnConnect();
    if (g_connected == 0) return 1;
    // Dumps end eight seconds before the faults, at 37 s in a 60 s run. Below about 10.7 s the
    // limit is negative and no dump is made.
    Hammer hammer(rig.View(), commLogs, start, options.faultsUntilSeconds - 8);
    DriveObservations seen = Drive(rig, start, seconds);
    // The order matters: the hammer calls into the view, so it is joined before OnDestroy, and the
    // simulator keeps running until that closing disconnect has been timed.
    hammer.Stop();
    const auto closeBegin = Steady::now();
    rig.View().OnDestroy();
    seen.longestDisconnect = std::max(seen.longestDisconnect, Seconds(closeBegin));
    sim.Stop();

    const LogVerdict logs = ReadTheLogs(folder.path, commLogs.Count());
    return Report({seconds, options, rig.watch, sim.Host(), seen, logs, rig.window.failedConnects, hammer.Requests(),
                   commLogs.Count()})
               ? 0
               : 1;
}
