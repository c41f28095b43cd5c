// One measured session: kestrane-log against the simulated controller on a
// pseudo-terminal at line timing, with the figures a user can check it by.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "sim/pty_host.h"

extern char** environ;

namespace {

struct ChildUsage {
    double cpuSeconds = 0;
    long peakKiB = 0;
    int status = -1;
};

ChildUsage RunChild(std::vector<std::string> args)
{
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    ChildUsage usage;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) return usage;
    posix_spawn_file_actions_destroy(&actions);
    rusage ru{};
    wait4(pid, &usage.status, 0, &ru);
    usage.cpuSeconds = ru.ru_utime.tv_sec + ru.ru_utime.tv_usec / 1e6 + ru.ru_stime.tv_sec + ru.ru_stime.tv_usec / 1e6;
    usage.peakKiB = ru.ru_maxrss;
    return usage;
}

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

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: session_bench KESTRANE_LOG [SECONDS]\n");
        return 2;
    }
    const double seconds = argc > 2 ? std::stod(argv[2]) : 20;
    SimOptions options;
    options.dtcEvents.clear();
    PtyHost host(options, "", stderr);
    std::atomic<bool> stop{false};
    const std::string device = host.Open();
    if (device.empty()) return 1;
    std::thread server([&] { host.Run(0, stop); });

    const std::string commLog = "/tmp/kestrane-bench-comm-" + std::to_string(getpid()) + ".txt";
    const ChildUsage usage = RunChild({argv[1], "--port", "COM1=" + device, "--duration", std::to_string(seconds),
                                       "--comm-log", commLog});
    stop = true;
    server.join();
    const size_t cycles = CountInFile(commLog, "rcvd result6");
    std::remove(commLog.c_str());

    // Bytes of one cycle: each request's echo and its answer.
    const int cycleBytes = (5 + 64) + (5 + 50) + (5 + 57) + (5 + 49) + (20 + 12) + (5 + 42) + (4 + 4);
    const double byteSeconds = 10.0 / 8192;
    const int exchanges = 7;
    const double limit = 1.0 / (cycleBytes * byteSeconds + exchanges * (0.005 + options.latencyMs / 1000));
    const std::vector<double>& turnarounds = host.Turnarounds();

    std::printf("%-44s %12s   %s\n", "figure", "measured", "beside");
    std::printf("%-44s %12.2f   %.2f line-rate limit (%d bytes at 8192 baud, 7 x (5 ms pause + %.0f ms latency))\n",
                "polling cycles per second, line timing", cycles / seconds, limit, cycleBytes, options.latencyMs);
    std::printf("%-44s %10.2f ms   5 ms pause (median of %zu)\n", "turnaround, last byte to next request",
                Percentile(turnarounds, 0.5) * 1000, turnarounds.size());
    std::printf("%-44s %10.2f ms   5 ms pause\n", "turnaround, 99th percentile", Percentile(turnarounds, 0.99) * 1000);
    std::printf("%-44s %12.3f   1.000 for a poll loop that never waits\n", "CPU seconds per connected second",
                usage.cpuSeconds / seconds);
    std::printf("%-44s %9ld KiB\n", "peak memory of kestrane-log", usage.peakKiB);
    return WIFEXITED(usage.status) && WEXITSTATUS(usage.status) == 0 ? 0 : 1;
}
