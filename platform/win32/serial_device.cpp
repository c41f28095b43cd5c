#include "platform/serial_device.h"

#include <windows.h>
// After windows.h: the device classes' GUIDs are defined here, not only declared.
#include <initguid.h>
#include <devguid.h>
#include <setupapi.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <chrono>
#include <map>
#include <vector>

#include "platform/file_system.h"
#include "platform/held_input.h"
#include "platform/lost_device.h"
#include "platform/usb_ids.h"
#include "platform/win32/system_message.h"

namespace {

using SteadyClock = std::chrono::steady_clock;

// Bytes of a frame follow each other on the line; this many byte times
// without one mean they stopped.
constexpr double kQuietByteTimes = 3;
constexpr DWORD kShortestQuietMs = 2;

// A COM port opened overlapped. The wait for input is one overlapped read
// for the bytes still wanted, which the driver ends when they have come or
// when the line has been quiet for a few byte times after the first (the
// read interval time-out); the read is cancelled at the caller's deadline
// or when the mask is set to 0, whichever comes first. What it read is
// held for ClearError and Read.
class Win32CommPort : public CommPort {
public:
    Win32CommPort(HANDLE port, HANDLE readDone, HANDLE writeDone, HANDLE wake)
        : m_port(port), m_readDone(readDone), m_writeDone(writeDone), m_wake(wake)
    {
        m_hasLineAtOpen = ::GetCommState(m_port, &m_lineAtOpen) != 0;
    }
    ~Win32CommPort() override
    {
        if (m_hasLineAtOpen) ::SetCommState(m_port, &m_lineAtOpen);
        ::CloseHandle(m_port);
        ::CloseHandle(m_readDone);
        ::CloseHandle(m_writeDone);
        ::CloseHandle(m_wake);
    }

    bool GetState(CommState* state) override
    {
        DCB dcb{};
        dcb.DCBlength = sizeof dcb;
        if (!::GetCommState(m_port, &dcb)) return Fail();
        state->DCBlength = dcb.DCBlength;
        state->BaudRate = dcb.BaudRate;
        state->ByteSize = dcb.ByteSize;
        state->Parity = dcb.Parity;
        state->StopBits = dcb.StopBits;
        state->fBinary = dcb.fBinary;
        state->fParity = dcb.fParity;
        state->fOutxCtsFlow = dcb.fOutxCtsFlow;
        state->fOutxDsrFlow = dcb.fOutxDsrFlow;
        state->fDtrControl = static_cast<uint8_t>(dcb.fDtrControl);
        state->fRtsControl = static_cast<uint8_t>(dcb.fRtsControl);
        state->fOutX = dcb.fOutX;
        state->fInX = dcb.fInX;
        state->XonChar = dcb.XonChar;
        state->XoffChar = dcb.XoffChar;
        state->XonLim = dcb.XonLim;
        state->XoffLim = dcb.XoffLim;
        return true;
    }

    bool SetState(const CommState& state) override
    {
        DCB dcb{};
        dcb.DCBlength = sizeof dcb;
        if (!::GetCommState(m_port, &dcb)) return Fail();
        dcb.BaudRate = state.BaudRate;
        dcb.ByteSize = state.ByteSize;
        dcb.Parity = state.Parity;
        dcb.StopBits = state.StopBits;
        dcb.fBinary = TRUE;
        dcb.fParity = state.fParity;
        dcb.fOutxCtsFlow = state.fOutxCtsFlow;
        dcb.fOutxDsrFlow = state.fOutxDsrFlow;
        dcb.fDtrControl = state.fDtrControl;
        dcb.fRtsControl = state.fRtsControl;
        dcb.fOutX = state.fOutX;
        dcb.fInX = state.fInX;
        dcb.XonChar = state.XonChar;
        dcb.XoffChar = state.XoffChar;
        dcb.XonLim = state.XonLim;
        dcb.XoffLim = state.XoffLim;
        dcb.fAbortOnError = FALSE;
        if (!::SetCommState(m_port, &dcb)) return Fail();
        const int bits = 1 + state.ByteSize + (state.Parity != 0 ? 1 : 0) + (state.StopBits == 2 ? 2 : 1);
        m_byteTime = std::chrono::duration<double>(state.BaudRate > 0 ? double(bits) / state.BaudRate : 0);
        return ApplyTimeouts();
    }

    bool Setup(uint32_t inQueue, uint32_t outQueue) override
    {
        return ::SetupComm(m_port, inQueue, outQueue) || Fail();
    }

    // The caller's write time-outs go to the driver; its read time-outs do
    // not, for the wait sets its own (see ApplyTimeouts).
    bool SetTimeouts(const CommTimeouts& timeouts) override
    {
        m_timeouts = timeouts;
        return ApplyTimeouts();
    }

    // A mask of 0 ends a wait in progress, and every wait until it is set again.
    bool SetMask(uint32_t mask) override
    {
        m_mask = mask;
        if (mask == 0) return ::SetEvent(m_wake) || Fail();
        ::ResetEvent(m_wake);
        return true;
    }

    bool Purge(uint32_t flags) override
    {
        m_held.Clear();
        return ::PurgeComm(m_port, flags) || Fail();
    }

    bool Escape(ModemLine line) override
    {
        DWORD function = SETDTR;
        switch (line) {
            case ModemLine::kSetDtr: function = SETDTR; break;
            case ModemLine::kClearDtr: function = CLRDTR; break;
            case ModemLine::kSetRts: function = SETRTS; break;
            case ModemLine::kClearRts: function = CLRRTS; break;
        }
        return ::EscapeCommFunction(m_port, function) || Fail();
    }

    bool ClearError(uint32_t* errors, CommStatus* status) override
    {
        if (m_lost.IsLost()) return m_lost.QuietAnswer(errors, status);
        *errors = 0;
        status->inQueue = static_cast<uint32_t>(m_held.Size());
        if (m_lineFailed) return Lost();
        DWORD lineErrors = 0;
        COMSTAT queues{};
        if (!::ClearCommError(m_port, &lineErrors, &queues)) return Lost();
        *errors = lineErrors;
        if (m_held.Empty()) status->inQueue = queues.cbInQue;
        return true;
    }

    // The bytes the wait read come first; then what the driver has queued,
    // taken without waiting.
    bool Read(uint8_t* buffer, uint32_t count, uint32_t* read) override
    {
        const uint32_t fromHeld = m_held.TakeInto(buffer, count);
        *read = fromHeld;
        if (fromHeld == count) return true;
        DWORD queued = 0;
        if (!QueuedCount(&queued)) return fromHeld > 0 || Fail();
        if (queued == 0) return true;
        DWORD n = 0;
        if (!ReadNow(buffer + fromHeld, std::min<DWORD>(queued, count - fromHeld), &n)) return fromHeld > 0 || Fail();
        if (n > 0) m_held.ReadFromTheLine();
        *read += n;
        return true;
    }

    int64_t NewestByteAgeUs() const override { return m_held.NewestByteAgeUs(); }

    uint32_t BytesWaiting() override
    {
        DWORD queued = 0;
        return static_cast<uint32_t>(m_held.Size()) + (QueuedCount(&queued) ? queued : 0);
    }

    bool GathersBytes() const override { return true; }

    void WaitForInput(uint32_t wanted, int timeoutMs) override
    {
        if (m_mask == 0 || m_lost.IsLost()) return;
        // A look at the line: what the driver takes until the time is up or
        // the line falls quiet, in one read, whose failure shows a line gone.
        const size_t asked = wanted == 0 ? m_held.Size() + m_held.Room() : wanted;
        if (m_held.Size() >= asked) return;
        const auto deadline =
            timeoutMs < 0 ? SteadyClock::time_point::max() : SteadyClock::now() + std::chrono::milliseconds(timeoutMs);
        const DWORD room = static_cast<DWORD>(std::min(asked - m_held.Size(), m_held.Room()));
        if (room == 0) return;
        m_chunk.resize(room);
        OVERLAPPED overlapped{};
        overlapped.hEvent = m_readDone;
        DWORD n = 0;
        bool cancelled = false;
        if (!::ReadFile(m_port, m_chunk.data(), room, &n, &overlapped)) {
            if (::GetLastError() != ERROR_IO_PENDING) {
                m_lineFailed = true;
                return;
            }
            if (!Finish(overlapped, deadline, &n, &cancelled)) return;
        }
        // A read the driver ended short of what was asked ended on the quiet
        // spell after its last byte; one cut off at the time-out saw bytes
        // come by now, no earlier.
        const auto cameAt = SteadyClock::now();
        m_held.Add(m_chunk.data(), n, n < room && !cancelled ? cameAt - QuietSpell() : cameAt);
    }

    // Waits for the driver to take every byte, up to the write time-outs.
    bool Write(const uint8_t* bytes, uint32_t count, uint32_t* written) override
    {
        *written = 0;
        OVERLAPPED overlapped{};
        overlapped.hEvent = m_writeDone;
        DWORD n = 0;
        if (!::WriteFile(m_port, bytes, count, &n, &overlapped)) {
            if (::GetLastError() != ERROR_IO_PENDING) return Fail();
            const uint64_t limitMs = m_timeouts.WriteLimitMs(count);
            const DWORD waitMs =
                limitMs == 0 ? INFINITE : static_cast<DWORD>(std::min<uint64_t>(limitMs, INFINITE - 1));
            if (::WaitForSingleObject(m_writeDone, waitMs) != WAIT_OBJECT_0) ::CancelIoEx(m_port, &overlapped);
            if (!::GetOverlappedResult(m_port, &overlapped, &n, TRUE) && ::GetLastError() != ERROR_OPERATION_ABORTED)
                return Fail();
        }
        *written = n;
        if (n < count) {
            m_lastError = kErrorTimeout;
            return false;
        }
        return true;
    }

    uint32_t LastError() const override { return m_lastError; }

private:
    bool Fail()
    {
        m_lastError = ::GetLastError();
        return false;
    }

    bool Lost()
    {
        m_lastError = kErrorDeviceGone;
        return m_lost.Lose();
    }

    SteadyClock::duration QuietSpell() const { return std::chrono::milliseconds(QuietMs()); }

    DWORD QuietMs() const
    {
        const double ms = std::chrono::duration<double, std::milli>(m_byteTime * kQuietByteTimes).count();
        return std::max<DWORD>(kShortestQuietMs, static_cast<DWORD>(ms + 0.999));
    }

    // Reads end a quiet spell after their first byte and have no total
    // limit: the wait's deadline is kept by cancelling. MAXDWORD with a
    // total of 0 makes the driver's reads take only what is queued, which
    // the caller's Read uses through ReadNow.
    bool ApplyTimeouts()
    {
        COMMTIMEOUTS timeouts{};
        timeouts.ReadIntervalTimeout = QuietMs();
        timeouts.WriteTotalTimeoutMultiplier = m_timeouts.WriteTotalTimeoutMultiplier;
        timeouts.WriteTotalTimeoutConstant = m_timeouts.WriteTotalTimeoutConstant;
        return ::SetCommTimeouts(m_port, &timeouts) || Fail();
    }

    // The read under way, until it ends, the deadline passes or the mask is
    // cleared; false when nothing came in time or the line failed.
    bool Finish(OVERLAPPED& overlapped, SteadyClock::time_point deadline, DWORD* n, bool* cancelled = nullptr)
    {
        const HANDLE ends[2] = {m_readDone, m_wake};
        DWORD waitMs = INFINITE;
        if (deadline != SteadyClock::time_point::max()) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - SteadyClock::now()).count();
            waitMs = static_cast<DWORD>(std::max<int64_t>(left, 0));
        }
        if (::WaitForMultipleObjects(2, ends, FALSE, waitMs) != WAIT_OBJECT_0) {
            ::CancelIoEx(m_port, &overlapped);
            if (cancelled) *cancelled = true;
        }
        if (::GetOverlappedResult(m_port, &overlapped, n, TRUE)) return true;
        // Cancelled: what it had read by then is still handed over.
        if (::GetLastError() == ERROR_OPERATION_ABORTED) return true;
        m_lineFailed = true;
        return false;
    }

    bool QueuedCount(DWORD* queued)
    {
        DWORD lineErrors = 0;
        COMSTAT queues{};
        if (!::ClearCommError(m_port, &lineErrors, &queues)) return false;
        *queued = queues.cbInQue;
        return true;
    }

    // At most `count` of the bytes already queued: never waits.
    bool ReadNow(uint8_t* buffer, DWORD count, DWORD* n)
    {
        OVERLAPPED overlapped{};
        overlapped.hEvent = m_readDone;
        if (::ReadFile(m_port, buffer, count, n, &overlapped)) return true;
        if (::GetLastError() != ERROR_IO_PENDING) return false;
        return Finish(overlapped, SteadyClock::now() + QuietSpell() * 4, n);
    }

    HANDLE m_port;
    HANDLE m_readDone;
    HANDLE m_writeDone;
    HANDLE m_wake;  // set when the mask is set to 0
    std::atomic<uint32_t> m_mask{0};
    HeldInput m_held;              // read by a wait, not yet handed over
    std::vector<uint8_t> m_chunk;  // what the wait's read fills, kept to spare an allocation a frame
    std::chrono::duration<double> m_byteTime{0};
    bool m_lineFailed = false;
    DCB m_lineAtOpen{};
    bool m_hasLineAtOpen = false;
    CommTimeouts m_timeouts;
    uint32_t m_lastError = 0;
    LostDevice m_lost;
};

HANDLE NewEvent(bool manualReset) { return ::CreateEventW(nullptr, manualReset, FALSE, nullptr); }

// The ports the system lists under HARDWARE\DEVICEMAP\SERIALCOMM: each
// driver's device ("\Device\Serial0") and its name ("COM1"), with what the
// device manager knows of it: its name there, and the ids that tell one
// adapter from another.
struct ListedPort {
    std::string name, driverDevice;
    std::string friendlyName;  // "USB Serial Port (COM3)"
    UsbIds usb;
};

// A property of the device as text; a list's first entry.
std::string DeviceText(HDEVINFO devices, SP_DEVINFO_DATA& device, DWORD property)
{
    char text[512] = {};
    if (!::SetupDiGetDeviceRegistryPropertyA(devices, &device, property, nullptr, reinterpret_cast<BYTE*>(text),
                                             sizeof text - 2, nullptr))
        return {};
    return text;
}

// The present devices of the ports class, by the port name each was given.
std::map<std::string, ListedPort> PortDevices()
{
    std::map<std::string, ListedPort> found;
    HDEVINFO devices = ::SetupDiGetClassDevsA(&GUID_DEVCLASS_PORTS, nullptr, nullptr, DIGCF_PRESENT);
    if (devices == INVALID_HANDLE_VALUE) return found;
    SP_DEVINFO_DATA device{};
    device.cbSize = sizeof device;
    for (DWORD index = 0; ::SetupDiEnumDeviceInfo(devices, index, &device); ++index) {
        HKEY key = ::SetupDiOpenDevRegKey(devices, &device, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_READ);
        if (key == INVALID_HANDLE_VALUE) continue;
        char name[64] = {};
        DWORD length = sizeof name - 1;
        DWORD type = 0;
        const bool named = ::RegQueryValueExA(key, "PortName", nullptr, &type, reinterpret_cast<BYTE*>(name),
                                              &length) == ERROR_SUCCESS &&
                           type == REG_SZ;
        ::RegCloseKey(key);
        if (!named) continue;
        char instance[512] = {};
        ::SetupDiGetDeviceInstanceIdA(devices, &device, instance, sizeof instance, nullptr);
        ListedPort& port = found[name];
        port.friendlyName = DeviceText(devices, device, SPDRP_FRIENDLYNAME);
        port.usb = UsbIdsOfWindowsDevice(DeviceText(devices, device, SPDRP_HARDWAREID), instance);
    }
    ::SetupDiDestroyDeviceInfoList(devices);
    return found;
}

std::vector<ListedPort> ListedPorts()
{
    std::vector<ListedPort> ports;
    HKEY key = nullptr;
    if (::RegOpenKeyExA(HKEY_LOCAL_MACHINE, "HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, KEY_READ, &key) != ERROR_SUCCESS)
        return ports;
    for (DWORD index = 0;; ++index) {
        char valueName[256];
        DWORD nameLength = sizeof valueName;
        BYTE data[256];
        DWORD dataLength = sizeof data - 1;
        DWORD type = 0;
        if (::RegEnumValueA(key, index, valueName, &nameLength, nullptr, &type, data, &dataLength) != ERROR_SUCCESS)
            break;
        if (type != REG_SZ) continue;
        data[dataLength] = 0;
        ListedPort& port = ports.emplace_back();
        port.name = reinterpret_cast<const char*>(data);
        port.driverDevice = std::string(valueName, nameLength);
    }
    ::RegCloseKey(key);
    const std::map<std::string, ListedPort> devices = PortDevices();
    for (ListedPort& port : ports) {
        const auto device = devices.find(port.name);
        if (device == devices.end()) continue;
        port.friendlyName = device->second.friendlyName;
        port.usb = device->second.usb;
    }
    std::sort(ports.begin(), ports.end(), [](const ListedPort& a, const ListedPort& b) {
        return a.name.size() != b.name.size() ? a.name.size() < b.name.size() : a.name < b.name;
    });
    return ports;
}

// "USB Serial Port (COM7)" is "USB Serial Port": the port's name is said apart.
std::string Description(const ListedPort& port)
{
    const std::string suffix = " (" + port.name + ")";
    const std::string& name = port.friendlyName;
    if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
        return name.substr(0, name.size() - suffix.size());
    return name;
}

// A port name the system has no device for, with the names it has.
std::string NoSuchPort()
{
    std::string present;
    for (const ListedPort& port : ListedPorts()) {
        const std::string description = Description(port);
        present += (present.empty() ? "" : ", ") + port.name + (description.empty() ? "" : " (" + description + ")");
    }
    return "no such port. The ports here: " + (present.empty() ? std::string("none") : present);
}

std::string Describe(const std::vector<ListedPort>& ports)
{
    if (ports.empty()) return "no serial devices found\n";
    std::string text;
    for (const ListedPort& port : ports) {
        text += port.name + "\n  driver: " + port.driverDevice + "\n";
        if (!port.friendlyName.empty()) text += "  name: " + port.friendlyName + "\n";
        if (port.usb.vendorId.empty()) continue;
        text += "  usb: " + port.usb.vendorId + ":" + port.usb.productId;
        if (!port.usb.serial.empty()) text += ", serial number " + port.usb.serial;
        text += "\n";
    }
    return text;
}

}  // namespace

std::unique_ptr<CommPort> OpenSerialDevice(const std::string& path, uint32_t* error, std::string* why)
{
    HANDLE port = ::CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                FILE_FLAG_OVERLAPPED, nullptr);
    if (port == INVALID_HANDLE_VALUE) {
        *error = ::GetLastError();
        *why = *error == ERROR_ACCESS_DENIED    ? "in use by another program"
               : *error == ERROR_FILE_NOT_FOUND ? NoSuchPort()
                                                : SystemMessage(*error);
        return nullptr;
    }
    // NUL, AUX, a file or a binding to one take no line settings: said as they are.
    if (DCB line{}; (line.DCBlength = sizeof line, !::GetCommState(port, &line))) {
        *error = kErrorNotASerialDevice;
        *why = "not a serial device (it takes no line settings)";
        ::CloseHandle(port);
        return nullptr;
    }
    HANDLE readDone = NewEvent(true), writeDone = NewEvent(true), wake = NewEvent(true);
    if (readDone == nullptr || writeDone == nullptr || wake == nullptr) {
        *error = ::GetLastError();
        *why = SystemMessage(*error);
        for (HANDLE handle : {readDone, writeDone, wake, port})
            if (handle != nullptr) ::CloseHandle(handle);
        return nullptr;
    }
    return std::make_unique<Win32CommPort>(port, readDone, writeDone, wake);
}

// A port is there when the system has its name defined (as Device Manager
// shows it), asked without opening it: an open would move its modem lines.
bool SerialDevicePresent(const std::string& path)
{
    const std::string device = "\\\\.\\";
    if (path.rfind(device, 0) != 0) return ::GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
    char target[1024];
    return ::QueryDosDeviceA(path.substr(device.size()).c_str(), target, sizeof target) != 0;
}

std::string DefaultSerialDevice(int n) { return "\\\\.\\COM" + std::to_string(n); }

// "COM12" (any case) is the port of that name; any other text is a path.
std::string SerialDeviceNamed(const std::string& text)
{
    const bool portName = text.size() > 3 && _strnicmp(text.c_str(), "COM", 3) == 0 &&
                          text.find_first_not_of("0123456789", 3) == std::string::npos;
    return portName ? "\\\\.\\COM" + text.substr(3) : text;
}

std::optional<std::string> TheSerialAdapter(std::string* why)
{
    const std::vector<ListedPort> ports = ListedPorts();
    if (ports.size() == 1) return "\\\\.\\" + ports.front().name;
    *why = ports.empty() ? "no serial port is present" : "more than one serial port is present:\n" + Describe(ports);
    return std::nullopt;
}

std::string SerialDevicesText() { return Describe(ListedPorts()); }

std::vector<NamedPort> SystemPorts()
{
    std::vector<NamedPort> named;
    for (const ListedPort& port : ListedPorts()) {
        if (port.name.size() <= 3 || _strnicmp(port.name.c_str(), "COM", 3) != 0 ||
            port.name.find_first_not_of("0123456789", 3) != std::string::npos)
            continue;
        named.push_back({std::atoi(port.name.c_str() + 3), Description(port)});
    }
    return named;
}
