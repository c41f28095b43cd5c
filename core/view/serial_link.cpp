// Opening, configuring and closing the port, writing to it, and the
// Connect and Disconnect commands: the view's side of the link.
#include <algorithm>
#include <chrono>
#include <cstring>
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

// Reopening a lost device: the first tries a second apart.
constexpr int kReopenTriesEverySecond = 5;
constexpr const char* kDeviceBackReport = "<CE-back>";

}  // namespace

std::string CLarkspinView::PortName() const
{
    // The number written out: the settings may pick a port past COM9.
    return "COM" + std::to_string(g_portIndex + 1);
}

bool CLarkspinView::PreparePort(CommPort& port)
{
    port.SetMask(kEventRxChar);
    port.Setup(kQueueSize, kQueueSize);
    port.Purge(kPurgeAll);
    port.SetTimeouts(kTimeouts);
    return ConfigurePort(port) != 0;
}

int CLarkspinView::OpenPort()
{
    uint32_t error = 0;  // why the open failed is not shown
    g_hPort = m_services.ports.Open(PortName(), &error);
    if (!g_hPort) return 0;
    g_deviceLost = 0;
    if (!PreparePort(*g_hPort)) {
        g_connected = 0;
        g_hPort.reset();
        return 0;
    }
    // A connection's codes are the ones its controller reports: the last
    // connection's readings and DTC history would hide codes that stay set
    // and show codes before the controller has spoken.
    ForgetTheReadings();
    m_pDtcMonitor->Reset(1);
    g_connected = 1;
    g_threadRunning = 1;
    // Before the first byte can arrive.
    const Recorder::Start start{RecordTime(), m_services.clock.EpochMs(), m_services.clock.UtcOffsetMinutes()};
    m_services.recorder.Connected(start, PortName(), SettingsText());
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
    return 1;
}

// Waits 1 s before each of the first tries, then a second longer each time,
// up to 5 s. The new port replaces the lost one under the lock that
// ClosePort takes to end the receive thread's waits.
ReceiveSink::Reopen CLarkspinView::ReopenLostPort()
{
    if (!m_reconnect) return Reopen::kOff;
    {
        std::unique_lock lock(m_reopenLock);
        const auto wait = std::chrono::seconds(std::clamp(m_reopenTries - kReopenTriesEverySecond + 1, 1, 5));
        if (m_reopenWake.wait_for(lock, wait, [] { return g_connected == 0; })) return Reopen::kNotYet;
    }
    ++m_reopenTries;
    uint32_t error = 0;
    std::unique_ptr<CommPort> port = m_services.ports.Open(PortName(), &error);
    if (!port || !PreparePort(*port)) return Reopen::kNotYet;
    {
        std::lock_guard lock(m_reopenLock);
        if (g_connected == 0) return Reopen::kNotYet;
        g_hPort = std::move(port);
    }
    g_hPort->Escape(ModemLine::kSetDtr);
    DeviceBack();
    return Reopen::kOpen;
}

// As after a connect, the framing hunts and the tool waits for the bus.
void CLarkspinView::DeviceBack()
{
    g_deviceLost = 0;
    m_reopenTries = 0;
    StartFramingAfresh();
    m_services.recorder.Event(RecordTime(), EventKind::kDeviceBack, "");
    ReportCommError(kDeviceBackReport, static_cast<int>(std::strlen(kDeviceBackReport)));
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
int CLarkspinView::ConfigurePort(CommPort& port)
{
    CommState dcb;
    dcb.DCBlength = 28;
    port.GetState(&dcb);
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
    return port.SetState(dcb) ? 1 : 0;
}

// Nothing goes on until the receive thread has left its loop: it is the
// only other user of the port.
void CLarkspinView::ClosePort()
{
    g_connected = 0;
    {
        std::lock_guard lock(m_reopenLock);
        g_hPort->SetMask(0);
        m_reopenWake.notify_all();
    }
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
        m_services.window.MessageBox(kConnectionFailed, "TTY application");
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
