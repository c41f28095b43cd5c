// Cutting the received byte stream into frames for the interpreter, and the
// report lines of every frame received and sent.
#include <algorithm>
#include <limits>
#include <optional>

#include "common/text_format.h"
#include "link/link_globals.h"
#include "panes/list_disp.h"
#include "panes/main_frame_panes.h"
#include "platform/clock.h"
#include "protocol/frame.h"
#include "protocol/line_limit.h"
#include "view/frame_boundary.h"
#include "view/larkspin_view.h"
#include "view/recorder.h"

void CLarkspinView::OnReceiveBytes(const uint8_t* bytes, int count)
{
    // The clock is read after the read: its moment is never before the
    // bytes came. A port whose driver ended the read on a quiet spell says
    // how long ago the newest came. The recordings keep that moment, so a
    // replay's deadlines run from where the live ones did.
    m_lastReadUs = RecordTime() - (g_hPort ? g_hPort->NewestByteAgeUs() : 0);
    m_pInterp->BytesReadAtUs(m_lastReadUs);
    m_services.recorder.BytesRead(m_lastReadUs, bytes, static_cast<size_t>(count));
    m_lastByteUs = m_lastReadUs;
    m_lastChunkBytes = static_cast<uint32_t>(count);
    for (int i = 0; i < count; ++i) TakeByte(bytes[i]);
}

void CLarkspinView::TakeByte(uint8_t byte)
{
    AppendHexBytes(m_hexText, &byte, 1, true);
    m_rxBuf[m_rxCount] = byte;
    m_rxCount = std::min(m_rxCount + 1, kRxCountLimit);

    if (const std::optional<int> start = FrameToProcess(m_rxBuf, m_rxCount, m_locked == 1, m_expected)) {
        ProcessMessage(*start);
    }
}

// While hunting, enough bytes to see a frame start; before a frame's first
// byte, that byte alone: its arrival starts the gap clock. While a frame's
// bytes come, the gap clock looks at them every few milliseconds, each look
// the moment its bytes are known to have come by, without a wake-up for each
// byte; once the last look brought about as many as are left (an echo's
// answer behind it counted too), the wait is for them, so that the moment the
// frame is whole is its last byte's arrival.
ReceiveWait CLarkspinView::NextWait()
{
    ReceiveWait wait;
    std::optional<int64_t> deadlineUs = m_pInterp->CycleStallsAtUs();
    const int64_t nowUs = m_services.clock.MonotonicUs();
    if (FrameComing()) {
        const auto left = static_cast<uint32_t>(BytesAwaited(m_rxCount, true, m_expected) +
                                                m_pInterp->ReplyBytesAfterEcho());
        const bool gathered = g_hPort && g_hPort->GathersBytes();
        wait.bytes = gathered || left <= m_lastChunkBytes + 1 ? left : 0;
        deadlineUs = gathered ? FrameGapEndsAtUs() : std::min(FrameGapEndsAtUs(), nowUs + kLookEveryMs * 1000);
    } else {
        wait.bytes = m_locked == 1 ? 1 : static_cast<uint32_t>(BytesAwaited(m_rxCount, false, m_expected));
    }
    if (deadlineUs) {
        // Rounded up: a wait that ends before its deadline only wakes the thread again.
        const int64_t leftMs = (std::max<int64_t>(*deadlineUs - nowUs, 0) + 999) / 1000;
        wait.timeoutMs = static_cast<int>(std::min<int64_t>(leftMs, std::numeric_limits<int>::max()));
    }
    return wait;
}

// The pause before a request is a quiet line: bytes that come meanwhile (a
// controller still answering a request whose echo was lost, stray bytes)
// start it again from the look that found them, and, having come before
// the request, are kept in the recording but not framed as its echo. A line
// that never falls quiet still gets the request after a stalled cycle's time.
void CLarkspinView::PauseBeforeRequest(int64_t sinceUs)
{
    const int64_t pauseUs = int64_t{kPauseBeforeRequestMs} * 1000;
    const int64_t longestUs = sinceUs + CInterp::kCycleStalledAfterMs * 1000;
    for (int64_t quietSinceUs = sinceUs;;) {
        m_services.clock.SleepUntilUs(quietSinceUs + pauseUs);
        if (!g_hPort || g_connected == 0 || g_hPort->BytesWaiting() == 0) return;
        uint8_t stray[kRxBufferSize];
        uint32_t n = 0;
        if (!g_hPort->Read(stray, sizeof stray, &n) || n == 0) return;
        quietSinceUs = RecordTime();
        m_lastReadUs = quietSinceUs;
        m_services.recorder.BytesReadBeforeRequest(quietSinceUs, stray, n);
        if (quietSinceUs >= longestUs) return;
    }
}

// Bytes of a frame follow each other without a gap, so a frame whose bytes
// stopped coming lost some on the line; its first byte may take up to the
// stalled-cycle second, for a slow controller. The gap runs from the later
// of the last byte and the last request written. While a frame's bytes keep
// coming inside the gap it is taken whole, however long it takes: the
// stalled-cycle rule waits for its end.
void CLarkspinView::CheckReceiveDeadlines()
{
    // In microseconds, as the recordings stamp: a replay decides as the live run did.
    const int64_t nowUs = m_services.clock.MonotonicUs();
    if (!FrameComing()) {
        if (m_pInterp->CycleStalled(nowUs)) AcceptNextLength(m_pInterp->RestartStalledCycle(m_rxBuf, m_rxCount));
        return;
    }
    if (nowUs >= FrameGapEndsAtUs()) {
        AcceptNextLength(m_pInterp->ReceiveTimeout(m_rxBuf, m_rxCount));
    }
}

bool CLarkspinView::FrameComing() const { return m_locked == 1 && m_rxCount > 0; }

int64_t CLarkspinView::FrameGapEndsAtUs() const
{
    return std::max(m_lastByteUs, m_pInterp->LastRequestUs()) + int64_t{kFrameGapMs} * 1000;
}

void CLarkspinView::ProcessMessage(int offset)
{
    const bool display = m_displayComm == 1;
    if (display || CommLogOpen()) {
        const size_t hexStart = std::min(m_hexText.size(), static_cast<size_t>(3 * offset));
        const std::string line = m_services.clock.TimeOfDay() + ": " + m_hexText.substr(hexStart) +
                                 Format(" expected %dbytes, locked =%d", m_expected, m_locked);
        if (display) g_pMainFrame->m_pRcvdPane->AppendLine(line);
        std::string logLine = "RCV: " + line;
        WriteCommLog(logLine);
    }
    AcceptNextLength(m_pInterp->Interpret(m_rxBuf + offset, m_rxCount - offset));
}

// What the line carried before is no guide to a new connection: the framing
// hunts again, and the tool waits for the bus to speak first.
void CLarkspinView::StartFramingAfresh()
{
    ActAsReceiveThread();  // none runs yet
    m_expected = kExpectedAtStart;
    m_locked = 0;
    m_rxCount = 0;
    m_hexText.clear();
    m_lastByteUs = m_services.clock.MonotonicUs();
    m_busQuiet = false;
    m_heardTheBus = false;
    m_pInterp->ForgetTheBus();
}

// A result of 0 (link down) keeps the length awaited.
void CLarkspinView::AcceptNextLength(int result)
{
    if (result > 0) m_expected = result;
    m_locked = m_expected < kResultHunt ? 1 : 0;
    m_hexText.clear();
    m_rxCount = 0;
}

void CLarkspinView::LogTransmit(const uint8_t* bytes, int count)
{
    const bool display = m_displayComm == 1;
    if (!display && !CommLogOpen()) return;
    std::string line = m_services.clock.TimeOfDay() + ": ";
    AppendHexBytes(line, bytes, static_cast<size_t>(count), false);
    if (display) g_pMainFrame->m_pXmitPane->AppendLine(line);
    std::string logLine = "XMIT: " + line;
    WriteCommLog(logLine);
}
