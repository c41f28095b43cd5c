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
#include "platform/posix/port_registry.h"
#include "platform/posix/posix_clock.h"
#include "platform/posix/posix_file_system.h"
#include "platform/view_window.h"
#include "sim/pty_host.h"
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
    std::optional<std::string> ChooseSaveFile(const SaveFileRequest&) override { return std::exchange(next, {}); }
    bool RunSettings(SettingsDialogData&) override { return false; }
    bool RunCustomCommand(CustomCommandDialogData&) override { return false; }
    bool RunMonitorAddresses(MonitorAddressDialogData&) override { return false; }
    std::optional<std::string> next;
    int failedConnects = 0;
};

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
    std::mutex m_lock;
    uint64_t cycles = 0, failedFrames = 0, recoveries = 0, cyclesWhenClean = 0;
    double longestRecovery = 0;
    Steady::time_point start = Steady::now();
    double cleanFrom = 1e300;  // seconds after start from which the line is clean

private:
    Steady::time_point m_troubleSince{};
};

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

bool IsTime(const std::string& line) { return line.size() >= 9 && line[2] == ':' && line[5] == ':' && line[8] == ' '; }

bool CommLogLineOk(const std::string& line)
{
    return line.rfind("RCV: ", 0) == 0 || line.rfind("XMIT: ", 0) == 0 || line.rfind("Interp:SendCmnd: ", 0) == 0 ||
           (IsTime(line) && line.compare(8, 12, " Interp: at ") == 0);
}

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
        if (bytes.size() != 64) continue;
        Block0 block;
        for (size_t k = 0; k < block.size(); ++k) block[k] = static_cast<uint8_t>(bytes[k + 3]);
        good.insert(block);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    const double seconds = argc > 1 ? std::stod(argv[1]) : 60;
    const fs::path folder = fs::temp_directory_path() / ("kestrane-soak-" + std::to_string(getpid()));
    fs::create_directories(folder);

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
    const std::string link = (folder / "ttySIM").string();
    std::FILE* simReport = std::tmpfile();
    PtyHost host(options, link, simReport);
    std::atomic<bool> stopSim{false};
    if (host.Open().empty()) return 1;
    std::thread sim([&] { host.Run(0, stopSim); });

    CycleWatch watch;
    watch.cleanFrom = options.faultsUntilSeconds + 1;
    std::atomic<int> lostReports{0};
    HeadlessPaneWindow paneWindow;
    CListDisp dtc{paneWindow}, commErr{paneWindow}, xmit{paneWindow}, rcvd{paneWindow};
    MainFramePanes frame{&rcvd, &xmit, &commErr, &dtc};
    LabelPanes(frame);
    rcvd.SetLineObserver([&](const std::string& line) { watch.Observe(line); });
    commErr.SetLineObserver([&](const std::string& line) {
        if (line.find("<CE-lost-") != std::string::npos) ++lostReports;
    });
    g_pMainFrame = &frame;
    PosixClock clock;
    PosixFileSystem files;
    PortRegistry ports;
    ports.BindPath("COM1", link);
    ScriptedWindow window;
    CLarkspinView view({clock, window, files, ports, window});
    view.m_displayComm = 1;

    std::atomic<int> commLogs{0};
    auto switchCommLog = [&] {
        window.next = (folder / ("comm-" + std::to_string(commLogs++) + ".txt")).string();
        view.OnLogUtility();
    };
    switchCommLog();
    window.next = (folder / "run.txt").string();
    view.OnLogRun();

    const auto start = Steady::now();
    view.OnConnect();
    if (g_connected == 0) return 1;

    // The second thread: the user, pressing everything.
    std::atomic<bool> stopHammer{false};
    std::atomic<uint64_t> requests{0};
    std::thread hammer([&] {
        std::mt19937 random(7);
        std::uniform_int_distribution<int> pick(0, 999);
        while (!stopHammer) {
            const int p = pick(random);
            // A whole dump holds the polling for some seconds: a few, and
            // none once the faults have stopped, so that the end shows the cycle.
            const bool dumpsAllowed = Seconds(start) < options.faultsUntilSeconds - 8;
            if (p < 100)
                view.OnClearDtcs();
            else if (p < 103) {
                if (dumpsAllowed) view.OnDumpMemory();
            } else if (p < 200)
                view.RequestCustomCommand("f4,0,1,0");
            else if (p < 230)
                view.ApplyMonitorAddressTexts({"0", "1", "7c", std::to_string(p), "", "", "", "7f"});
            else if (p < 260)
                switchCommLog();
            if (p < 260) ++requests;
            std::this_thread::sleep_for(std::chrono::milliseconds(60));
        }
    });

    std::set<Block0> snapshots;
    std::vector<long> rss;
    double longestDisconnect = 0;
    int reconnects = 0;
    auto timedDisconnect = [&] {
        const auto begin = Steady::now();
        view.OnDisconnect();
        longestDisconnect = std::max(longestDisconnect, Seconds(begin));
    };
    auto nextPaint = Steady::now();
    while (Seconds(start) < seconds) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        snapshots.insert(view.m_pInterp->Snapshot().blocks.Msg0Data);
        if (Steady::now() >= nextPaint) {
            TextGrid grid;
            view.OnDraw(grid);
            rss.push_back(ResidentKiB("VmRSS:"));
            nextPaint += std::chrono::seconds(1);
        }
        if (lostReports > reconnects) {
            timedDisconnect();
            while (g_connected == 0 && Seconds(start) < seconds) {
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
                view.OnConnect();
            }
            ++reconnects;
        }
    }
    stopHammer = true;
    hammer.join();
    const auto closeBegin = Steady::now();
    view.OnDestroy();
    longestDisconnect = std::max(longestDisconnect, Seconds(closeBegin));
    stopSim = true;
    sim.join();

    // The verdicts.
    bool whole = true, known = true;
    size_t lines = 0;
    std::set<Block0> good{StartBlocks().Msg0Data};
    for (int n = 0; n < commLogs; ++n) {
        const auto commLines = CrLfLines(folder / ("comm-" + std::to_string(n) + ".txt"), &whole);
        for (const std::string& line : commLines) known = known && CommLogLineOk(line);
        CollectGoodReplies(commLines, good);
        lines += commLines.size();
    }
    const auto runLines = CrLfLines(folder / "run.txt", &whole);
    for (const std::string& line : runLines) known = known && RunLogLineOk(line);
    lines += runLines.size();
    size_t foreign = 0;
    for (const Block0& block : snapshots) foreign += good.count(block) == 0 ? 1 : 0;
    const size_t quarter = rss.size() / 4;
    const long middle = quarter ? *std::max_element(rss.begin() + quarter, rss.begin() + 2 * quarter) : 0;
    const long late = quarter ? *std::max_element(rss.end() - quarter, rss.end()) : 0;
    const bool cycleBack = watch.cyclesWhenClean >= 5;
    const FaultCounts& faults = host.Faults();

    std::printf("soak of %.0f s: faults for the first %.0f s, a hang-up at %.0f s for %.1f s\n", seconds,
                options.faultsUntilSeconds, options.hangupAtSeconds, options.hangupForSeconds);
    std::printf("  polling cycles            %llu\n", static_cast<unsigned long long>(watch.cycles));
    std::printf(
        "  faults injected           %llu bit flips, %llu dropped bytes, %llu garbage bursts, %llu silenced answers, "
        "%d hang-ups\n",
        static_cast<unsigned long long>(faults.bitFlips), static_cast<unsigned long long>(faults.drops),
        static_cast<unsigned long long>(faults.garbageBursts), static_cast<unsigned long long>(faults.silencedAnswers),
        host.HangUps());
    std::printf("  frames that failed        %llu\n", static_cast<unsigned long long>(watch.failedFrames));
    std::printf("  recoveries                %llu, longest %.3f s (first failure to the next cycle boundary)\n",
                static_cast<unsigned long long>(watch.recoveries), watch.longestRecovery);
    std::printf("  polling cycles when clean %llu\n", static_cast<unsigned long long>(watch.cyclesWhenClean));
    std::printf(
        "  reconnects after a lost device %d (%d connects failed while it was away); longest disconnect %.3f s\n",
        reconnects, window.failedConnects, longestDisconnect);
    std::printf("  requests and log switches %llu (%d comm logs)\n", static_cast<unsigned long long>(requests.load()),
                commLogs.load());
    std::printf("  log lines written         %zu\n", lines);
    std::printf("  peak memory               %ld KiB (resident %ld KiB mid-run, %ld KiB at the end)\n",
                ResidentKiB("VmHWM:"), middle, late);
    const bool memoryFlat = late <= middle + 1024;
    std::printf(
        "checks: cycle back after faults %s, blocks only from good frames %s (%zu of %zu snapshots foreign),"
        " log lines whole %s, known %s, memory flat %s, disconnects complete %s\n",
        cycleBack ? "yes" : "NO", foreign == 0 ? "yes" : "NO", foreign, snapshots.size(), whole ? "yes" : "NO",
        known ? "yes" : "NO", memoryFlat ? "yes" : "NO", longestDisconnect < 5 ? "yes" : "NO");
    fs::remove_all(folder);
    return cycleBack && foreign == 0 && whole && known && memoryFlat && longestDisconnect < 5 ? 0 : 1;
}
