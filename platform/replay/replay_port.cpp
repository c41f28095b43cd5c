#include "platform/replay/replay_port.h"

#include <algorithm>
#include <cstring>
#include <thread>

namespace {
// The longest the port waits in one poll, so that a disconnect ends a slow replay at once.
constexpr auto kLongestWait = std::chrono::milliseconds(20);
}  // namespace

// The recording is held along with the cursor, which may refer into its entries as HeldCursor
// does.
ReplayPort::ReplayPort(std::shared_ptr<const Recording> recording, ReplayClock& clock,
                       std::shared_ptr<const ReplayPace> pace, ApplyRequest apply,
                       std::shared_ptr<ReplayProgress> progress)
    : m_recording(std::move(recording)),
      m_cursor(m_recording->entries->Open()),
      m_clock(clock),
      m_pace(std::move(pace)),
      m_apply(std::move(apply)),
      m_progress(std::move(progress))
{
}

bool ReplayPort::GetState(CommState* state)
{
    *state = CommState{};
    state->BaudRate = 8192;
    return true;
}

bool ReplayPort::Due(int64_t tUs)
{
    const double speed = m_pace->speed;
    const int64_t hold = m_pace->holdAtUs;
    // A negative hold means none; an entry exactly at the hold still plays.
    m_progress->held = hold >= 0 && tUs > hold;
    if (m_pace->paused || m_progress->held) {
        // Dropping the anchor makes play resume from the entry at hand, without rushing to catch
        // up the time spent paused.
        m_started = false;
        std::this_thread::sleep_for(kLongestWait);
        return false;
    }
    if (speed <= 0) {
        m_started = false;
        return true;
    }
    const auto now = std::chrono::steady_clock::now();
    if (!m_started || speed != m_anchoredSpeed) {
        // Sets the start back so that this entry is due now: at speed 2, an entry at 4 s puts the
        // start 2 s ago, and one at 10 s falls due 3 s later.
        m_realStart = now - std::chrono::microseconds(static_cast<int64_t>(tUs / speed));
        m_anchoredSpeed = speed;
        m_started = true;
    }
    const auto due = m_realStart + std::chrono::microseconds(static_cast<int64_t>(tUs / speed));
    if (due <= now) return true;
    std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(due - now, kLongestWait));
    return std::chrono::steady_clock::now() >= due;
}

bool ReplayPort::ClearError(uint32_t* errors, CommStatus* status)
{
    *errors = 0;
    status->inQueue = 0;
    if (m_reading) {
        status->inQueue = static_cast<uint32_t>(m_read.bytes.size() - m_readOffset);
        return true;
    }
    while (Ahead()) {
        if (!Due(m_next.tUs)) return true;
        m_clock.MoveTo(m_next.tUs);
        m_hasNext = false;
        const ReplayEntry& entry = m_next;
        switch (entry.kind) {
            case ReplayEntry::Kind::kRequest: m_apply(entry.request, entry.value); continue;
            case ReplayEntry::Kind::kRead:
                if (entry.bytes.empty()) return true;  // a chunk of nothing (a damaged archive): a poll
                status->inQueue = HandOutNext();
                return true;
            case ReplayEntry::Kind::kWrite: m_writePassed = true; return true;  // a poll at that moment
            case ReplayEntry::Kind::kDeadline: return true;
            case ReplayEntry::Kind::kDeviceLost: m_lastError = kErrorDeviceGone; return false;  // as the live port said
        }
    }
    m_progress->finished = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return true;
}

uint32_t ReplayPort::BytesWaiting()
{
    // The rest of a read handed out is the link's own, framed after; reads
    // behind this request's recorded write (passed already as a poll) came
    // after it.
    if (!m_recording->holdsWrites || m_reading || m_writePassed) return 0;
    // What the live run recorded between the frame and its request's write
    // (the frame's failed check, a request the user made) is passed as it
    // was then: the bytes read in the pause may come behind it.
    while (Ahead()) {
        switch (m_next.kind) {
            case ReplayEntry::Kind::kRead:
                if (m_next.bytes.empty()) break;
                m_clock.MoveTo(m_next.tUs);
                m_hasNext = false;
                return HandOutNext();
            case ReplayEntry::Kind::kRequest: m_clock.MoveTo(m_next.tUs); m_apply(m_next.request, m_next.value); break;
            case ReplayEntry::Kind::kDeadline: m_clock.MoveTo(m_next.tUs); break;
            case ReplayEntry::Kind::kWrite:
            case ReplayEntry::Kind::kDeviceLost: return 0;
        }
        m_hasNext = false;
    }
    return 0;
}

uint32_t ReplayPort::HandOutNext()
{
    m_read = std::move(m_next);
    m_reading = true;
    m_readOffset = 0;
    return static_cast<uint32_t>(m_read.bytes.size());
}

bool ReplayPort::Ahead()
{
    if (!m_hasNext) m_hasNext = m_cursor->Next(&m_next);
    return m_hasNext;
}

bool ReplayPort::Read(uint8_t* buffer, uint32_t count, uint32_t* read)
{
    *read = 0;
    if (!m_reading) return true;
    const size_t n = std::min<size_t>(count, m_read.bytes.size() - m_readOffset);
    std::memcpy(buffer, m_read.bytes.data() + m_readOffset, n);
    m_readOffset += n;
    *read = static_cast<uint32_t>(n);
    // A 10-byte chunk read 6 at a time gives 6, then 4; only then can ClearError go on to the next
    // entry.
    if (m_readOffset == m_read.bytes.size()) m_reading = false;
    return true;
}

// The link's write takes its place in the recording: the write recorded
// for it, passed already as a poll or next now.
bool ReplayPort::Write(const uint8_t*, uint32_t count, uint32_t* written)
{
    *written = count;
    if (m_writePassed) {
        m_writePassed = false;
    } else if (!m_reading && Ahead() && m_next.kind == ReplayEntry::Kind::kWrite) {
        m_clock.MoveTo(std::max(m_clock.NowUs(), m_next.tUs));
        m_hasNext = false;
    }
    return true;
}
