// Opening, configuring and closing the port, writing to it, and the
// Connect and Disconnect commands: the view's side of the link.
#include <algorithm>
#include <system_error>

#include "common/text_format.h"

#include "link/link_globals.h"
#include "link/port_io.h"
#include "panes/list_disp.h"
#include "panes/main_frame_panes.h"
#include "platform/clock.h"
#include "platform/comm_port.h"
#include "platform/view_window.h"
#include "view/larkspin_view.h"
#include "view/recorder.h"

namespace {

constexpr uint32_t kQueueSize = 4096;
constexpr uint32_t kWriteChunk = 10;
constexpr uint32_t kMaxWait = 0xFFFFFFFF;

// A read returns at once with what is queued and waits at most 1 ms for a
// first byte. A write may take twice its time on the line (1.22 ms a byte)
// plus a quarter of a second: a line that takes no bytes fails the write
// instead of holding the receive thread for good.
constexpr CommTimeouts kTimeouts = {kMaxWait, kMaxWait, 1, 2, 250};

}  // namespace

int CLarkspinView::OpenPort()
{
    const std::string name = std::string("COM") + static_cast<char>('1' + (g_portIndex & 0xFF));
    uint32_t error = 0;  // why the open failed is not shown
    g_hPort = m_services.ports.Open(name, &error);
    if (!g_hPort) return 0;
    g_deviceLost = 0;
    g_hPort->SetMask(kEventRxChar);
    g_hPort->Setup(kQueueSize, kQueueSize);
    g_hPort->Purge(kPurgeAll);
    g_hPort->SetTimeouts(kTimeouts);

    const int configured = ConfigurePort();
    if (configured == 0) {
        g_connected = 0;
        g_hPort.reset();
        return 0;
    }
    g_connected = 1;
    g_threadRunning = 1;
    // Before the first byte can arrive.
    const Recorder::Start start{RecordTime(), m_services.clock.EpochMs(), m_services.clock.UtcOffsetMinutes()};
    m_services.recorder.Connected(start, name, SettingsText());
    try {
        m_receiveThread = std::thread(ReceiveThreadProc, static_cast<ReceiveSink*>(this));
    } catch (const std::system_error&) {
        m_services.recorder.Disconnected(RecordTime());
        g_connected = 0;
        g_threadRunning = 0;
        g_hPort.reset();
        return 0;
    }
    g_hPort->Escape(ModemLine::kSetDtr);
    RequestRedraw();
    return configured;
}

// A failed chunk is reported and the rest still go out: the caller carries
// on as if the frame had been sent.
int CLarkspinView::WritePort(const uint8_t* bytes, uint32_t count)
{
    m_services.recorder.BytesWritten(RecordTime(), bytes, count);
    for (uint32_t offset = 0; offset < count; offset += kWriteChunk) {
        uint32_t written = 0;
        const uint32_t chunk = std::min(kWriteChunk, count - offset);
        if (!g_hPort->Write(bytes + offset, chunk, &written)) {
            const std::string report = Format("<CE-write-%u>", g_hPort->LastError());
            ReportCommError(report.data(), static_cast<int>(report.size()));
        }
    }
    return 1;
}

// Changes only the fields the link owns; the rest stay as the port had them.
int CLarkspinView::ConfigurePort()
{
    CommState dcb;
    dcb.DCBlength = 28;
    g_hPort->GetState(&dcb);
    dcb.BaudRate = static_cast<uint32_t>(g_baudRate);
    dcb.ByteSize = static_cast<uint8_t>(g_byteSize);
    dcb.Parity = static_cast<uint8_t>(g_parity);
    dcb.StopBits = static_cast<uint8_t>(g_stopBits);
    dcb.fBinary = 1;
    dcb.fParity = 1;
    dcb.fOutxCtsFlow = g_ctsFlow != 0 ? 1 : 0;
    dcb.fOutxDsrFlow = g_dsrFlow != 0 ? 1 : 0;
    dcb.fDtrControl = g_dsrFlow != 0 ? kDtrControlHandshake : kDtrControlEnable;
    dcb.fRtsControl = g_ctsFlow != 0 ? kRtsControlHandshake : kRtsControlEnable;
    dcb.fOutX = g_xonXoff != 0 ? 1 : 0;
    dcb.fInX = dcb.fOutX;
    dcb.XonChar = 0x11;
    dcb.XoffChar = 0x13;
    dcb.XonLim = 100;
    dcb.XoffLim = 100;
    return g_hPort->SetState(dcb) ? 1 : 0;
}

// Nothing goes on until the receive thread has left its loop: it is the
// only other user of the port.
void CLarkspinView::ClosePort()
{
    g_connected = 0;
    g_hPort->SetMask(0);
    if (m_receiveThread.joinable()) m_receiveThread.join();
    m_services.recorder.Disconnected(RecordTime());
    g_hPort->Escape(ModemLine::kClearDtr);
    g_hPort->Purge(kPurgeAll);
    g_hPort.reset();
    RequestRedraw();
}

void CLarkspinView::OnConnect()
{
    if (g_connected != 0) return;
    StartFramingAfresh();
    if (OpenPort() == 0) {
        m_services.window.MessageBox("Connection failed!", "TTY application");
        return;
    }
    g_pMainFrame->m_pXmitPane->ClearLines();
    g_pMainFrame->m_pRcvdPane->ClearLines();
    g_pMainFrame->m_pCommErrPane->ClearLines();
    g_pMainFrame->m_pDtcPane->ClearLines();
    WriteRunLogHeader();
}

void CLarkspinView::OnDisconnect()
{
    if (g_connected != 0) ClosePort();
}

void CLarkspinView::OnDestroy()
{
    if (g_connected != 0) ClosePort();
    m_hCommLog.Replace(nullptr);
    m_hRunLog.Replace(nullptr);
}
