/*
 * Keeps running figures of a session's link and turns them into text. The recorder calls add to
 * m_totals and to two queues of time stamps, one for cycles and one for failures, and Figures()
 * combines both with the current time into a snapshot. The formatting functions work on that
 * snapshot alone and need no lock. m_lock guards the shared state, and stamps must arrive in
 * ascending order, because the queues are pruned from the front and searched by bisection.
 */
#include "view/link_statistics.h"

#include <algorithm>

#include "common/text_format.h"
#include "protocol/line_limit.h"

namespace {

// A double, so that dividing whole microseconds by it keeps the fraction: 2500000 becomes 2.5.
constexpr double kSecondUs = 1e6;

// How many of the sorted stamps fall after since.
int64_t CountAfter(const std::deque<int64_t>& stamps, int64_t since)
{
    // A stamp equal to since is left out: of 10, 20, 20, 30 with since 20 only one counts. Prune()
    // drops stamps by the same rule, so pruning never changes a count taken at the same time.
    return stamps.end() - std::upper_bound(stamps.begin(), stamps.end(), since);
}

// "rvcd result0 120, rcvd result1 119", or "none".
std::string Counts(const std::map<std::string, int64_t>& counts)
{
    std::string text;
    for (const auto& [name, count] : counts) {
        if (!text.empty()) text += ", ";
        text += name + " " + std::to_string(count);
    }
    return text.empty() ? "none" : text;
}

}  // namespace

void LinkStatistics::Connected(const Start& start, const std::string&, const std::string&)
{
    MutexLock lock(m_lock);
    // Only the first connection sets the start, so the connected time runs on through later
    // disconnects and reconnects.
    if (m_connects == 0) m_firstConnectUs = start.atUs;
    ++m_connects;
}

void LinkStatistics::BytesRead(int64_t, const uint8_t*, size_t count)
{
    MutexLock lock(m_lock);
    m_totals.bytesIn += count;
}

void LinkStatistics::BytesWritten(int64_t, const uint8_t*, size_t count)
{
    MutexLock lock(m_lock);
    m_totals.bytesOut += count;
}

void LinkStatistics::Event(int64_t atUs, EventKind kind, const std::string& detail)
{
    MutexLock lock(m_lock);
    switch (kind) {
        // A returning device is no failure: it leaves before the failure flag and stamp below, and
        // counts only towards the reconnects.
        case EventKind::kDeviceBack: ++m_devicesBack; return;
        case EventKind::kFailedCheck:
            // The reasons are searched for in the text, and one detail may hold several. "bad
            // length" and "bad cksum" together raise both counts, yet the frame adds a single
            // failure stamp. A detail with none of them still counts as a failure.
            for (const char* reason : {"too short", "bad length", "bad cksum"}) {
                if (detail.find(reason) != std::string::npos) ++m_totals.failedChecksByReason[reason];
            }
            break;
        case EventKind::kReceiveTimeout: ++m_totals.receiveTimeouts; break;
        case EventKind::kCycleStalled: ++m_totals.stalledCycles; break;
        case EventKind::kDeviceLost: ++m_totals.devicesLost; break;
        // Other kinds, such as markers, must not reach the failure flag below, or the next good
        // frame would count as a recovery.
        default: return;
    }
    m_failedSinceGood = true;
    m_failureTimes.push_back(atUs);
    Prune(atUs);
}

void LinkStatistics::FrameAccepted(int64_t atUs, const std::string& what)
{
    MutexLock lock(m_lock);
    ++m_totals.framesByKind[what];
    // However many failures came in between, the next good frame makes one recovery. The outage
    // runs from the last good frame, not from the first failure: good at 10.0 s, failed at 11.0 s
    // and good at 13.5 s gives 3.5 s. Failures before the first good frame make no recovery, as
    // there is nothing to measure from.
    if (m_failedSinceGood && m_lastGoodUs >= 0) {
        ++m_totals.recoveries;
        m_totals.longestOutageSeconds = std::max(m_totals.longestOutageSeconds, (atUs - m_lastGoodUs) / kSecondUs);
    }
    m_failedSinceGood = false;
    m_lastGoodUs = atUs;
}

void LinkStatistics::CycleCompleted(int64_t atUs, const LiveData&, bool)
{
    MutexLock lock(m_lock);
    ++m_totals.cycles;
    m_cycleTimes.push_back(atUs);
    // Pruning at each addition keeps the queue to one window's worth of stamps, however long the
    // session lasts.
    Prune(atUs);
}

// Takes no lock itself; the caller must already hold m_lock.
void LinkStatistics::Prune(int64_t nowUs)
{
    while (!m_cycleTimes.empty() && m_cycleTimes.front() <= nowUs - kRateWindowUs) m_cycleTimes.pop_front();
    while (!m_failureTimes.empty() && m_failureTimes.front() <= nowUs - kFailureWindowUs) m_failureTimes.pop_front();
}

void LinkStatistics::Reset()
{
    MutexLock lock(m_lock);
    // With the count at 0 the next Connected() sets a new start time, which is why
    // m_firstConnectUs can keep its old value here.
    m_connects = 0;
    m_devicesBack = 0;
    m_cycleTimes.clear();
    m_failureTimes.clear();
    m_lastGoodUs = -1;
    m_failedSinceGood = false;
    m_totals = LinkFigures{};
}

LinkFigures LinkStatistics::Figures(int64_t nowUs) const
{
    MutexLock lock(m_lock);
    // Works on a copy, so the rates and ages computed for nowUs never enter the running totals.
    LinkFigures figures = m_totals;
    figures.limitPerSecond = CyclesPerSecondLimit();
    if (m_connects == 0) return figures;
    figures.connectedSeconds = (nowUs - m_firstConnectUs) / kSecondUs;
    // Early in a session the divisor is the time connected so far, not the whole window: 10 cycles
    // in the first 4 s give 2.5 per second if the window is longer than that.
    const double window = std::min(figures.connectedSeconds, kRateWindowUs / kSecondUs);
    // The test avoids a division by zero when the figures are asked for at the very moment of
    // connecting. The queue may hold stamps that have aged since the last addition, so they are
    // counted against nowUs.
    if (window > 0) figures.cyclesPerSecond = CountAfter(m_cycleTimes, nowUs - kRateWindowUs) / window;
    figures.failedLastMinute = CountAfter(m_failureTimes, nowUs - kFailureWindowUs);
    if (m_lastGoodUs >= 0) figures.lastGoodFrameAgeSeconds = (nowUs - m_lastGoodUs) / kSecondUs;
    // The first connection is not a reconnect: three connections and two returned devices make 2 +
    // 2 = 4.
    figures.reconnects = std::max<int64_t>(m_connects - 1, 0) + m_devicesBack;
    return figures;
}

std::string LinkSummary(const LinkFigures& f)
{
    std::string text =
        Format("connected %.0f s, %lld polling cycles\n", f.connectedSeconds, static_cast<long long>(f.cycles));
    // A limit of 0 shows as 0 % instead of dividing by it; 6 cycles per second against a limit of
    // 8 show as 75 %.
    text += Format("cycles per second %.2f, %.0f %% of the %.2f the line allows\n", f.cyclesPerSecond,
                   f.limitPerSecond > 0 ? 100 * f.cyclesPerSecond / f.limitPerSecond : 0.0, f.limitPerSecond);
    text += "good frames: " + Counts(f.framesByKind) + "\n";
    text += "failed checks: " + Counts(f.failedChecksByReason) + "\n";
    text += Format("receive time-outs %lld, stalled cycles %lld, devices lost %lld\n",
                   static_cast<long long>(f.receiveTimeouts), static_cast<long long>(f.stalledCycles),
                   static_cast<long long>(f.devicesLost));
    text += Format("recoveries %lld, the longest without a good frame %.2f s, reconnects %lld\n",
                   static_cast<long long>(f.recoveries), f.longestOutageSeconds, static_cast<long long>(f.reconnects));
    text += Format("bytes in %llu, out %llu", static_cast<unsigned long long>(f.bytesIn),
                   static_cast<unsigned long long>(f.bytesOut));
    return text;
}

std::string LinkStatusLine(const LinkFigures& f)
{
    std::string line = Format("%.1f cycles/s (%.0f %%)  failed %lld/min", f.cyclesPerSecond,
                              f.limitPerSecond > 0 ? 100 * f.cyclesPerSecond / f.limitPerSecond : 0.0,
                              static_cast<long long>(f.failedLastMinute));
    // A negative age means that no good frame has come yet, and the part is then left out.
    if (f.lastGoodFrameAgeSeconds >= 0) line += Format("  last good %.1f s", f.lastGoodFrameAgeSeconds);
    return line;
}

namespace {

// The frames of a cycle in their order, then those of the user's requests.
const std::vector<std::pair<std::string, std::string>>& FrameKinds()
{
    // The first text of each pair is looked up letter for letter among the recorded kinds, so the
    // mixed "rvcd" and "rcvd" spellings must stay as they are. The order of the pairs is the order
    // of the table's rows.
    static const std::vector<std::pair<std::string, std::string>> kinds = {
        {"read real disablecomm", "mode-8 frames of the bus"},
        {"read echo disablecomm", "mode-8 echoes"},
        {"read echo cmnd0100", "message 0 request echoes"},
        {"rvcd result0", "message 0 replies"},
        {"read echo cmnd0101", "message 1 request echoes"},
        {"rcvd result1", "message 1 replies"},
        {"read echo cmnd0102", "message 2 request echoes"},
        {"rcvd result2", "message 2 replies"},
        {"read echo cmnd0104", "message 4 request echoes"},
        {"rvcd result4", "message 4 replies"},
        {"read echo mode3", "mode-3 request echoes"},
        {"rvcd result for mode 3", "mode-3 replies (monitored addresses)"},
        {"read echo cmnd0106", "message 6 request echoes"},
        {"rcvd result6", "message 6 replies (a cycle's last)"},
        {"read echo clear DTCs", "mode-10 echoes (clear codes)"},
        {"read real clear DTCs", "mode-10 replies (codes cleared)"},
        {"read echo mode2", "mode-2 request echoes"},
        {"rvcd mode2 data", "mode-2 replies (memory dump)"},
    };
    return kinds;
}

}  // namespace

std::string FrameKindName(const std::string& kind)
{
    for (const auto& [known, name] : FrameKinds()) {
        if (known == kind) return name;
    }
    // An unknown kind comes back unchanged, which LinkTableRows() uses to tell it from a known
    // one.
    return kind;
}

std::vector<std::pair<std::string, std::string>> LinkTableRows(const LinkFigures& f)
{
    const auto number = [](int64_t n) { return Format("%lld", static_cast<long long>(n)); };
    std::vector<std::pair<std::string, std::string>> rows = {
        {"Connected", Format("%.0f s", f.connectedSeconds)},
        {"Polling cycles", number(f.cycles)},
        {"Cycles per second", Format("%.2f (%.0f %% of the %.2f the line allows)", f.cyclesPerSecond,
                                     f.limitPerSecond > 0 ? 100 * f.cyclesPerSecond / f.limitPerSecond : 0.0,
                                     f.limitPerSecond)},
        {"Failed frames, last minute", number(f.failedLastMinute)},
        {"Last good frame",
         f.lastGoodFrameAgeSeconds < 0 ? std::string("none yet") : Format("%.1f s ago", f.lastGoodFrameAgeSeconds)},
    };
    // Walks the fixed list instead of the map, so the rows follow the cycle rather than the
    // alphabet; kinds not seen yet get no row.
    for (const auto& [kind, name] : FrameKinds()) {
        const auto found = f.framesByKind.find(kind);
        if (found != f.framesByKind.end()) rows.emplace_back("Good: " + name, number(found->second));
    }
    for (const auto& [kind, count] : f.framesByKind) {
        // Picks up the kinds the loop above could not know, so no good frame is missing from the
        // table. This relies on no known kind having a display name equal to itself, which would
        // list it twice.
        if (FrameKindName(kind) == kind) rows.emplace_back("Good: " + kind, number(count));
    }
    for (const auto& [reason, count] : f.failedChecksByReason) rows.emplace_back("Failed check: " + reason, number(count));
    // Unlike the rows for frame kinds and failed checks, these appear even when their count is 0.
    rows.insert(rows.end(), {
                                {"Receive time-outs", number(f.receiveTimeouts)},
                                {"Stalled cycles", number(f.stalledCycles)},
                                {"Recoveries", number(f.recoveries)},
                                {"Longest without a good frame", Format("%.2f s", f.longestOutageSeconds)},
                                {"Devices lost", number(f.devicesLost)},
                                {"Reconnects", number(f.reconnects)},
                                {"Bytes in", Format("%llu", static_cast<unsigned long long>(f.bytesIn))},
                                {"Bytes out", Format("%llu", static_cast<unsigned long long>(f.bytesOut))},
                            });
    return rows;
}
