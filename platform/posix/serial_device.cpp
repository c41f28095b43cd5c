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

#include "platform/file_system.h"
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

// The most bytes the kernel can be asked to count before it wakes the
// thread (VMIN is one byte).
constexpr uint32_t kLargestWakeCount = 255;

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
        // Reads never wait (the descriptor does not block); VMIN is how many
        // bytes a wait's poll wants queued before it wakes (WaitForInput).
        tio.c_cc[VMIN] = 1;
        tio.c_cc[VTIME] = 0;
        if (::ioctl(m_fd, TCSETS2, &tio) != 0) return Fail();
        m_line = tio;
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
        if (m_lineFailed) return Lost();
        pollfd line{m_fd, 0, 0};
        if (::poll(&line, 1, 0) > 0 && (line.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) return Lost();
        int queued = 0;
        if (::ioctl(m_fd, FIONREAD, &queued) != 0) return Lost();
        status->inQueue = static_cast<uint32_t>(queued);
        return true;
    }

    bool Read(uint8_t* buffer, uint32_t count, uint32_t* read) override
    {
        *read = 0;
        const ssize_t n = ::read(m_fd, buffer, count);
        if (n < 0 && errno != EAGAIN && errno != EINTR) return Fail();
        *read = static_cast<uint32_t>(std::max<ssize_t>(n, 0));
        return true;
    }

    uint32_t BytesWaiting() override
    {
        int queued = 0;
        return ::ioctl(m_fd, FIONREAD, &queued) == 0 ? static_cast<uint32_t>(queued) : 0;
    }

    // The kernel counts the bytes: poll wakes the thread once `wanted` are
    // queued (VMIN), so the moment it wakes is the arrival of the last of
    // them, as the caller's clock reads it after the read. Nothing is read
    // or stamped here; a hang-up or the mask set to 0 ends the wait at once.
    // For no bytes the line is not watched at all (the kernel would wake the
    // thread for every byte it counts): the wait is a sleep until its time.
    void WaitForInput(uint32_t wanted, int timeoutMs) override
    {
        if (m_mask == 0 || m_lost.IsLost() || m_lineFailed) return;
        if (wanted > 0) WakeWhenQueued(wanted);
        pollfd fds[2] = {{m_wake, POLLIN, 0}, {m_fd, POLLIN, 0}};
        const nfds_t watched = wanted > 0 ? 2 : 1;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(
                std::max(deadline - std::chrono::steady_clock::now(), std::chrono::steady_clock::duration{}));
            const timespec limit{static_cast<time_t>(left.count() / 1'000'000'000),
                                 static_cast<long>(left.count() % 1'000'000'000)};
            const int ready = ::ppoll(fds, watched, timeoutMs < 0 ? nullptr : &limit, nullptr);
            if (ready < 0 && errno == EINTR) continue;
            if (ready > 0 && (fds[1].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) m_lineFailed = true;
            return;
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
        return true;
    }

    uint32_t LastError() const override { return m_lastError; }

private:
    bool Fail()
    {
        m_lastError = SystemErrorCode(errno);
        return false;
    }

    // VMIN, set only when it changes: a wait for a frame's remaining bytes.
    void WakeWhenQueued(uint32_t wanted)
    {
        const auto count = static_cast<cc_t>(std::clamp<uint32_t>(wanted, 1, kLargestWakeCount));
        if (m_line.c_cc[VMIN] == count) return;
        m_line.c_cc[VMIN] = count;
        ::ioctl(m_fd, TCSETS2, &m_line);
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
    termios2 m_line{};          // as SetState set it, VMIN as the last wait asked
    bool m_lineFailed = false;  // seen by a wait: hung up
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
    // A file, /dev/null or a pipe takes no line settings: said as it is,
    // before anyone who has it open is taken for a rival.
    if (termios2 line{}; ::ioctl(fd, TCGETS2, &line) != 0) {
        *error = kErrorNotASerialDevice;
        *why = "not a serial device (it takes no line settings)";
        ::close(fd);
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

std::vector<NamedPort> SystemPorts() { return {}; }

std::optional<std::string> TheSerialAdapter(std::string* why) { return TheUsbAdapter({}, why); }

std::string SerialDevicesText() { return DescribeSerialPorts(ListSerialPorts()); }
