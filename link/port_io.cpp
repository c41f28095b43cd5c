// Reading and writing the open port, the receive thread, and the one path
// for error reports.
#include "link/port_io.h"

#include "common/thread_safety.h"

#include <algorithm>
#include <string>

#include "common/debug_output.h"
#include "common/text_format.h"
#include "link/link_globals.h"
#include "panes/list_disp.h"
#include "panes/main_frame_panes.h"
#include "view/larkspin_view.h"
#include "view/view_globals.h"

namespace {

constexpr uint32_t kWriteChunk = 10;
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

// A failed chunk is reported and the rest still go out: the caller carries
// on as if the frame had been sent.
int CLarkspinView::WritePort(const uint8_t* bytes, uint32_t count)
{
    for (uint32_t offset = 0; offset < count; offset += kWriteChunk) {
        uint32_t written = 0;
        const uint32_t chunk = std::min(kWriteChunk, count - offset);
        if (!g_hPort->Write(bytes + offset, chunk, &written)) Report(Format("<CE-write-%u>", g_hPort->LastError()));
    }
    return 1;
}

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

int ReceiveThreadProc(void*)
{
    ActAsReceiveThread();
    if (!g_hPort->SetMask(kEventRxChar)) {
        g_threadRunning = 0;
        return 0;
    }
    OutputDebugText("COMM background thread Connected\n");
    uint8_t buffer[kReadLimit + 1];
    // Once the device is gone there is nobody to restart the cycle with.
    bool deviceLost = false;
    while (g_connected != 0) {
        const uint32_t n = ReadPort(buffer, kReadLimit, &deviceLost);
        if (deviceLost) g_deviceLost = 1;
        if (n > 0) {
            buffer[n] = 0;
            g_pView->OnReceiveBytes(buffer, static_cast<int>(n));
        }
        if (!deviceLost) g_pView->CheckReceiveDeadlines();
    }
    OutputDebugText("COMM background thread Disconnected\n");
    g_threadRunning = 0;
    return 1;
}

int ReportCommError(const char* text, int count)
{
    g_pMainFrame->m_pCommErrPane->AppendLine(std::string(text, static_cast<size_t>(std::max(count, 0))));
    return 1;
}
