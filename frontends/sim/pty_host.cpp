#include "sim/pty_host.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <cstdlib>
#include <limits>

namespace {

constexpr double kLongestWait = 0.05;

double SteadySeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// A serial adapter is the dialout group's, read and written by it: so is the
// stand-in, for a tool run as a service's user in that group. Where there is
// no such group, or it is not ours to give, the device stays as made.
void GiveTheDeviceAnAdaptersAccess(int device)
{
    const group* dialout = ::getgrnam("dialout");
    if (dialout == nullptr || ::fchown(device, static_cast<uid_t>(-1), dialout->gr_gid) != 0) return;
    ::fchmod(device, 0660);
}

}  // namespace

PtyHost::PtyHost(const SimOptions& options, std::string linkPath, std::FILE* report)
    : m_bus(options), m_linkPath(std::move(linkPath)), m_report(report), m_start(SteadySeconds())
{
}

PtyHost::~PtyHost()
{
    Close();
    if (LinkIsOurs()) ::unlink(m_linkPath.c_str());
}

double PtyHost::Now() const { return SteadySeconds() - m_start; }

std::string PtyHost::Open()
{
    m_master = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    char name[128];
    if (m_master < 0 || ::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0 ||
        ::ptsname_r(m_master, name, sizeof name) != 0 || (m_slave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC)) < 0) {
        std::fprintf(stderr, "kestrane-sim: cannot make a pseudo-terminal: %s\n", std::strerror(errno));
        return {};
    }
    GiveTheDeviceAnAdaptersAccess(m_slave);
    // Raw from the start, so that traffic sent before the tool configures
    // the line is not cooked by the line discipline.
    termios raw{};
    ::tcgetattr(m_slave, &raw);
    ::cfmakeraw(&raw);
    ::tcsetattr(m_slave, TCSANOW, &raw);
    if (!m_linkPath.empty() && !PlaceLink(name)) return {};
    return name;
}

// Only a link this host made is ever replaced: whatever else stands at the
// path is the user's.
bool PtyHost::PlaceLink(const std::string& device)
{
    struct stat existing {};
    const bool taken = ::lstat(m_linkPath.c_str(), &existing) == 0;
    if (taken && !LinkIsOurs()) {
        std::fprintf(stderr, "kestrane-sim: %s exists and is not a link this simulator made\n", m_linkPath.c_str());
        return false;
    }
    if (taken) ::unlink(m_linkPath.c_str());
    if (::symlink(device.c_str(), m_linkPath.c_str()) != 0) {
        std::fprintf(stderr, "kestrane-sim: cannot make the link %s: %s\n", m_linkPath.c_str(), std::strerror(errno));
        return false;
    }
    m_linkedTo = device;
    return true;
}

bool PtyHost::LinkIsOurs() const
{
    if (m_linkPath.empty() || m_linkedTo.empty()) return false;
    char target[256];
    const ssize_t n = ::readlink(m_linkPath.c_str(), target, sizeof target - 1);
    return n > 0 && std::string(target, static_cast<size_t>(n)) == m_linkedTo;
}

void PtyHost::Close()
{
    if (m_master >= 0) ::close(m_master);
    if (m_slave >= 0) ::close(m_slave);
    m_master = m_slave = -1;
}

bool PtyHost::Run(double durationSeconds, const std::atomic<bool>& stop)
{
    while (!stop && (durationSeconds <= 0 || Now() < durationSeconds)) {
        const double now = Now();
        if (m_bus.HungUp(now)) {
            if (m_master >= 0) {
                Close();
                ++m_hangUps;
                std::fprintf(m_report, "hung up\n");
                std::fflush(m_report);
            }
            ::usleep(10'000);
            continue;
        }
        if (m_master < 0) {
            const std::string path = Open();
            if (path.empty()) return false;
            std::fprintf(m_report, "%s\n", path.c_str());
            std::fflush(m_report);
        }
        Serve(now);
    }
    return true;
}

void PtyHost::KeepTurnaround(double seconds)
{
    if (m_turnarounds.size() < kTurnaroundsKept) {
        m_turnarounds.push_back(seconds);
    } else {
        m_turnarounds[m_nextTurnaround] = seconds;
    }
    m_nextTurnaround = (m_nextTurnaround + 1) % kTurnaroundsKept;
}

// Waits for the tool's bytes or the next byte due to it, whichever is first.
void PtyHost::Serve(double now)
{
    const double wait = std::clamp(m_bus.NextArrival() - now, 0.0, kLongestWait);
    const timespec timeout{0, static_cast<long>(wait * 1e9)};
    pollfd tool{m_master, POLLIN, 0};
    if (::ppoll(&tool, 1, &timeout, nullptr) > 0 && (tool.revents & POLLIN) != 0) {
        uint8_t bytes[256];
        const ssize_t n = ::read(m_master, bytes, sizeof bytes);
        if (n > 0) {
            const double at = Now();
            if (m_answerDoneAt >= 0) KeepTurnaround(at - m_answerDoneAt);
            const bool answering = m_bus.NextArrival() != std::numeric_limits<double>::infinity();
            if (m_answerDoneAt < 0 && answering && m_lastByteAt > m_lastRequestAt &&
                m_interruptions.size() < kTurnaroundsKept) {
                m_interruptions.push_back(at - m_lastByteAt);
            }
            m_answerDoneAt = -1;
            m_lastRequestAt = at;
            const uint64_t droppedBefore = m_bus.Faults().droppedMode8Echoes;
            m_bus.ToolSends(bytes, static_cast<size_t>(n), at);
            if (m_bus.Faults().droppedMode8Echoes != droppedBefore) {
                std::fprintf(m_report, "dropped a mode-8 echo\n");
                std::fflush(m_report);
            }
        }
    }
    uint8_t due[512];
    const double sentAt = Now();
    const size_t n = m_bus.Take(due, sizeof due, sentAt);
    // A tool that is not reading lets the line's buffer fill; what does not
    // fit is lost, as on a real bus nobody listens to.
    if (n > 0 && ::write(m_master, due, n) < 0) return;
    // Stamped as they go out: the tool may read them before this thread runs again.
    if (n > 0) m_lastByteAt = sentAt;
    if (n > 0 && m_bus.NextArrival() == std::numeric_limits<double>::infinity()) m_answerDoneAt = sentAt;
}
