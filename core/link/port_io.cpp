// Reading the open port, and the receive thread.
#include "link/port_io.h"

#include <algorithm>
#include <string>

#include "common/debug_output.h"
#include "common/text_format.h"
#include "common/thread_safety.h"
#include "link/link_globals.h"
#include "link/receive_sink.h"
#include "panes/main_frame_panes.h"

namespace {

constexpr uint32_t kReadLimit = 500;

void Report(const std::string& text) { ReportCommError(text.data(), static_cast<int>(text.size())); }

// The port says once that its device is gone; it then stays quiet.
bool ClearPortErrors(uint32_t* errors, CommStatus* status)
{
    if (g_hPort->ClearError(errors, status)) return true;
    Report(Format("<CE-lost-%u>", g_hPort->LastError()));
    return false;
}

}  // namespace

uint32_t ReadPort(uint8_t* buffer, uint32_t count, bool* deviceLost)
{
    uint32_t errors = 0;  // line errors of a good read are cleared, not reported
    CommStatus status;
    if (!ClearPortErrors(&errors, &status)) {
        if (deviceLost) *deviceLost = true;
        return 0;
    }
    const uint32_t n = std::min(count, status.inQueue);
    if (n == 0) return 0;
    uint32_t read = 0;
    if (g_hPort->Read(buffer, n, &read)) return read;
    if (ClearPortErrors(&errors, &status) && errors != 0) Report(Format("<CE-C-%u>", errors));
    return 0;
}

int ReceiveThreadProc(void* receiver)
{
    ActAsReceiveThread();
    ReceiveSink& sink = *static_cast<ReceiveSink*>(receiver);
    if (!g_hPort->SetMask(kEventRxChar)) {
        g_threadRunning = 0;
        return 0;
    }
    OutputDebugText("COMM background thread Connected\n");
    uint8_t buffer[kReadLimit + 1];
    // Once the device is gone there is nobody to restart the cycle with,
    // until the port is open again.
    bool deviceLost = false;
    while (g_connected != 0) {
        if (deviceLost) {
            const ReceiveSink::Reopen reopen = sink.ReopenLostPort();
            if (reopen == ReceiveSink::Reopen::kNotYet) continue;
            if (reopen == ReceiveSink::Reopen::kOpen) deviceLost = false;
        }
        // In the kernel until there is work: Disconnect ends the wait at once.
        if (!deviceLost) {
            const ReceiveWait wait = sink.NextWait();
            g_hPort->WaitForInput(wait.bytes, wait.timeoutMs);
        }
        const bool lostBefore = deviceLost;
        const uint32_t n = ReadPort(buffer, kReadLimit, &deviceLost);
        if (deviceLost && !lostBefore) {
            g_deviceLost = 1;
            sink.DeviceLost();
        }
        if (n > 0 && deviceLost) {
            deviceLost = false;
            sink.DeviceBack();
        }
        if (n > 0) {
            buffer[n] = 0;
            sink.OnReceiveBytes(buffer, static_cast<int>(n));
        }
        if (!deviceLost) sink.CheckReceiveDeadlines();
    }
    OutputDebugText("COMM background thread Disconnected\n");
    g_threadRunning = 0;
    return 1;
}
