#include "cli/console_control.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <csignal>

namespace {

std::atomic<bool> g_stopRequested{false};
std::atomic<bool> g_markerRequested{false};
// Written by the signal handlers, so that a wait of a whole second still
// answers a signal at once.
int g_signalled = -1;

void WakeTheWait()
{
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t ignored = ::write(g_signalled, &one, sizeof one);
}
void OnStopSignal(int)
{
    g_stopRequested = true;
    WakeTheWait();
}
void OnMarkerSignal(int)
{
    g_markerRequested = true;
    WakeTheWait();
}

}  // namespace

// A reader that goes away ends the writing to standard output, not the run.
ConsoleControl::ConsoleControl()
{
    g_signalled = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    std::signal(SIGINT, OnStopSignal);
    std::signal(SIGTERM, OnStopSignal);
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);  // a file past `ulimit -f` fails its write, which stops that export alone
    std::signal(SIGUSR1, OnMarkerSignal);
}

ConsoleControl::~ConsoleControl() = default;

bool ConsoleControl::StopRequested() const { return g_stopRequested; }

bool ConsoleControl::TakeMarkerRequest() { return g_markerRequested.exchange(false); }

void ConsoleControl::Wait(std::chrono::milliseconds limit)
{
    if (g_stopRequested || g_markerRequested) return;
    pollfd signalled{g_signalled, POLLIN, 0};
    ::poll(&signalled, 1, static_cast<int>(limit.count()));
    uint64_t count = 0;
    while (::read(g_signalled, &count, sizeof count) > 0) {
    }
}

bool ConsoleControl::OwnConsole() { return false; }

void ConsoleControl::WaitForKey() {}

const char* ConsoleControl::MarkerHelp() { return "SIGUSR1 puts a marker into the recording."; }
const char* ConsoleControl::MarkerLabel() { return "SIGUSR1"; }
