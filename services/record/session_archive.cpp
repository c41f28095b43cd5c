#include "record/session_archive.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <deque>
#include <iterator>
#include <mutex>
#include <optional>
#include <vector>

#include "record/archive_database.h"
#include "record/archive_item.h"
#include "common/bounded_queue.h"
#include "common/iso_time.h"
#include "common/text_format.h"

namespace {

using Steady = std::chrono::steady_clock;

// Items that never reached the archive: stored as one event where they were.
struct Gap {
    int64_t seq = -1;  // the first's, free for the event since it is gone
    int64_t fromUs = 0, toUs = 0;
    uint64_t cycles = 0;

    bool Empty() const { return seq < 0; }
    void Add(const ArchiveItem& item)
    {
        Add(Gap{item.seq, item.tUs, item.endUs, item.kind == ArchiveItem::Kind::kCycle ? 1u : 0u});
    }
    void Add(const Gap& other)
    {
        if (other.Empty()) return;
        if (Empty() || other.seq < seq) {
            seq = other.seq;
            fromUs = other.fromUs;
        }
        toUs = std::max(toUs, other.toUs);
        cycles += other.cycles;
    }
    ArchiveItem Event() const
    {
        ArchiveItem item;
        item.kind = ArchiveItem::Kind::kEvent;
        item.seq = seq;
        item.tUs = item.endUs = fromUs;
        item.what = EventKindName(EventKind::kRecordingGap);
        char detail[96];
        std::snprintf(detail, sizeof detail, "%llu cycles not recorded in %.1f s",
                      static_cast<unsigned long long>(cycles), (toUs - fromUs) / 1e6);
        item.text = detail;
        return item;
    }
};

// A session's bounds are never let go: without them the rest has no home.
bool KeptThroughAPause(const ArchiveItem& item)
{
    return item.kind == ArchiveItem::Kind::kSessionStart || item.kind == ArchiveItem::Kind::kSessionEnd;
}

}  // namespace

// The queue between the session's threads and the writer. The stamp lock
// is held while an item gets its place in the session's order and joins the
// queue, so the queue's order is that order.
struct SessionArchive::Queue {
    std::mutex stampLock;
    int64_t nextSeq = 0;
    int64_t connectedAtUs = 0;
    int64_t connectedEpochMs = 0;
    Gap dropped;  // let go because the writer fell behind; under the stamp lock
    std::atomic<uint64_t> cyclesLost{0};
    // A writer stuck this long (a second writer's lock) lets the newest go,
    // never a session's bounds.
    BoundedQueue<ArchiveItem> items{kQueueLimitBytes, Overflow::kDropNewest,
                                    [](const ArchiveItem& item) { return item.Bytes(); },
                                    [this](const ArchiveItem& item) {
                                        dropped.Add(item);
                                        CountIfCycle(item);
                                    }};

    // A completed cycle that will never reach the archive.
    void CountIfCycle(const ArchiveItem& item)
    {
        if (item.kind == ArchiveItem::Kind::kCycle) ++cyclesLost;
    }
};

namespace {

// The writer's side of the queue, on a thread of its own.
class QueueWriter {
public:
    QueueWriter(std::shared_ptr<SessionArchive::Queue> queue, SessionArchive::Options options)
        : m_queue(std::move(queue)), m_options(std::move(options))
    {
    }

    // Commits what is queued once a second until told to stop; while the
    // archive fails, tries again every retryEvery.
    void Run()
    {
        auto lastCommit = Steady::now();
        for (bool stopping = false; !stopping;) {
            Hold(TakeQueued(lastCommit + m_options.commitEvery, &stopping));
            lastCommit = Steady::now();
            if (m_paused && !stopping && lastCommit < m_nextTry) continue;
            if (m_held.empty() && m_database) continue;
            if (TryStore()) {
                Resume();
            } else {
                Pause();
            }
        }
        if (m_paused) LetGoOfTheHeld();
    }

private:
    std::deque<ArchiveItem> TakeQueued(Steady::time_point until, bool* stopping)
    {
        *stopping = m_queue->items.WaitForClose(until);
        std::deque<ArchiveItem> batch = m_queue->items.TakeAll(Steady::now());
        std::lock_guard lock(m_queue->stampLock);
        m_gap.Add(m_queue->dropped);
        m_queue->dropped = Gap{};
        return batch;
    }

    // Behind what is held already, the oldest let go past the limit.
    void Hold(std::deque<ArchiveItem> batch)
    {
        for (ArchiveItem& item : batch) {
            m_heldBytes += item.Bytes();
            m_held.push_back(std::move(item));
        }
        size_t keep = 0;  // the bounds at the front stay
        while (m_heldBytes > m_options.holdLimitBytes && keep < m_held.size()) {
            if (KeptThroughAPause(m_held[keep])) {
                ++keep;
                continue;
            }
            m_gap.Add(m_held[keep]);
            m_queue->CountIfCycle(m_held[keep]);
            m_heldBytes -= m_held[keep].Bytes();
            m_held.erase(m_held.begin() + static_cast<std::ptrdiff_t>(keep));
        }
    }

    bool TryStore()
    {
        if (!m_database) {
            auto database = std::make_unique<ArchiveDatabase>();
            if (!database->Open(m_options.path, m_options.programVersion)) {
                m_why = "cannot open " + m_options.path + ": " + database->Error();
                return false;
            }
            m_database = std::move(database);
        } else if (m_paused) {
            m_database->GiveBackTheLogsRoom();
        }
        if (!m_gap.Empty()) {
            const ArchiveItem event = m_gap.Event();
            const auto at = std::find_if(m_held.begin(), m_held.end(), [&](const ArchiveItem& item) {
                return item.seq > event.seq && item.kind != ArchiveItem::Kind::kSessionStart;
            });
            m_held.insert(at, event);
        }
        const std::vector<ArchiveItem> batch(m_held.begin(), m_held.end());
        if (!m_database->Store(batch)) {
            m_why = m_options.path + ": " + m_database->Error();
            if (!m_gap.Empty()) {
                m_held.erase(std::find_if(m_held.begin(), m_held.end(), [&](const ArchiveItem& item) {
                    return item.kind == ArchiveItem::Kind::kEvent && item.seq == m_gap.seq;
                }));
            }
            return false;
        }
        m_gap = Gap{};
        m_held.clear();
        m_heldBytes = 0;
        return true;
    }

    void Pause()
    {
        m_nextTry = Steady::now() + m_options.retryEvery;
        if (m_paused) return;
        m_paused = true;
        m_lostBeforePause = m_queue->cyclesLost;
        Report(Format("<record error: %s, recording paused: trying again every %lld s>", m_why.c_str(),
                      static_cast<long long>(m_options.retryEvery.count() / 1000)));
    }

    void Resume()
    {
        if (!m_paused) return;
        m_paused = false;
        const uint64_t lost = m_queue->cyclesLost - m_lostBeforePause;
        Report(Format("<record back: %s, %llu cycles not recorded>", m_options.path.c_str(),
                      static_cast<unsigned long long>(lost)));
    }

    // At the end, what is still held goes with the process.
    void LetGoOfTheHeld()
    {
        for (const ArchiveItem& item : m_held) m_queue->CountIfCycle(item);
    }

    void Report(const std::string& line) const
    {
        if (m_options.report) m_options.report(line);
    }

    std::shared_ptr<SessionArchive::Queue> m_queue;
    SessionArchive::Options m_options;
    std::unique_ptr<ArchiveDatabase> m_database;  // null until it opens
    bool m_paused = false;
    Steady::time_point m_nextTry;
    std::string m_why;
    std::deque<ArchiveItem> m_held;  // taken from the queue, not yet stored
    size_t m_heldBytes = 0;
    Gap m_gap;
    uint64_t m_lostBeforePause = 0;
};

}  // namespace

SessionArchive::SessionArchive(Options options) : m_options(std::move(options)), m_queue(std::make_shared<Queue>())
{
    m_writer = std::thread([writer = std::make_shared<QueueWriter>(m_queue, m_options)] { writer->Run(); });
}

SessionArchive::~SessionArchive() { Finish(); }

void SessionArchive::Finish()
{
    m_queue->items.Close();  // what is queued is still stored
    if (m_writer.joinable()) m_writer.join();
}

uint64_t SessionArchive::CyclesLost() const { return m_queue->cyclesLost; }

void SessionArchive::Push(int64_t atUs, ArchiveItem item)
{
    std::lock_guard lock(m_queue->stampLock);
    if (m_queue->items.Closed()) return;
    item.seq = m_queue->nextSeq++;
    // The stamp as the session took it, which a replay and the exports
    // share; the session's one order is seq.
    item.tUs = item.endUs = atUs - m_queue->connectedAtUs;
    if (item.kind == ArchiveItem::Kind::kSessionEnd) item.utc = UtcIsoTime(m_queue->connectedEpochMs + item.tUs / 1000);
    const bool bound = KeptThroughAPause(item);
    m_queue->items.Push(std::move(item), bound);
}

void SessionArchive::Connected(const Start& start, const std::string& port, const std::string& settings)
{
    ArchiveItem item;
    item.kind = ArchiveItem::Kind::kSessionStart;
    item.port = port;
    item.device = m_options.deviceOf ? m_options.deviceOf(port) : std::string();
    item.settings = settings;
    item.utc = UtcIsoTime(start.epochMs);
    item.utcOffsetMinutes = start.utcOffsetMinutes;
    {
        std::lock_guard lock(m_queue->stampLock);
        m_queue->nextSeq = 0;
        m_queue->connectedAtUs = start.atUs;
        m_queue->connectedEpochMs = start.epochMs;
    }
    Push(start.atUs, std::move(item));
}

// The end on the calendar is the start's, moved on by the monotonic time
// between, so that the two agree.
void SessionArchive::Disconnected(int64_t atUs)
{
    ArchiveItem item;
    item.kind = ArchiveItem::Kind::kSessionEnd;
    Push(atUs, std::move(item));
}

bool SessionArchive::MergeRead(int64_t atUs, const uint8_t* bytes, size_t count)
{
    std::lock_guard lock(m_queue->stampLock);
    const int64_t now = atUs - m_queue->connectedAtUs;
    return m_queue->items.EditNewest([&](ArchiveItem& last) -> std::optional<size_t> {
        if (last.kind != ArchiveItem::Kind::kChunk || !last.read || now - last.endUs >= kMergeReadsWithinUs) {
            return std::nullopt;
        }
        last.bytes.insert(last.bytes.end(), bytes, bytes + count);
        last.endUs = now;
        return count;
    });
}

void SessionArchive::BytesRead(int64_t atUs, const uint8_t* bytes, size_t count)
{
    if (MergeRead(atUs, bytes, count)) return;
    ArchiveItem item;
    item.kind = ArchiveItem::Kind::kChunk;
    item.bytes.assign(bytes, bytes + count);
    Push(atUs, std::move(item));
}

void SessionArchive::BytesReadBeforeRequest(int64_t atUs, const uint8_t* bytes, size_t count)
{
    ArchiveItem item;
    item.kind = ArchiveItem::Kind::kChunk;
    item.bytes.assign(bytes, bytes + count);
    Push(atUs, std::move(item));
}

void SessionArchive::BytesWritten(int64_t atUs, const uint8_t* bytes, size_t count)
{
    ArchiveItem item;
    item.kind = ArchiveItem::Kind::kChunk;
    item.read = false;
    item.bytes.assign(bytes, bytes + count);
    Push(atUs, std::move(item));
}

void SessionArchive::Request(int64_t atUs, const std::string& kind, const std::string& value)
{
    PushText(atUs, ArchiveItem::Kind::kRequest, kind, value);
}

void SessionArchive::Event(int64_t atUs, EventKind kind, const std::string& detail)
{
    PushText(atUs, ArchiveItem::Kind::kEvent, EventKindName(kind), detail);
}

void SessionArchive::PushText(int64_t atUs, ArchiveItem::Kind kind, const std::string& what, const std::string& text)
{
    ArchiveItem item;
    item.kind = kind;
    item.what = what;
    item.text = text;
    Push(atUs, std::move(item));
}

void SessionArchive::CycleCompleted(int64_t atUs, const LiveData& data, bool filtered)
{
    ArchiveItem item;
    item.kind = ArchiveItem::Kind::kCycle;
    item.data = data;
    item.filtered = filtered;
    Push(atUs, std::move(item));
}
