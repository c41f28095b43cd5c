#include "platform/serial_device.h"

#include <asm/termbits.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <vector>

#include "platform/file_system.h"
#include "platform/held_input.h"
#include "platform/lost_device.h"
#include "platform/posix/device_holders.h"
#include "platform/posix/serial_ports.h"
#include "platform/posix/system_error_codes.h"

namespace {

// Line errors as the link reports them.
constexpr uint32_t kLineOverrun = 0x0002;
constexpr uint32_t kLineParity = 0x0004;
constexpr uint32_t kLineFraming = 0x0008;
constexpr uint32_t kLineBreak = 0x0010;

using SteadyClock = std::chrono::steady_clock;

// Bytes of a frame follow each other on the line; this many byte times
// without one mean they stopped.
constexpr double kQuietByteTimes = 3;
// A controller's answer follows the echo of its request after a pause of
// its own; a sleep through both allows this much for it. A slower one
// costs a wake-up more, nothing else.
constexpr auto kAnswerDelay = std::chrono::microseconds(2500);
// Waits between two that look at the far side's pace with a first-byte wake.
constexpr unsigned kWaitsBetweenLooks = 32;

tcflag_t ByteSizeFlag(uint8_t byteSize)
{
    switch (byteSize) {
        case 5: return CS5;
        case 6: return CS6;
        case 7: return CS7;
        default: return CS8;
    }
}

uint8_t ByteSizeOf(tcflag_t cflag)
{
    switch (cflag & CSIZE) {
        case CS5: return 5;
        case CS6: return 6;
        case CS7: return 7;
        default: return 8;
    }
}

class PosixCommPort : public CommPort {
public:
    PosixCommPort(int fd, int wake) : m_fd(fd), m_wake(wake)
    {
        m_hasCounters = ::ioctl(m_fd, TIOCGICOUNT, &m_counts) == 0;
        m_hasLineAtOpen = ::ioctl(m_fd, TCGETS2, &m_lineAtOpen) == 0;
    }
    // The device is left as it was found: its settings back, open to others.
    ~PosixCommPort() override
    {
        if (m_hasLineAtOpen) ::ioctl(m_fd, TCSETS2, &m_lineAtOpen);
        ::ioctl(m_fd, TIOCNXCL);
        ::close(m_fd);
        ::close(m_wake);
    }

    bool GetState(CommState* state) override
    {
        termios2 tio{};
        if (::ioctl(m_fd, TCGETS2, &tio) != 0) return Fail();
        state->BaudRate = tio.c_ospeed;
        state->ByteSize = ByteSizeOf(tio.c_cflag);
        state->Parity = (tio.c_cflag & PARENB) == 0 ? 0 : (tio.c_cflag & PARODD) != 0 ? 1 : 2;
        state->StopBits = (tio.c_cflag & CSTOPB) != 0 ? 2 : 0;
        state->fBinary = 1;
        state->fParity = (tio.c_iflag & INPCK) != 0 ? 1 : 0;
        state->fOutxCtsFlow = (tio.c_cflag & CRTSCTS) != 0 ? 1 : 0;
        state->fOutX = (tio.c_iflag & IXON) != 0 ? 1 : 0;
        state->fInX = (tio.c_iflag & IXOFF) != 0 ? 1 : 0;
        state->XonChar = static_cast<char>(tio.c_cc[VSTART]);
        state->XoffChar = static_cast<char>(tio.c_cc[VSTOP]);
        return true;
    }

    // Raw bytes, any rate through BOTHER. DSR output flow control has no
    // counterpart here and is left out; DTR is then simply held on.
    bool SetState(const CommState& state) override
    {
        termios2 tio{};
        if (::ioctl(m_fd, TCGETS2, &tio) != 0) return Fail();
        tio.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF |
                                              IXANY | INPCK);
        tio.c_oflag &= ~static_cast<tcflag_t>(OPOST);
        tio.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
        // Both rates: a driver with split rates keeps an input rate of its own.
        tio.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS | CBAUD | CIBAUD);
        tio.c_cflag |= ByteSizeFlag(state.ByteSize) | CREAD | CLOCAL | BOTHER | (BOTHER << IBSHIFT);
        tio.c_ispeed = tio.c_ospeed = state.BaudRate;
        if (state.Parity == 1) tio.c_cflag |= PARENB | PARODD;
        if (state.Parity == 2) tio.c_cflag |= PARENB;
        if (state.Parity != 0 && state.fParity != 0) tio.c_iflag |= INPCK;
        if (state.StopBits == 2) tio.c_cflag |= CSTOPB;
        if (state.fOutxCtsFlow != 0) tio.c_cflag |= CRTSCTS;
        if (state.fOutX != 0) tio.c_iflag |= IXON;
        if (state.fInX != 0) tio.c_iflag |= IXOFF;
        tio.c_cc[VSTART] = static_cast<cc_t>(state.XonChar);
        tio.c_cc[VSTOP] = static_cast<cc_t>(state.XoffChar);
        tio.c_cc[VMIN] = 0;  // reads take what is queued and never wait
        tio.c_cc[VTIME] = 0;
        if (::ioctl(m_fd, TCSETS2, &tio) != 0) return Fail();
        const int bits = 1 + state.ByteSize + (state.Parity != 0 ? 1 : 0) + (state.StopBits == 2 ? 2 : 1);
        m_byteTime = std::chrono::duration<double>(state.BaudRate > 0 ? double(bits) / state.BaudRate : 0);
        SetModemLine(TIOCM_DTR, state.fDtrControl != 0);
        SetModemLine(TIOCM_RTS, state.fRtsControl == kRtsControlEnable);
        return true;
    }

    // The driver's queues have fixed sizes, and reads never wait for more
    // than is queued: these are accepted as they stand.
    bool Setup(uint32_t, uint32_t) override { return true; }
    bool SetTimeouts(const CommTimeouts& timeouts) override
    {
        m_timeouts = timeouts;
        return true;
    }
    // A mask of 0 ends a wait in progress, and every wait until it is set again.
    bool SetMask(uint32_t mask) override
    {
        m_mask = mask;
        uint64_t count = 1;
        if (mask == 0) return ::write(m_wake, &count, sizeof count) == sizeof count || Fail();
        while (::read(m_wake, &count, sizeof count) > 0) {
        }
        return true;
    }

    bool Purge(uint32_t) override
    {
        m_held.Clear();
        return ::ioctl(m_fd, TCFLSH, TCIOFLUSH) == 0 || Fail();
    }

    bool Escape(ModemLine line) override
    {
        switch (line) {
            case ModemLine::kSetDtr: return SetModemLine(TIOCM_DTR, true);
            case ModemLine::kClearDtr: return SetModemLine(TIOCM_DTR, false);
            case ModemLine::kSetRts: return SetModemLine(TIOCM_RTS, true);
            case ModemLine::kClearRts: return SetModemLine(TIOCM_RTS, false);
        }
        return false;
    }

    bool ClearError(uint32_t* errors, CommStatus* status) override
    {
        if (m_lost.IsLost()) return m_lost.QuietAnswer(errors, status);
        *errors = LineErrorsSinceLastCall();
        status->inQueue = static_cast<uint32_t>(m_held.Size());
        if (m_lineFailed) return Lost();
        if (!m_held.Empty()) return true;  // what came since is for the next round
        // Nothing held: no wait ran, or it ended without input.
        pollfd line{m_fd, 0, 0};
        if (::poll(&line, 1, 0) > 0 && (line.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) return Lost();
        int queued = 0;
        if (::ioctl(m_fd, FIONREAD, &queued) != 0) return Lost();
        status->inQueue = static_cast<uint32_t>(queued);
        return true;
    }

    // The bytes the wait took off the driver's queue come first.
    bool Read(uint8_t* buffer, uint32_t count, uint32_t* read) override
    {
        const uint32_t fromHeld = m_held.TakeInto(buffer, count);
        *read = fromHeld;
        if (fromHeld == count) return true;
        const ssize_t n = ::read(m_fd, buffer + fromHeld, count - fromHeld);
        if (n < 0 && errno != EAGAIN) return fromHeld > 0 || Fail();
        if (n > 0) m_held.ReadFromTheLine();
        *read += static_cast<uint32_t>(std::max<ssize_t>(n, 0));
        return true;
    }

    int64_t NewestByteAgeUs() const override { return m_held.NewestByteAgeUs(); }

    // One wake-up for a frame's first byte and one when the line has carried
    // the rest of the bytes wanted, half a byte time after the last is due:
    // the thread sleeps meanwhile, not woken by each byte.
    //
    // A sleep that brought fewer bytes than the line carries in its time saw
    // the line pause, and the wait ends there: the caller's gap clock must
    // run from the last byte that came (NewestByteAgeUs), not from the end
    // of a sleep that did not watch the line.
    void WaitForInput(uint32_t wanted, int timeoutMs) override
    {
        if (m_mask == 0 || m_lost.IsLost()) return;
        const auto deadline =
            timeoutMs < 0 ? SteadyClock::time_point::max() : SteadyClock::now() + std::chrono::milliseconds(timeoutMs);
        if (!TakeQueued(SteadyClock::now()) || m_held.Size() >= wanted) return;
        if (m_held.Empty() && !SleepWhileTheLineCarries(wanted, deadline)) return;
        if (m_held.Empty()) {
            if (Wait(true, deadline) != Woken::kByLine || !TakeQueued(SteadyClock::now())) return;
            // Woken by its first byte, a frame at the line's pace has one in;
            // a faster far side, more. A wait for a few bytes tells neither.
            if (wanted > 3) {
                m_fasterThanTheLine = m_held.Size() > 2;
                m_waitsSinceLook = 0;
            }
        }
        while (m_held.Size() < wanted) {
            const size_t before = m_held.Size();
            const size_t left = wanted - before;
            if (left > 1 && !m_fasterThanTheLine) {
                const auto asleepAt = SteadyClock::now();
                const auto carried = asleepAt + ByteTimes(left + 0.5);
                if (Wait(false, std::min(carried, deadline)) == Woken::kToStop) return;
                // The newest came at some moment of the sleep. With every byte
                // wanted in, the pause before the next request runs from it:
                // taken at the sleep's end, the latest it can have been, so
                // the pause is never short. Short of them, the line paused,
                // and the gap clock runs from it: taken at the line's pace,
                // the earliest it can have been, so the gap is never long.
                const auto awakeAt = SteadyClock::now();
                if (!TakeQueued(awakeAt)) return;
                const size_t came = m_held.Size() - before;
                if (came < left) m_held.NewestCameAt(std::min(awakeAt, asleepAt + ByteTimes(double(came))));
                // Short by more than a byte is a pause; by one, a line a little
                // slower than its rate.
                if (came > 0 && came + 1.5 < (awakeAt - asleepAt) / m_byteTime) return;
                if (came > 0) continue;
            }
            // A last byte alone, the rest after a sleep that came short, the
            // next one after a sleep that brought none, or whatever a far side
            // faster than the line sends: on its arrival, or soon after the
            // line has fallen quiet.
            const auto quiet = SteadyClock::now() + ByteTimes(kQuietByteTimes);
            if (Wait(true, std::min(quiet, deadline)) != Woken::kByLine || !TakeQueued(SteadyClock::now())) return;
        }
    }

    // The descriptor does not block: a line that stops taking bytes makes
    // the write wait in poll, up to the time-out, and then fail.
    bool Write(const uint8_t* bytes, uint32_t count, uint32_t* written) override
    {
        *written = 0;
        const uint64_t limitMs = m_timeouts.WriteLimitMs(count);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
        while (*written < count) {
            const ssize_t n = ::write(m_fd, bytes + *written, count - *written);
            if (n > 0) {
                *written += static_cast<uint32_t>(n);
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && errno != EAGAIN) return Fail();
            if (!WaitUntilWritable(limitMs == 0 ? -1 : MillisecondsUntil(deadline))) {
                m_lastError = kErrorTimeout;
                return false;
            }
        }
        // Pieces of one request written back to back go out as one.
        const auto now = SteadyClock::now();
        const auto lastEnd =
            SteadyClock::time_point(SteadyClock::duration(m_wroteAt.load())) + ByteTimes(double(m_written.load()));
        if (now < lastEnd) {
            m_written += count;
        } else {
            m_wroteAt = now.time_since_epoch().count();
            m_written = count;
            ++m_writes;
        }
        return true;
    }

    uint32_t LastError() const override { return m_lastError; }

private:
    bool Fail()
    {
        m_lastError = SystemErrorCode(errno);
        return false;
    }

    enum class Woken { kByLine, kByTime, kToStop };

    // Until the deadline, a byte on the line (when watched) or the wake.
    // A line that hangs up stops the wait: ClearError then reports it.
    Woken Wait(bool watchLine, SteadyClock::time_point deadline)
    {
        pollfd fds[2] = {{m_wake, POLLIN, 0}, {m_fd, POLLIN, 0}};
        for (;;) {
            const auto now = SteadyClock::now();
            timespec limit{};
            if (deadline != SteadyClock::time_point::max()) {
                const auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(std::max(deadline - now, {}));
                limit = {static_cast<time_t>(left.count() / 1'000'000'000),
                         static_cast<long>(left.count() % 1'000'000'000)};
            }
            const int ready =
                ::ppoll(fds, watchLine ? 2 : 1, deadline == SteadyClock::time_point::max() ? nullptr : &limit, nullptr);
            if (ready < 0 && errno == EINTR) continue;
            if (ready < 0 || fds[0].revents != 0 || m_mask == 0) return Woken::kToStop;
            if (ready == 0) return Woken::kByTime;
            if ((fds[1].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
                m_lineFailed = true;
                return Woken::kToStop;
            }
            return Woken::kByLine;
        }
    }

    // Just after a write the single wire carries its echo, then, a few
    // milliseconds on, the controller's answer, at the line's pace: a wait
    // for bytes of either sleeps until the line can have carried them, with
    // no wake-up for a first byte. One that came short (a slow adapter or
    // controller, a lost byte) goes on as any wait. A far side faster than
    // the line (found by the first-byte wakes, looked at again now and then)
    // is never slept through. False: the wait ends, stopped or with bytes
    // (all, or short of them: the line paused, for the caller's gap clock).
    bool SleepWhileTheLineCarries(uint32_t wanted, SteadyClock::time_point deadline)
    {
        if (m_fasterThanTheLine || ++m_waitsSinceLook >= kWaitsBetweenLooks) return true;
        const auto wroteAt = SteadyClock::time_point(SteadyClock::duration(m_wroteAt.load()));
        const size_t takenBefore = TakenSinceWrite();
        const size_t through = takenBefore + wanted;  // counted from the write's first byte
        auto carried = wroteAt + ByteTimes(double(through) + 0.5);
        if (through > m_written.load()) carried += kAnswerDelay;
        if (carried <= SteadyClock::now()) return true;  // no write just now
        if (Wait(false, std::min(carried, deadline)) == Woken::kToStop) return false;
        const auto awakeAt = SteadyClock::now();
        if (!TakeQueued(awakeAt)) return false;
        // As after any sleep: all in, the newest came by now; short, at the line's pace.
        const size_t came = m_held.Size();
        if (came > 0 && came < wanted)
            m_held.NewestCameAt(std::min(awakeAt, wroteAt + ByteTimes(double(takenBefore + came))));
        return came == 0;
    }

    // The bytes taken off the line since the last write began.
    size_t& TakenSinceWrite()
    {
        if (const uint64_t writes = m_writes.load(); writes != m_writesSeen) {
            m_writesSeen = writes;
            m_takenSinceWrite = 0;
        }
        return m_takenSinceWrite;
    }

    SteadyClock::duration ByteTimes(double n) const
    {
        return std::chrono::duration_cast<SteadyClock::duration>(m_byteTime * n);
    }

    // What the driver has queued, moved behind the bytes held, the newest of
    // them taken to have come at `cameAt`; false when the line failed, for
    // ClearError to report. A read that does not fill the chunk took all
    // there was.
    bool TakeQueued(SteadyClock::time_point cameAt)
    {
        uint8_t chunk[512];
        while (m_held.Room() > 0) {
            const size_t room = std::min(sizeof chunk, m_held.Room());
            const ssize_t n = ::read(m_fd, chunk, room);
            if (n > 0) m_held.Add(chunk, static_cast<size_t>(n), cameAt);
            if (n > 0) TakenSinceWrite() += static_cast<size_t>(n);
            if (n > 0 && static_cast<size_t>(n) == room) continue;
            if (n < 0 && errno != EAGAIN && errno != EINTR) m_lineFailed = true;
            return !m_lineFailed;
        }
        return true;
    }

    bool Lost()
    {
        m_lastError = kErrorDeviceGone;
        return m_lost.Lose();
    }

    bool WaitUntilWritable(int timeoutMs)
    {
        if (timeoutMs == 0) return false;
        pollfd line{m_fd, POLLOUT, 0};
        int ready;
        do {
            ready = ::poll(&line, 1, timeoutMs);
        } while (ready < 0 && errno == EINTR);
        return ready > 0;
    }

    static int MillisecondsUntil(std::chrono::steady_clock::time_point deadline)
    {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        return static_cast<int>(std::max<int64_t>(0, left.count()));
    }

    bool SetModemLine(int line, bool on) { return ::ioctl(m_fd, on ? TIOCMBIS : TIOCMBIC, &line) == 0 || Fail(); }

    // Real UARTs count their line errors; a pseudo-terminal has none to count.
    uint32_t LineErrorsSinceLastCall()
    {
        serial_icounter_struct counts{};
        if (!m_hasCounters || ::ioctl(m_fd, TIOCGICOUNT, &counts) != 0) return 0;
        uint32_t errors = 0;
        if (counts.overrun != m_counts.overrun || counts.buf_overrun != m_counts.buf_overrun) errors |= kLineOverrun;
        if (counts.parity != m_counts.parity) errors |= kLineParity;
        if (counts.frame != m_counts.frame) errors |= kLineFraming;
        if (counts.brk != m_counts.brk) errors |= kLineBreak;
        m_counts = counts;
        return errors;
    }

    int m_fd;
    int m_wake;  // an eventfd: written when the mask is set to 0
    std::atomic<uint32_t> m_mask{0};
    HeldInput m_held;  // taken off the driver's queue by a wait, not yet read
    std::chrono::duration<double> m_byteTime{0};
    // The last write, for the sleeps through its echo and answer: when it
    // began, its bytes, and a count of writes; what the waits took since.
    std::atomic<SteadyClock::rep> m_wroteAt{0};
    std::atomic<uint32_t> m_written{0};
    std::atomic<uint64_t> m_writes{0};
    uint64_t m_writesSeen = 0;
    size_t m_takenSinceWrite = 0;
    bool m_fasterThanTheLine = false;
    unsigned m_waitsSinceLook = kWaitsBetweenLooks;  // the first wait looks at the far side's pace
    bool m_lineFailed = false;                       // seen by a wait: hung up, or a read failed
    termios2 m_lineAtOpen{};
    bool m_hasLineAtOpen = false;
    CommTimeouts m_timeouts;
    uint32_t m_lastError = 0;
    LostDevice m_lost;
    serial_icounter_struct m_counts{};
    bool m_hasCounters = false;
};

// USB serial adapters batch input for 16 ms by default, which would swallow
// the 5 ms pause before each request. Ports that refuse (a pseudo-terminal)
// are left as they are.
void AskForLowLatency(int fd)
{
    serial_struct serial{};
    if (::ioctl(fd, TIOCGSERIAL, &serial) != 0) return;
    serial.flags |= ASYNC_LOW_LATENCY;
    ::ioctl(fd, TIOCSSERIAL, &serial);
}

}  // namespace

std::unique_ptr<CommPort> OpenSerialDevice(const std::string& path, uint32_t* error, std::string* why)
{
    // Non-blocking from the start, so that a missing carrier cannot hang the
    // open; reads take only what is queued, and writes wait in poll.
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        *error = SystemErrorCode(errno);
        *why = std::strerror(errno);
        return nullptr;
    }
    // Exclusive mode only stops later opens: a program already reading the
    // device would share its bytes with the link.
    std::string holder = DeviceHolder(path);
    if (holder.empty() && (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::ioctl(fd, TIOCEXCL) != 0)) {
        holder = "another program holds it exclusively";
    }
    if (!holder.empty()) {
        *error = kErrorAccessDenied;  // as a port already open answers
        *why = "in use: " + holder;
        ::close(fd);
        return nullptr;
    }
    const int wake = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (wake < 0) {
        *error = SystemErrorCode(errno);
        *why = std::strerror(errno);
        ::close(fd);
        return nullptr;
    }
    AskForLowLatency(fd);
    return std::make_unique<PosixCommPort>(fd, wake);
}

bool SerialDevicePresent(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

std::string DefaultSerialDevice(int n) { return "/dev/ttyS" + std::to_string(n - 1); }

std::string SerialDeviceNamed(const std::string& text) { return text; }

std::optional<std::string> TheSerialAdapter(std::string* why) { return TheUsbAdapter({}, why); }

std::string SerialDevicesText() { return DescribeSerialPorts(ListSerialPorts()); }
