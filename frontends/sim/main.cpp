// kestrane-sim: the simulated controller on a pseudo-terminal. The first
// line of standard output is the device path to connect to.
#include <CLI/CLI.hpp>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "res/resources.h"
#include "sim/pty_host.h"

namespace {

// PtyHost::Run reads this before each round, and a round waits 50 ms at most, so a signal ends the
// run by the normal return and the host's destructor can still remove its link.
std::atomic<bool> g_stop{false};
constexpr std::uintmax_t kLongestFuelMap = 64 * 1024;

void OnSignal(int) { g_stop = true; }

}  // namespace

int main(int argc, char** argv)
{
    CLI::App app{"Simulated engine and transmission controller on a pseudo-terminal", "kestrane-sim"};
    app.set_version_flag("--version", VersionInfo().productVersion, "print the version and exit");
    SimOptions options;
    bool fullSpeed = false;
    bool noDtcs = false;
    std::string linkPath;
    double duration = 0;
    std::string fuelMapPath;
    app.add_flag("--full-speed", fullSpeed, "send bytes as fast as possible instead of at 8192 baud");
    app.add_option("--latency", options.latencyMs, "milliseconds from a request to its answer")
        ->check(CLI::NonNegativeNumber);
    app.add_option("--byte-gap", options.byteGapMs, "milliseconds between the bytes of an answer (0: the line's pace)")
        ->check(CLI::NonNegativeNumber);
    app.add_option("--echo-delay", options.echoDelayMs, "milliseconds the echo of a request comes late")
        ->check(CLI::NonNegativeNumber);
    app.add_option("--bit-flips", options.bitFlipRate, "chance of a flipped bit in each byte to the tool")
        ->check(CLI::Range(0.0, 1.0));
    app.add_option("--drops", options.dropRate, "chance that a byte to the tool is lost")->check(CLI::Range(0.0, 1.0));
    app.add_option("--garbage-every", options.garbageEverySeconds, "seconds between bursts of random bytes")
        ->check(CLI::NonNegativeNumber);
    app.add_option("--silence-every", options.silenceEverySeconds, "seconds between spells without answers")
        ->check(CLI::NonNegativeNumber);
    app.add_option("--silence-for", options.silenceForSeconds, "length of each spell without answers")
        ->check(CLI::NonNegativeNumber);
    app.add_option("--hangup-at", options.hangupAtSeconds, "second at which the line goes dead");
    app.add_option("--hangup-for", options.hangupForSeconds, "seconds the line stays dead")
        ->check(CLI::NonNegativeNumber);
    app.add_option("--hangup-every", options.hangupEverySeconds, "seconds from one hang-up to the next")
        ->check(CLI::PositiveNumber);
    app.add_option("--hangups", options.hangups, "how many hang-ups in all, with --hangup-every")
        ->check(CLI::PositiveNumber);
    app.add_option("--drop-mode8-echo-at", options.dropMode8EchoAtSeconds,
                   "lose the echo of the first mode-8 request from this second on, once")
        ->check(CLI::NonNegativeNumber);
    app.add_option("--lose-msg0-echo-every", options.loseMsg0EchoEvery,
                   "lose the echo of every Nth message-0 request (its answer still comes)")
        ->check(CLI::PositiveNumber);
    app.add_option("--cut-msg0-echo-every", options.cutMsg0EchoEvery,
                   "give every Nth message-0 request's echo back without its last byte")
        ->check(CLI::PositiveNumber);
    app.add_option("--pause-mid-answer", options.pauseMidAnswerMs, "milliseconds an answer stops halfway")
        ->check(CLI::NonNegativeNumber);
    app.add_option("--pause-every", options.pauseEveryAnswers, "which answers pause, with --pause-mid-answer")
        ->check(CLI::PositiveNumber);
    app.add_option("--seed", options.seed, "seed of the fault generator");
    app.add_flag("--no-dtcs", noDtcs, "set no trouble codes");
    app.add_flag("--warm", options.warmStart, "start with the engine at its temperature, in closed loop at once");
    app.add_option("--fuel-map", fuelMapPath,
                   "the hidden fuel error the block learn finds: 12 rows (0 to 120 g/s by 10) of 11 values "
                   "(400 to 4800 rpm by 400), 128 neutral")
        ->check(CLI::ExistingFile);
    app.add_option("--link", linkPath, "keep a symbolic link at this path to the current device");
    app.add_option("--duration", duration, "stop after this many seconds")->check(CLI::NonNegativeNumber);
    // Every bad option, a missing map among them, ends with status 2.
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForVersion& version) {
        std::printf("kestrane-sim %s\n", version.what());
        return 0;
    } catch (const CLI::CallForHelp&) {
        std::fputs(app.help().c_str(), stdout);
        return 0;
    } catch (const CLI::ParseError& error) {
        std::fprintf(stderr, "kestrane-sim: %s\n", error.what());
        return 2;
    }
    options.lineTiming = !fullSpeed;
    if (noDtcs) options.dtcEvents.clear();
    if (!fuelMapPath.empty()) {
        // A map is a few hundred bytes of text: not a device or a stream without end.
        std::error_code unknown;
        if (!std::filesystem::is_regular_file(fuelMapPath) ||
            std::filesystem::file_size(fuelMapPath, unknown) > kLongestFuelMap) {
            std::fprintf(stderr, "kestrane-sim: %s: not a fuel map (a text file of at most 64 KiB)\n",
                         fuelMapPath.c_str());
            return 2;
        }
        std::ifstream file(fuelMapPath);
        std::string error;
        const auto map = FuelMap::Parse(file, error);
        if (!map) {
            std::fprintf(stderr, "kestrane-sim: %s: %s\n", fuelMapPath.c_str(), error.c_str());
            return 2;
        }
        options.fuelMap = *map;
    }

    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    PtyHost host(options, linkPath, stdout);
    return host.Run(duration, g_stop) ? 0 : 1;
}
