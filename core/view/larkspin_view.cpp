#include "view/larkspin_view.h"

#include <string_view>

#include "link/link_globals.h"
#include "platform/clock.h"
#include "platform/view_window.h"
#include "panes/text_cell.h"
#include "view/command_parsers.h"
#include "view/recorder.h"
#include "view/session_settings.h"
#include "view/view_globals.h"

CLarkspinView::CLarkspinView(const ViewServices& services)
    : m_hCommLog("log comm error", services.clock), m_hRunLog("log run error", services.clock), m_services(services)
{
    g_portIndex = 0;
    g_parity = 0;
    g_dsrFlow = 0;
    g_byteSize = 8;
    g_baudRate = 8192;
    g_ctsFlow = 0;
    g_xonXoff = 0;
    g_stopBits = 0;
    g_connected = 0;
    g_hPort.reset();
    g_threadRunning = 0;
    g_pView = this;
    g_logDelaySec = 0;
    g_charWidth = 10;
    g_lineHeight = 18;
    m_lastRunLogTime = m_services.clock.CalendarSeconds();
    m_pInterp = std::make_unique<CInterp>(m_services.clock, *this);
    m_pDtcMonitor = std::make_unique<CDtcMonitor>(m_services.clock, m_hRunLog, [this](const std::string& line) {
        m_services.recorder.Event(RecordTime(), EventKind::kDtc, line);
    });
    m_lastDtcCheck = m_services.clock.CalendarSeconds();
    m_lastByteUs = m_services.clock.MonotonicUs();
}

// Whatever state it is in: a receive thread left running would end the
// process, and its logs would stay open.
CLarkspinView::~CLarkspinView()
{
    OnDestroy();
    // Cleared only while it still points here, so that a view constructed later keeps its own
    // registration.
    if (g_pView == this) g_pView = nullptr;
    m_pInterp.reset();
    m_pDtcMonitor.reset();
}

void CLarkspinView::RequestRedraw() { m_services.window.Invalidate(); }
bool CLarkspinView::DisplayComm() const { return m_displayComm == 1; }
void CLarkspinView::ResetDtcMonitor() { m_pDtcMonitor->Reset(0); }

void CLarkspinView::ForgetTheReadings()
{
    m_pInterp->ForgetTheReadings();
    RequestRedraw();
}
bool CLarkspinView::PortConnected() const { return g_connected != 0; }

// A stalled cycle starts a quiet spell of the bus (the ignition off, say),
// which the next good frame ends: the recording marks both, once.
void CLarkspinView::FrameFailed(EventKind kind, const std::string& text)
{
    // Two stalls in a row give two kCycleStalled events but one kBusQuiet, and the stall stands
    // before the quiet mark in the recording.
    m_services.recorder.Event(RecordTime(), kind, text);
    if (kind == EventKind::kCycleStalled && !m_busQuiet) {
        m_busQuiet = true;
        m_services.recorder.Event(RecordTime(), EventKind::kBusQuiet, "");
    }
}

void CLarkspinView::FrameAccepted(const std::string& what)
{
    m_heardTheBus = true;
    if (m_busQuiet) {
        m_busQuiet = false;
        // Recorded ahead of the frame that ended the spell and with the same stamp, so the bus is
        // back before its first good frame.
        m_services.recorder.Event(m_lastReadUs, EventKind::kBusBack, "");
    }
    m_services.recorder.FrameAccepted(m_lastReadUs, what);
}

// Stamped with the read that completed it, so that a replay, which hands out
// that read at its recorded time, stamps the cycle alike.
void CLarkspinView::CycleCompleted()
{
    m_services.recorder.CycleCompleted(m_lastReadUs, m_pInterp->Snapshot(), m_showFiltered == 1);
}

void CLarkspinView::DeviceLost() { m_services.recorder.Event(RecordTime(), EventKind::kDeviceLost, ""); }
int64_t CLarkspinView::RecordTime() const { return m_services.clock.MonotonicUs(); }

std::string CLarkspinView::SettingsText() const { return Settings().Text(); }

SessionSettings CLarkspinView::Settings() const
{
    SessionSettings s;
    s.portIndex = g_portIndex;
    s.baudRate = g_baudRate;
    s.byteSize = g_byteSize;
    s.parity = g_parity;
    s.stopBits = g_stopBits;
    s.dsrFlow = g_dsrFlow;
    s.ctsFlow = g_ctsFlow;
    s.xonXoff = g_xonXoff;
    s.logDelaySec = g_logDelaySec;
    s.displayComm = m_displayComm;
    s.filtered = m_showFiltered;
    s.reconnect = m_reconnect ? 1 : 0;
    s.monitor = MonitorAddressTexts();
    return s;
}

// The mirror of Settings(): a field added to one must be added to the other, or it is lost when
// settings are read and applied again. The port values are only stored here; no open port is
// touched.
void CLarkspinView::ApplySettings(const SessionSettings& settings)
{
    g_portIndex = settings.portIndex;
    g_baudRate = settings.baudRate;
    g_byteSize = settings.byteSize;
    g_parity = settings.parity;
    g_stopBits = settings.stopBits;
    g_dsrFlow = settings.dsrFlow;
    g_ctsFlow = settings.ctsFlow;
    g_xonXoff = settings.xonXoff;
    g_logDelaySec = settings.logDelaySec;
    m_displayComm = settings.displayComm;
    m_showFiltered = settings.filtered;
    // Only a bool is kept, so a reconnect of 5 applied here is read back as 1.
    m_reconnect = settings.reconnect != 0;
    ApplyMonitorAddressTexts(settings.monitor);
}

std::string CLarkspinView::MonitorAddressList() const { return MonitorList(MonitorAddressTexts()); }
