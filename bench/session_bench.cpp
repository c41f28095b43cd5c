// One measured session: kestrane-log against the simulated controller on a
// pseudo-terminal at line timing, with the figures a user can check it by.
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <chrono>
#include <csignal>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <filesystem>
#include <thread>
#include <vector>

#include "protocol/line_limit.h"
#include "record/archive_reader.h"
#include "sim/pty_host.h"

// POSIX leaves this declaration to the program; the children inherit these variables.
extern char** environ;

namespace {

// Reads the whole file and counts matches, moving on one character after each, so overlapping ones
// count too: "aa" is found twice in "aaa". A file that cannot be opened counts as 0.
size_t CountInFile(const std::string& path, const std::string& what)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    const std::string all = text.str();
    size_t n = 0;
    for (size_t at = all.find(what); at != std::string::npos; at = all.find(what, at + 1)) ++n;
    return n;
}

double Percentile(std::vector<double> values, double p)
{
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[static_cast<size_t>(p * static_cast<double>(values.size() - 1))];
}

// "kestrane-log: link: bytes in 9823, out 1189"
long LinkSummaryBytesIn(const std::string& path)
{
    std::ifstream in(path);
    const std::string mark = "kestrane-log: link: bytes in ";
    for (std::string line; std::getline(in, line);) {
        // rfind from position 0 matches only at the start of the line. stol stops at the comma, so
        // "9823, out 1189" gives 9823. A log without the line gives 0.
        if (line.rfind(mark, 0) == 0) return std::stol(line.substr(mark.size()));
    }
    return 0;
}

// The status stays -1 when the child was not started or could not be waited for. That value does
// not read as a normal exit, so main then returns 1.
struct ChildUsage {
    double cpuSeconds = 0;
    long peakKiB = 0;
    int status = -1;
};

double CpuSeconds(const rusage& ru)
{
    return ru.ru_utime.tv_sec + ru.ru_utime.tv_usec / 1e6 + ru.ru_stime.tv_sec + ru.ru_stime.tv_usec / 1e6;
}

// Starts args[0] as a path, without a search of PATH, and returns -1 if that fails. Stdout is
// discarded; stderr goes to stderrTo, or is inherited when that is negative. The arguments are
// taken by value because argv points into their strings.
pid_t Spawn(std::vector<std::string> args, int stderrTo = -1)
{
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    if (stderrTo >= 0) posix_spawn_file_actions_adddup2(&actions, stderrTo, STDERR_FILENO);
    // posix_spawn returns the error number itself, so any nonzero result is a failure.
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// Blocks until the child ends and collects its usage. It accepts the -1 of a failed Spawn and then
// returns the default figures, so callers need no check in between.
ChildUsage Wait(pid_t pid)
{
    ChildUsage usage;
    rusage ru{};
    if (pid < 0 || wait4(pid, &usage.status, 0, &ru) < 0) return usage;
    usage.cpuSeconds = CpuSeconds(ru);
    // Linux gives ru_maxrss in KiB already.
    usage.peakKiB = ru.ru_maxrss;
    return usage;
}

ChildUsage RunChild(std::vector<std::string> args) { return Wait(Spawn(std::move(args))); }

// The archive's fixed part (its schema's pages), which an hour does not grow.
uintmax_t EmptyArchiveBytes(const std::string& tool)
{
    // The process id in the name keeps two benches running at once apart.
    const std::string archive = "/tmp/kestrane-bench-empty-" + std::to_string(getpid()) + ".sqlite";
    // A run of 0 seconds creates the archive and leaves next to nothing in it but the schema. Its
    // size is later subtracted from the recorded one.
    RunChild({tool, "--simulate", "--duration", "0", "--record", archive});
    std::error_code ignored;
    const uintmax_t bytes = std::filesystem::file_size(archive, ignored);
    // SQLite may leave its write-ahead log and shared-memory files beside the database; removing
    // one that is not there does no harm.
    for (const char* end : {"", "-wal", "-shm"}) std::remove((archive + end).c_str());
    return bytes;
}

// What a poll loop that never waits costs: a core, by measurement.
double BusyLoopCpuPerSecond()
{
    // RUSAGE_THREAD counts the calling thread alone. The loop lasts one second of real time, so
    // the CPU seconds used are already the rate per second.
    rusage before{}, after{};
    getrusage(RUSAGE_THREAD, &before);
    const auto start = std::chrono::steady_clock::now();
    // Volatile, so that each increment is really carried out.
    volatile uint64_t spins = 0;
    while (std::chrono::steady_clock::now() - start < std::chrono::seconds(1)) spins = spins + 1;
    getrusage(RUSAGE_THREAD, &after);
    return CpuSeconds(after) - CpuSeconds(before);
}

// Context switches of each of a process's threads, by thread id.
std::vector<std::pair<int, long>> ThreadSwitches(pid_t pid)
{
    std::vector<std::pair<int, long>> threads;
    std::error_code ignored;
    // The error code makes a process that cannot be listed give an empty result instead of an
    // exception. Each directory name under task is a thread id.
    for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", ignored)) {
        std::ifstream status(task.path() / "status");
        long switches = 0;
        for (std::string line; std::getline(status, line);) {
            // Both kinds are added: a thread that gives up the processor to wait, and one that is
            // preempted. The prefix test keeps the two names apart, as one contains the other.
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0 || line.rfind("nonvoluntary_ctxt_switches:", 0) == 0)
                switches += std::stol(line.substr(line.find(':') + 1));
        }
        threads.emplace_back(std::stoi(task.path().filename()), switches);
    }
    return threads;
}

// The receive thread's wake-ups per second over the middle of a run: it is
// the thread that wakes most (the others wait on their queues).
struct WakeCount {
    double receiveThreadPerSecond = 0;
    double processPerSecond = 0;  // every thread's, added up
};

// Takes two snapshots of the switch counters and divides the growth by the time between them. It
// sleeps through nearly the whole run, so it must be called while the child is running and before
// it is waited for.
WakeCount CountWakeUps(pid_t pid, double runSeconds)
{
    // Leaves out start-up and the last second. A 20 s run is measured from 2 to 19 s, a 4 s run
    // from 1 to 3 s; for a 1 s run the window is empty and the result is zeros.
    const double from = std::min(2.0, runSeconds / 4), to = runSeconds - 1;
    if (to <= from) return {};
    std::this_thread::sleep_for(std::chrono::duration<double>(from));
    const auto before = ThreadSwitches(pid);
    std::this_thread::sleep_for(std::chrono::duration<double>(to - from));
    const auto after = ThreadSwitches(pid);
    long most = 0, all = 0;
    for (const auto& [thread, switches] : after) {
        for (const auto& [earlier, then] : before) {
            // Threads are matched by id, so one that started or ended between the snapshots is not
            // counted.
            if (earlier != thread) continue;
            most = std::max(most, switches - then);
            all += switches - then;
        }
    }
    return {static_cast<double>(most) / (to - from), static_cast<double>(all) / (to - from)};
}

struct SessionFigures {
    double cyclesPerSecond = 0;
    double steadyCyclesPerSecond = 0;  // first to last cycle, when recorded
    double wakeUpsPerSecond = 0;       // of the receive thread
    double processWakeUpsPerSecond = 0;
    double bytesInPerSecond = 0;
    std::vector<double> turnarounds;
    std::vector<double> givenUpAfter;  // seconds from the bus's last byte to a request over an unfinished answer
    size_t receiveTimeouts = 0;
    ChildUsage usage;
    uintmax_t archiveBytes = 0;  // when recorded
    double replaySeconds = 0;    // of the recording, with --fast
};

// kestrane-log for the given seconds against a controller on a pseudo-terminal,
// recording into a fresh archive when asked.
SessionFigures MeasureSession(const std::string& tool, const SimOptions& options, double seconds, bool record = false,
                              const std::vector<std::string>& more = {})
{
    PtyHost host(options, "", stderr);
    std::atomic<bool> stop{false};
    const std::string device = host.Open();
    SessionFigures figures;
    if (device.empty()) return figures;
    std::thread server([&] { host.Run(0, stop); });
    const std::string commLog = "/tmp/kestrane-bench-comm-" + std::to_string(getpid()) + ".txt";
    const std::string archive = "/tmp/kestrane-bench-archive-" + std::to_string(getpid()) + ".sqlite";
    std::vector<std::string> args = {tool,         "--port", "COM1=" + device, "--duration", std::to_string(seconds),
                                     "--comm-log", commLog};
    if (record) {
        args.insert(args.end(), {"--record", archive});
    } else {
        args.push_back("--no-record");
    }
    args.insert(args.end(), more.begin(), more.end());
    const std::string summary = "/tmp/kestrane-bench-stderr-" + std::to_string(getpid()) + ".txt";
    const int summaryFd = ::open(summary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const pid_t pid = Spawn(args, summaryFd);
    ::close(summaryFd);
    const WakeCount wakeUps = CountWakeUps(pid, seconds);
    figures.wakeUpsPerSecond = wakeUps.receiveThreadPerSecond;
    figures.processWakeUpsPerSecond = wakeUps.processPerSecond;
    figures.usage = Wait(pid);
    stop = true;
    server.join();
    figures.bytesInPerSecond = static_cast<double>(LinkSummaryBytesIn(summary)) / seconds;
    std::remove(summary.c_str());
    figures.cyclesPerSecond = CountInFile(commLog, "rcvd result6") / seconds;
    figures.receiveTimeouts = CountInFile(commLog, "Interp: at receive timeout");
    figures.turnarounds = host.Turnarounds();
    figures.givenUpAfter = host.Interruptions();
    std::remove(commLog.c_str());
    if (record) {
        std::error_code ignored;
        figures.archiveBytes = std::filesystem::file_size(archive, ignored);
        Recording recording;
        std::string error;
        const std::vector<int64_t>& ends = recording.cycleEndsUs;
        if (ReadRecording(archive, "last", &recording, &error) && ends.size() > 1) {
            figures.steadyCyclesPerSecond = static_cast<double>(ends.size() - 1) / ((ends.back() - ends.front()) / 1e6);
        }
        const auto replayStart = std::chrono::steady_clock::now();
        RunChild({tool, "--replay", archive, "--fast"});
        figures.replaySeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - replayStart).count();
        for (const char* end : {"", "-wal", "-shm"}) std::remove((archive + end).c_str());
    }
    return figures;
}

// Seconds from the start of kestrane to its first paint, and its peak memory
// over a few seconds of running, on Qt's offscreen platform.
std::pair<double, long> MeasureDesktop(const std::string& desktop)
{
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return {0, 0};
    // Spawn hands on this process's environment, so the variables are set here before the child
    // starts. The debug variable is removed again at the end.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("KESTRANE_DEBUG", "1", 1);
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = Spawn({desktop, "--simulate", "--no-record"}, pipeFds[1]);
    close(pipeFds[1]);
    double firstPaint = 0;
    std::string seen;
    pollfd output{pipeFds[0], POLLIN, 0};
    // The text is gathered over several reads, because the mark may be split between two. The loop
    // ends at the mark, at the end of the pipe, or after 10 seconds of silence.
    while (seen.find("first paint\n") == std::string::npos && poll(&output, 1, 10'000) > 0) {
        char chunk[256];
        const ssize_t n = read(pipeFds[0], chunk, sizeof chunk);
        if (n <= 0) break;
        seen.append(chunk, static_cast<size_t>(n));
    }
    // Tested again because the loop can also end without the mark; the time then stays 0.
    if (seen.find("first paint\n") != std::string::npos) {
        firstPaint = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    // Three more seconds of running, so that the peak memory covers more than start-up.
    std::this_thread::sleep_for(std::chrono::seconds(3));
    kill(pid, SIGTERM);
    const ChildUsage usage = Wait(pid);
    close(pipeFds[0]);
    unsetenv("KESTRANE_DEBUG");
    return {firstPaint, usage.peakKiB};
}

// Controllers that pace their own bytes, measured on their side of the
// line: the pause after the last byte (at least 5 ms; 5.6 median and 6.5
// p95 aims at the line's pace), slow replies taken whole, and a frame that
// stops for 60 ms given up within 55 ms of its last byte.
void PrintPacedControllers(const std::string& tool, const SimOptions& base, double seconds)
{
    struct Case {
        const char* what;
        double latencyMs, byteGapMs, echoDelayMs, pauseMs;
        int loseEcho = 0, cutEcho = 0;
    };
    const Case cases[] = {
        {"answer 0.5 ms after the echo", 0.5, 0, 0, 0}, {"answer 5 ms after the echo", 5, 0, 0, 0},
        {"answer 10 ms after the echo", 10, 0, 0, 0},  {"bytes 3 ms apart", 2, 3, 0, 0},
        {"bytes 10 ms apart", 2, 10, 0, 0},            {"bytes 30 ms apart", 2, 30, 0, 0},
        {"bytes 45 ms apart", 2, 45, 0, 0},            {"latency 20, every answer pausing 35 ms", 20, 0, 0, 35},
        {"echo 30 ms late, answers pausing 40 ms", 2, 0, 30, 40}, {"every answer pausing 60 ms", 2, 0, 0, 60},
        {"every 2nd message-0 echo lost, answer 0 ms after", 0, 0, 0, 0, 2, 0},
        {"every 2nd message-0 echo lost, answer 3 ms after", 3, 0, 0, 0, 2, 0},
        {"every 2nd message-0 echo short by a byte", 2, 0, 0, 0, 0, 2},
    };
    std::printf("%-50s %8s %8s %8s %8s %8s %10s\n", "paced controller (peer-side ms)", "cycles/s", "pause", "median",
                "p95", "timeouts", "given up");
    for (const Case& c : cases) {
        SimOptions options = base;
        options.latencyMs = c.latencyMs;
        options.byteGapMs = c.byteGapMs;
        options.echoDelayMs = c.echoDelayMs;
        options.pauseMidAnswerMs = c.pauseMs;
        options.pauseEveryAnswers = 1;
        options.loseMsg0EchoEvery = c.loseEcho;
        options.cutMsg0EchoEvery = c.cutEcho;
        const SessionFigures f = MeasureSession(tool, options, seconds / 2);
        const auto least = [](const std::vector<double>& v) {
            return v.empty() ? 0.0 : *std::min_element(v.begin(), v.end()) * 1000;
        };
        const auto most = [](const std::vector<double>& v) {
            return v.empty() ? 0.0 : *std::max_element(v.begin(), v.end()) * 1000;
        };
        char givenUp[32] = "none";
        if (!f.givenUpAfter.empty()) std::snprintf(givenUp, sizeof givenUp, "%.1f-%.1f", least(f.givenUpAfter), most(f.givenUpAfter));
        std::printf("%-50s %8.2f %8.2f %8.2f %8.2f %8zu %10s\n", c.what, f.cyclesPerSecond, least(f.turnarounds),
                    Percentile(f.turnarounds, 0.5) * 1000, Percentile(f.turnarounds, 0.95) * 1000, f.receiveTimeouts,
                    givenUp);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: session_bench KESTRANE_LOG KESTRANE [SECONDS]\n");
        return 2;
    }
    const double seconds = argc > 3 ? std::stod(argv[3]) : 20;
    SimOptions lineTiming;
    lineTiming.dtcEvents.clear();
    SimOptions fullSpeed = lineTiming;
    fullSpeed.lineTiming = false;
    fullSpeed.latencyMs = 0;

    const SessionFigures line = MeasureSession(argv[1], lineTiming, seconds);
    const SessionFigures recorded = MeasureSession(argv[1], lineTiming, seconds, true);
    const SessionFigures full = MeasureSession(argv[1], fullSpeed, seconds / 2, true);
    // The cell table as a tuner asks for it: a derived reading, a filter naming the cycle before.
    const SessionFigures cells =
        MeasureSession(argv[1], lineTiming, seconds, false,
                       {"--cells", "Left O2 BLM", "--derive", "Airflow per rev=[Airflow] / [Engine speed] * 60",
                        "--cells-filter", "[Learn enabled] && [Throttle position] - [Throttle position@-1] < 3"});
    // Lost bytes at line timing: what one lost byte costs the cycle.
    SimOptions fewDrops = lineTiming;
    fewDrops.dropRate = 0.001;
    SimOptions manyDrops = lineTiming;
    manyDrops.dropRate = 0.01;
    const SessionFigures dropsFew = MeasureSession(argv[1], fewDrops, seconds);
    const SessionFigures dropsMany = MeasureSession(argv[1], manyDrops, seconds);
    const double busy = BusyLoopCpuPerSecond();
    const uintmax_t emptyArchive = EmptyArchiveBytes(argv[1]);
    const auto [firstPaint, desktopKiB] = MeasureDesktop(argv[2]);

    const int cycleBytes = kCycleBytes;
    const double lineLimit = CyclesPerSecondLimit(lineTiming.latencyMs);
    const double pauseLimit = 1000.0 / (kCycleRequests * kPauseBeforeRequestMs);

    std::printf("%-44s %12s   %s\n", "figure", "measured", "beside");
    std::printf("%-44s %12.2f   %.2f line-rate limit (%d bytes at 8192 baud, 7 x (5 ms pause + %.0f ms latency))\n",
                "polling cycles per second, line timing", line.cyclesPerSecond, lineLimit, cycleBytes,
                lineTiming.latencyMs);
    std::printf("%-44s %12.2f   %.2f with no byte lost\n", "cycles per second, 0.1 % of bytes lost",
                dropsFew.cyclesPerSecond, line.cyclesPerSecond);
    std::printf("%-44s %12.2f   %.2f with no byte lost\n", "cycles per second, 1 % of bytes lost",
                dropsMany.cyclesPerSecond, line.cyclesPerSecond);
    std::printf("%-44s %10.2f ms   5 ms pause (median of %zu)\n", "turnaround, last byte to next request",
                Percentile(line.turnarounds, 0.5) * 1000, line.turnarounds.size());
    std::printf("%-44s %10.2f ms   5 ms pause\n", "turnaround, 99th percentile",
                Percentile(line.turnarounds, 0.99) * 1000);
    std::printf("%-44s %12.3f   %.3f for a loop that never waits (measured), 0.01 at most, 0.003 aim\n",
                "CPU seconds per connected second", line.usage.cpuSeconds / seconds, busy);
    std::printf("%-44s %12.0f   %.0f bytes in per second\n", "wake-ups of the receive thread per second",
                line.wakeUpsPerSecond, line.bytesInPerSecond);
    std::printf("%-44s %12.0f   40 aim (16 frames a second)\n", "context switches of the process per second",
                line.processWakeUpsPerSecond);
    std::printf("%-44s %12.0f   40 aim (and the archive's writer)\n", "context switches per second, recording",
                recorded.processWakeUpsPerSecond);
    std::printf("%-44s %12.3f   %.3f with recording off, 0.003 aim\n", "CPU seconds per connected second, recording",
                recorded.usage.cpuSeconds / seconds, line.usage.cpuSeconds / seconds);
    std::printf("%-44s %12.3f   %.3f without it\n", "CPU seconds per connected second, cell table",
                cells.usage.cpuSeconds / seconds, line.usage.cpuSeconds / seconds);
    std::printf("%-44s %10.1f MB   8 MB aim (%.0f s recorded at line timing, less the empty archive)\n",
                "archive size per hour of polling",
                static_cast<double>(recorded.archiveBytes - std::min(recorded.archiveBytes, emptyArchive)) / 1e6 *
                    3600 / seconds,
                seconds);
    // An hour of polling at line timing, recorded in less at full speed.
    const double fullCycles = full.cyclesPerSecond * seconds / 2;
    const double hourOfCycles = line.cyclesPerSecond * 3600;
    std::printf("%-44s %10.2f s    3600 s real time, 2 s aim (%.0f cycles replayed, scaled to %.0f)\n",
                "replay --fast of an hour of polling", full.replaySeconds * hourOfCycles / std::max(fullCycles, 1.0),
                fullCycles, hourOfCycles);
    std::printf("%-44s %12.2f   %.2f limit of the 7 pauses of 5 ms, 95 %% of it %.2f (%.2f over the whole run)\n",
                "polling cycles per second, full speed", full.steadyCyclesPerSecond, pauseLimit, 0.95 * pauseLimit,
                full.cyclesPerSecond);
    PrintPacedControllers(argv[1], lineTiming, seconds);
    std::printf("%-44s %9ld KiB   8192 KiB aim\n", "peak memory of kestrane-log", line.usage.peakKiB);
    std::printf("%-44s %9ld KiB   (offscreen, not connected)\n", "peak memory of kestrane", desktopKiB);
    std::printf("%-44s %10.0f ms\n", "start of kestrane to its first paint", firstPaint * 1000);
    return WIFEXITED(line.usage.status) && WEXITSTATUS(line.usage.status) == 0 ? 0 : 1;
}
