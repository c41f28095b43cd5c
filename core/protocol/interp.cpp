#include "protocol/interp.h"

#include <algorithm>
#include <cstring>

#include "common/text_format.h"
#include "panes/list_disp.h"
#include "panes/main_frame_panes.h"
#include "platform/clock.h"
#include "protocol/interp_host.h"
#include "protocol/line_limit.h"

namespace {

// Dispatch asks for the cycle-boundary choice; it is made only for a frame
// that passed its checks, so a failed frame never uses up a user request.
constexpr int32_t kCycleBoundary = -2;

// Frames shorter than the byte asked for read as 0 there: nothing is read
// past the bytes received.
uint8_t ByteAt(const uint8_t* bytes, int count, int index) { return index < count ? bytes[index] : 0; }

}  // namespace

CInterp::CInterp(Clock& clock, InterpHost& host)
    : m_lastRedraw(clock.CalendarSeconds()), m_blocks(StartBlocks()), m_clock(clock), m_host(host)
{
    m_dumpRequest[0] = kListEnd;
    m_mode3Request[0] = kListEnd;
    m_customRequest[0] = kListEnd;
}

int CInterp::Interpret(const uint8_t* bytes, int count)
{
    m_actingSinceUs = m_bytesReadUs.value_or(m_clock.MonotonicUs());
    m_echoAwaited = false;
    const int64_t now = m_clock.CalendarSeconds();
    const std::string timeOfDay = m_clock.TimeOfDay();
    if (count < 1) return kResultHunt;
    const bool mode8InFlight = Mode8RequestInFlight();

    m_text = timeOfDay + " Interp: at ";
    const size_t whatStarts = m_text.size();
    const bool checksPassed = CheckFrame(bytes, count);
    Step step = Dispatch(bytes, count, now, checksPassed);
    const bool error = !checksPassed || step.error;
    if (!error) m_host.FrameAccepted(m_text.substr(whatStarts));
    AppendHex(bytes, count);

    if (!error) m_goodFrameUs = m_clock.MonotonicUs();
    if (error) {
        step.nextCode = mode8InFlight ? kNoRequest : kCodeMode8;
        step.result = kResultHunt;
    } else if (step.nextCode == kCycleBoundary) {
        step.nextCode = ChooseAtCycleBoundary();
    }
    if (!checksPassed) m_host.FrameFailed(EventKind::kFailedCheck, m_text);  // before the log gives it its line end
    ShowAndLogText(error);
    if (error) CountDumpBlockFailure();
    if (step.nextCode == kNoRequest) return step.result;
    return SendAfterFrame(step.nextCode, error);
}

int CInterp::ReceiveTimeout(const uint8_t* held, int count)
{
    return GiveUpHeldBytes(EventKind::kReceiveTimeout, held, count, !Mode8RequestInFlight());
}

// A mode-8 request still in flight would hold the tool silent for good: the
// stalled-cycle rule waits for the tool to speak first.
void CInterp::ForgetTheBus()
{
    m_hasSpoken = false;
    m_lastCode = -1;
    m_echoAwaited = false;
    m_mode8EchoSeen = 0;
    m_mode10EchoSeen = 0;
}

bool CInterp::CycleStalled(int64_t nowUs) const
{
    const std::optional<int64_t> stallsAt = CycleStallsAtUs();
    return stallsAt && nowUs >= *stallsAt;
}

std::optional<int64_t> CInterp::CycleStallsAtUs() const
{
    if (!m_hasSpoken) return std::nullopt;
    return std::max(m_requestWrittenUs, m_goodFrameUs) + kCycleStalledAfterMs * 1000;
}

// Also when a mode-8 request is in flight: its echo has not come in a second.
int CInterp::RestartStalledCycle(const uint8_t* held, int count)
{
    return GiveUpHeldBytes(EventKind::kCycleStalled, held, count, true);
}

// The pause before mode 8 runs from the last byte that came: a frame given
// up after the gap has had its quiet line already.
int CInterp::GiveUpHeldBytes(EventKind why, const uint8_t* held, int count, bool sendMode8)
{
    m_actingSinceUs = m_bytesReadUs.value_or(m_clock.MonotonicUs());
    m_echoAwaited = false;
    m_text = m_clock.TimeOfDay() + " Interp: at " + EventKindName(why) + " ";
    AppendHex(held, count);
    m_host.FrameFailed(why, m_text);
    ShowAndLogText(true);
    CountDumpBlockFailure();
    if (!sendMode8) return kResultHunt;
    return SendAfterFrame(kCodeMode8, true);
}

int CInterp::ReplyBytesAfterEcho() const
{
    if (!m_echoAwaited) return 0;
    switch (m_lastCode) {
        case kCodeMsg0: return ExpectedReplyBytes[kReplyMsg0];
        case kCodeMsg1: return ExpectedReplyBytes[kReplyMsg1];
        case kCodeMsg2: return ExpectedReplyBytes[kReplyMsg2];
        case kCodeMsg4: return ExpectedReplyBytes[kReplyMsg4];
        case kCodeMsg6: return ExpectedReplyBytes[kReplyMsg6];
        case kCodeMode8: return ExpectedReplyBytes[kAnswerMode8];
        case kCodeClearDtcs: return ExpectedReplyBytes[kAnswerMode10];
        case kCodeDump: return ExpectedReplyBytes[kReplyMode2];
        case kCodeMonitor: return ExpectedReplyBytes[kReplyMode3];
        default: return 0;
    }
}

// Taken before a frame acts: a failed frame while a mode-8 request's echo
// is awaited must not put a second one on the bus. If the echo never comes,
// the stalled-cycle rule sends the next one.
bool CInterp::Mode8RequestInFlight() const { return m_lastCode == kCodeMode8 && m_mode8EchoSeen == 0; }

bool CInterp::CheckFrame(const uint8_t* bytes, int count)
{
    bool passed = true;
    if (count < 4) {
        m_text += "too short ";
        passed = false;
    }
    const int lengthByte = ByteAt(bytes, count, 1);
    if (lengthByte < kLenShortFrame || lengthByte != count + kLengthByteOffset) {
        m_text += "bad length ";
        passed = false;
    }
    const int sum = FrameSum(bytes, count);
    if (sum != 0) {
        // Kept on purpose: the text says "bad cksum" twice, and log readers match it.
        m_text += "bad cksum ";
        m_text += Format("bad cksum err=%d, lastbyte=0x%x ", sum, bytes[count - 1]);
        passed = false;
    }
    return passed;
}

CInterp::Step CInterp::Dispatch(const uint8_t* bytes, int count, int64_t now, bool store)
{
    const Step error{kNoRequest, kResultHunt, true};
    const uint8_t mode = ByteAt(bytes, count, 2);
    switch (ByteAt(bytes, count, 1)) {
        case kLenShortFrame: return OnShortFrame(mode);
        case kLenMode1Echo: return OnMode1Echo(ByteAt(bytes, count, 3));
        case kLenMode2Echo:
            if (mode != kModeDump) return error;
            m_text += "read echo mode2";
            return {kNoRequest, ExpectedReplyBytes[kReplyMode2]};
        case kLenMode3Echo:
            if (mode != kModeMonitor) return error;
            m_text += "read echo mode3";
            return {kNoRequest, ExpectedReplyBytes[kReplyMode3]};
        case kLenMode3Reply:
            // "rvcd" here and for messages 0 and 4 and mode 2, "rcvd" for the
            // others: kept on purpose, as the logs have always spelt them.
            m_text += "rvcd result for mode 3";
            if (store) StoreMonitorValues(bytes);
            return {kCodeMsg6};
        case kLenMsg6Reply: return OnMsg6Reply(bytes, now, store);
        case kLenMsg4Reply: return OnMsg4Reply(bytes, store);
        case kLenMsg1Reply:
            m_text += "rcvd result1";
            if (store) StoreBlock(&DataBlocks::Msg1Data, bytes);
            return {kCodeMsg2};
        case kLenMsg2Reply:
            m_text += "rcvd result2";
            if (store) StoreBlock(&DataBlocks::Msg2Data, bytes);
            return {kCodeMsg4};
        case kLenMsg0Reply:
            m_text += "rvcd result0";
            if (store) StoreBlock(&DataBlocks::Msg0Data, bytes);
            return {kCodeMsg1};
        case kLenMode2Reply: return OnMode2Reply(store);
        default: return error;
    }
}

CInterp::Step CInterp::OnShortFrame(uint8_t mode)
{
    if (mode == kModeDisableComm) {
        if (m_mode8EchoSeen == 0) {
            m_text += "read echo disablecomm";
            m_mode8EchoSeen = 1;
            return {kNoRequest, ExpectedReplyBytes[kAnswerMode8]};
        }
        m_text += "read real disablecomm";
        return {m_lastCode == kCodeMode8 ? kCycleBoundary : kNoRequest, kResultHunt};
    }
    if (mode == kModeClearDtcs) {
        if (m_mode10EchoSeen == 0) {
            m_text += "read echo clear DTCs";
            m_mode10EchoSeen = 1;
            return {kNoRequest, ExpectedReplyBytes[kAnswerMode10]};
        }
        m_text += "read real clear DTCs";
        m_clearDtcPending = 0;
        m_host.ResetDtcMonitor();
        return {kCodeMode8};
    }
    return {kNoRequest, kResultHunt, true};
}

CInterp::Step CInterp::OnMode1Echo(uint8_t message)
{
    static constexpr struct {
        uint8_t message;
        ReplyKind reply;
    } kEchoes[] = {{0, kReplyMsg0}, {1, kReplyMsg1}, {2, kReplyMsg2}, {4, kReplyMsg4}, {6, kReplyMsg6}};
    for (const auto& echo : kEchoes) {
        if (echo.message == message) {
            m_text += Format("read echo cmnd010%d", message);
            return {kNoRequest, ExpectedReplyBytes[echo.reply]};
        }
    }
    return {kNoRequest, kResultHunt, true};
}

CInterp::Step CInterp::OnMsg6Reply(const uint8_t* bytes, int64_t now, bool store)
{
    m_text += "rcvd result6";
    if (now != m_lastRedraw) {
        m_host.RequestRedraw();
        m_lastRedraw = now;
    }
    m_host.LogRunLine();
    if (store) StoreBlock(&DataBlocks::Msg6Data, bytes);
    if (store) m_host.CycleCompleted();
    return {kCodeMode8};
}

CInterp::Step CInterp::OnMsg4Reply(const uint8_t* bytes, bool store)
{
    m_text += "rvcd result4";
    BuildMode3Request();
    if (store) StoreBlock(&DataBlocks::Msg4Data, bytes);
    return {kCodeMonitor};
}

// Only a block that came whole moves the dump on; a failed one is asked
// again after the mode-8 exchange.
CInterp::Step CInterp::OnMode2Reply(bool passed)
{
    m_text += "rvcd mode2 data";
    if (m_dumpPending == 1 && passed) {
        if (NextDumpBlock() == 1) return {kCodeDump};
        m_dumpPending = 0;
    }
    return {kCodeMode8};
}

// The block is never skipped in silence: given up, it is said on the Comm
// err pane and marked among the dump's lines, and the dump goes on after it.
void CInterp::CountDumpBlockFailure()
{
    if (m_dumpPending != 1 || m_lastCode != kCodeDump) return;
    MutexLock lock(m_requestLock);
    if (++m_dumpBlockFailures <= kDumpBlockRetries) return;
    const int32_t address = m_dumpAddr;
    lock.Unlock();
    m_text =
        m_clock.TimeOfDay() + Format(" Interp: dump block 0x%x unread after %d tries", address, kDumpBlockRetries + 1);
    ShowAndLogText(true);
    const std::string report = Format("<dump block 0x%04x unread>", address);
    ReportCommError(report.data(), static_cast<int>(report.size()));
    if (NextDumpBlock() == 0) m_dumpPending = 0;
}

int32_t CInterp::ChooseAtCycleBoundary()
{
    if (m_clearDtcPending == 1) return kCodeClearDtcs;
    if (m_dumpPending == 1) return kCodeDump;
    if (m_customPending.exchange(0) == 1) {
        MutexLock lock(m_requestLock);
        if (CustomListMakesFrame(m_customRequest)) return kCodeCustom;
        const int values = ValuesBeforeListEnd(m_customRequest);
        lock.Unlock();
        const std::string report = Format("<custom cmd error-%d>", values);
        ReportCommError(report.data(), static_cast<int>(report.size()));
    }
    return kCodeMsg0;
}

int CInterp::SendAfterFrame(int32_t code, bool error)
{
    m_host.PauseBeforeRequest(m_actingSinceUs);
    int result = SendCommand(code);
    if (result > 0) {
        m_hasSpoken = true;
        m_requestWrittenUs = m_clock.MonotonicUs();
    }
    m_echoAwaited = result > 0;
    m_lastCode = code;
    if (code == kCodeMode8) m_mode8EchoSeen = 0;
    if (code == kCodeClearDtcs) m_mode10EchoSeen = 0;
    if (error) result = kResultHunt;

    const bool display = m_host.DisplayComm();
    if (m_host.CommLogOpen() || display) {
        m_text = "Interp:SendCmnd: " + Format(" %d ", code) + "  expectbytes= " + Format(" %d ", result);
        if (code == kCodeDump) m_text += Format(" addr=0x%x ", DumpAddress());
        if (display) g_pMainFrame->m_pRcvdPane->AppendLine(m_text);
        m_host.WriteCommLog(m_text);
    }
    return result;
}

void CInterp::ShowAndLogText(bool always)
{
    if (always || m_host.DisplayComm()) g_pMainFrame->m_pRcvdPane->AppendLine(m_text);
    m_host.WriteCommLog(m_text);
}

void CInterp::AppendHex(const uint8_t* bytes, int count)
{
    m_text += "  ";
    AppendHexBytes(m_text, bytes, static_cast<size_t>(count), false);
}

// Only frames that passed every check reach here, so the frame holds the
// whole block behind its first three bytes.
template <size_t N>
void CInterp::StoreBlock(std::array<uint8_t, N> DataBlocks::*block, const uint8_t* frame)
{
    MutexLock lock(m_dataLock);
    std::memcpy((m_blocks.*block).data(), frame + 3, N);
}

void CInterp::ForgetTheReadings()
{
    MutexLock lock(m_dataLock);
    m_blocks = StartBlocks();
    m_monitorValue = kMonitorValuesAtStart;
}

void CInterp::StoreMonitorValues(const uint8_t* frame)
{
    MutexLock lock(m_dataLock);
    for (int i = 0; i < kMonitorSlots; ++i) m_monitorValue[i] = frame[3 + i];
}

int CInterp::NextDumpBlock()
{
    MutexLock lock(m_requestLock);
    m_dumpBlockFailures = 0;
    m_dumpAddr += 64;
    // 0x1000 to 0x105F is never read; after 0x1060 the dump steps back to 0x1080.
    if (m_dumpAddr == 0x1000) {
        m_dumpAddr = 0x1060;
    } else if (m_dumpAddr == 0x10A0) {
        m_dumpAddr = 0x1080;
    }
    if (m_dumpAddr > 0xFFFF) return 0;
    BuildDumpRequest();
    return 1;
}

void CInterp::RequestClearDtcs() { m_clearDtcPending = 1; }

void CInterp::StartDump()
{
    {
        MutexLock lock(m_requestLock);
        m_dumpAddr = 0;
        m_dumpBlockFailures = 0;
        BuildDumpRequest();
    }
    m_dumpPending = 1;
}

void CInterp::RequestCustom() { m_customPending = 1; }

void CInterp::SetCustomRequest(std::span<const int32_t> values)
{
    MutexLock lock(m_requestLock);
    const size_t n = std::min(values.size(), m_customRequest.size() - 1);
    std::copy_n(values.begin(), n, m_customRequest.begin());
    m_customRequest[n] = kListEnd;
}

void CInterp::SetMonitorAddresses(const MonitorArray& addresses)
{
    MutexLock lock(m_dataLock);
    m_monitorAddr = addresses;
}

MonitorArray CInterp::MonitorAddresses() const
{
    MutexLock lock(m_dataLock);
    return m_monitorAddr;
}

int32_t CInterp::DumpAddress() const
{
    MutexLock lock(m_requestLock);
    return m_dumpAddr;
}

LiveData CInterp::Snapshot() const
{
    MutexLock lock(m_dataLock);
    return {m_blocks, m_monitorAddr, m_monitorValue};
}
