#pragma once
// An open serial port, shaped after the comm calls the link makes: get and
// set the line state, queue sizes, time-outs, event mask, purge, modem
// lines, clear-error with the input-queue count, read, write. Closing is
// destruction. Each call answers true on success; a failure's code is
// LastError().
#include <cstdint>
#include <memory>
#include <string>

// The line state, as the link configures it.
struct CommState {
    uint32_t DCBlength = 0;
    uint32_t BaudRate = 0;
    uint8_t ByteSize = 8;
    uint8_t Parity = 0;    // 0 none, 1 odd, 2 even
    uint8_t StopBits = 0;  // 0 one, 1 one and a half, 2 two
    uint8_t fBinary = 0;
    uint8_t fParity = 0;
    uint8_t fOutxCtsFlow = 0;
    uint8_t fOutxDsrFlow = 0;
    uint8_t fDtrControl = 0;  // 0 off, 1 on, 2 handshake
    uint8_t fRtsControl = 0;  // 0 off, 1 on, 2 handshake
    uint8_t fOutX = 0;
    uint8_t fInX = 0;
    char XonChar = 0;
    char XoffChar = 0;
    uint16_t XonLim = 0;
    uint16_t XoffLim = 0;
};

inline constexpr uint8_t kDtrControlEnable = 1;
inline constexpr uint8_t kDtrControlHandshake = 2;
inline constexpr uint8_t kRtsControlEnable = 1;
inline constexpr uint8_t kRtsControlHandshake = 2;

struct CommTimeouts {
    uint32_t ReadIntervalTimeout = 0;
    uint32_t ReadTotalTimeoutMultiplier = 0;
    uint32_t ReadTotalTimeoutConstant = 0;
    uint32_t WriteTotalTimeoutMultiplier = 0;
    uint32_t WriteTotalTimeoutConstant = 0;

    // How long a write of `count` bytes may take; 0: no limit.
    uint64_t WriteLimitMs(uint32_t count) const
    {
        return uint64_t{WriteTotalTimeoutMultiplier} * count + WriteTotalTimeoutConstant;
    }
};

struct CommStatus {
    uint32_t inQueue = 0;  // bytes waiting to be read
};

inline constexpr uint32_t kEventRxChar = 0x0001;
inline constexpr uint32_t kPurgeAll = 0x000F;  // abort and clear, both ways

enum class ModemLine { kSetDtr, kClearDtr, kSetRts, kClearRts };

// Codes a port reports for itself.
inline constexpr uint32_t kErrorDeviceGone = 1167;
inline constexpr uint32_t kErrorNotASerialDevice = 1;  // as a handle that is no port answers the comm calls
inline constexpr uint32_t kErrorTimeout = 1460;  // a write the line did not take within its time-out

class CommPort {
public:
    virtual ~CommPort() = default;
    virtual bool GetState(CommState* state) = 0;
    virtual bool SetState(const CommState& state) = 0;
    virtual bool Setup(uint32_t inQueue, uint32_t outQueue) = 0;
    virtual bool SetTimeouts(const CommTimeouts& timeouts) = 0;
    virtual bool SetMask(uint32_t eventMask) = 0;
    virtual bool Purge(uint32_t flags) = 0;
    virtual bool Escape(ModemLine line) = 0;
    // The line errors since the last call and the queue counts. When the
    // device is lost it fails once with kErrorDeviceGone; after that it
    // reports an empty queue, pacing the caller instead of letting it spin.
    virtual bool ClearError(uint32_t* errors, CommStatus* status) = 0;
    // Waits in the kernel until `bytes` bytes are queued (the moment the
    // last of them came), or timeoutMs has passed (negative: no limit), or
    // the line hangs up, or the event mask is set to 0 (as Disconnect does,
    // from another thread). For 0 bytes it does not watch the line: a sleep
    // until the time-out, ended early only by the mask. It reads nothing:
    // ClearError and Read take what came. Ports that pace the caller in
    // ClearError instead (the in-process simulator, a replay) keep this: it
    // returns at once.
    virtual void WaitForInput(uint32_t /*bytes*/, int /*timeoutMs*/) {}
    // Whether a wait for many bytes wakes the caller once, the driver
    // gathering them (a Windows port), rather than at each byte as it comes
    // (a Linux tty, whatever it is told): such a port is asked for the rest
    // of a frame at once instead of being looked at every few milliseconds.
    virtual bool GathersBytes() const { return false; }
    virtual bool Read(uint8_t* buffer, uint32_t count, uint32_t* read) = 0;
    // How long ago the newest byte that Read handed over came off the line,
    // for a port whose driver tells (a read that ends on a quiet spell); 0
    // for one read as its bytes come.
    virtual int64_t NewestByteAgeUs() const { return 0; }
    // The bytes that came since the last Read, without taking them; 0 for
    // ports that hand bytes over only when ClearError is polled.
    virtual uint32_t BytesWaiting() { return 0; }
    // Fails with kErrorTimeout when the line has not taken every byte within
    // the write time-outs set (count x multiplier + constant milliseconds;
    // both 0: no limit).
    virtual bool Write(const uint8_t* bytes, uint32_t count, uint32_t* written) = 0;
    virtual uint32_t LastError() const = 0;
};

// Opens ports by name ("COM1".."COM4").
class PortOpener {
public:
    virtual ~PortOpener() = default;
    // Null on failure, with the failure's code in *error.
    virtual std::unique_ptr<CommPort> Open(const std::string& name, uint32_t* error) = 0;
};
