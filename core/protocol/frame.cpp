// Frame sum, the builders and SendCommand: the members of CInterp that make
// and send request frames.
#include "protocol/frame.h"

#include "protocol/interp.h"
#include "protocol/interp_host.h"

namespace {

uint8_t LowByte(int32_t value) { return static_cast<uint8_t>(value & 0xFF); }

// Sums are taken over whole values; unsigned arithmetic keeps the low byte
// exact without signed overflow.
uint8_t ChecksumFor(uint32_t sumOfOtherBytes) { return LowByte(static_cast<int32_t>(0u - sumOfOtherBytes)); }

}  // namespace

int ValuesBeforeListEnd(std::span<const int32_t> list)
{
    for (size_t i = 0; i < list.size(); ++i) {
        if (list[i] == kListEnd) return static_cast<int>(i);
    }
    // Differs from 0, an empty list, so callers can refuse a list with no end marker.
    return -1;
}

bool CustomListMakesFrame(std::span<const int32_t> list)
{
    const int values = ValuesBeforeListEnd(list);
    // The id and length value fill two entries but are not counted in n; this also rejects -1, and
    // up to 31 values pass.
    return values >= 2 && values - 2 <= kMaxFrameValues;
}

int CInterp::FrameSum(const uint8_t* bytes, int count) const
{
    uint32_t sum = 0;
    for (int i = 0; i < count; ++i) sum += bytes[i];
    return static_cast<int>(sum % 256);
}

// Returns the frame's length, or 0 when the list has no end or its checksum would fall past
// m_frame. For {1, 0, -1}, n is 2: the bytes are F4 57 01 00, summing to 0x14C, so the checksum is
// B4.
int CInterp::BuildCommand(std::span<const int32_t> list)
{
    const int n = ValuesBeforeListEnd(list);
    if (n < 0 || n > kMaxFrameValues) return 0;
    uint32_t sum = kToolDeviceId;
    m_frame[0] = kToolDeviceId;
    for (int i = 0; i < n; ++i) {
        m_frame[2 + i] = LowByte(list[i]);
        sum += static_cast<uint32_t>(list[i]);
    }
    // The total length is n + 3 and the length byte adds 82 to it, hence 85.
    m_frame[1] = LowByte(n + 85);
    m_frame[n + 2] = ChecksumFor(sum + static_cast<uint32_t>(n + 85));
    return n + 3;
}

// The user's list is id, length value (recomputed here), mode, data. A list
// that makes no frame, or one too long for m_frame, builds nothing.
int CInterp::BuildCustomCommand(std::span<const int32_t> list)
{
    if (!CustomListMakesFrame(list)) return 0;
    const int n = ValuesBeforeListEnd(list) - 2;
    m_frame[0] = LowByte(list[0]);
    uint32_t sum = m_frame[0];
    for (int k = 2; k < n + 2; ++k) {
        m_frame[k] = LowByte(list[k]);
        // Adding the whole value is harmless: only the low byte of the sum survives, and it
        // matches that of the bytes stored.
        sum += static_cast<uint32_t>(list[k]);
    }
    m_frame[1] = LowByte(n + 85);
    m_frame[n + 2] = ChecksumFor(sum + static_cast<uint32_t>(n + 85));
    return n + 3;
}

// Callers hold m_requestLock, so SendCommand never sends half of an old address. The high byte
// goes first: 0x1060 becomes 0x10, 0x60.
void CInterp::BuildDumpRequest()
{
    m_dumpRequest[0] = kModeDump;
    m_dumpRequest[1] = (m_dumpAddr >> 8) & 0xFF;
    m_dumpRequest[2] = m_dumpAddr & 0xFF;
    m_dumpRequest[3] = kListEnd;
}

void CInterp::BuildMode3Request()
{
    // Works on a copy taken under m_dataLock, so one request never mixes two address sets.
    const MonitorArray addresses = MonitorAddresses();
    m_mode3Request[0] = kModeMonitor;
    for (int j = 0; j < kMonitorSlots; ++j) {
        m_mode3Request[1 + 2 * j] = (addresses[j] >> 8) & 0xFF;
        m_mode3Request[2 + 2 * j] = addresses[j] & 0xFF;
    }
    m_mode3Request[17] = kListEnd;
}

int CInterp::BuildRequest(int code)
{
    switch (code) {
        case kCodeMsg0: return BuildCommand(kRequestMsg0);
        case kCodeMsg1: return BuildCommand(kRequestMsg1);
        case kCodeMsg2: return BuildCommand(kRequestMsg2);
        case kCodeMsg4: return BuildCommand(kRequestMsg4);
        case kCodeMsg6: return BuildCommand(kRequestMsg6);
        case kCodeMode8: return BuildCommand(kRequestMode8);
        case kCodeClearDtcs: return BuildCommand(kRequestClearDtcs);
        // Needs no m_requestLock: OnMsg4Reply rebuilds this list before it returns kCodeMonitor.
        case kCodeMonitor: return BuildCommand(m_mode3Request);
        case kCodeDump: {
            MutexLock lock(m_requestLock);
            return BuildCommand(m_dumpRequest);
        }
        case kCodeCustom: {
            // Held through the build, so SetCustomRequest cannot change the list between its check
            // and the copying.
            MutexLock lock(m_requestLock);
            return BuildCustomCommand(m_customRequest);
        }
        default: return 0;
    }
}

// Returns the bytes sent, which SendAfterFrame passes on as the length of the echo to expect; 0
// means nothing was written, and the tool does not count as having spoken.
int CInterp::SendCommand(int code)
{
    if (!m_host.PortConnected()) return 0;
    const int n = BuildRequest(code);
    if (n == 0) return 0;
    m_host.WritePort(m_frame, static_cast<uint32_t>(n));
    m_host.LogTransmit(m_frame, n);
    return n;
}
