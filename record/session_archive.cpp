/*
 * Turns what happens in a session into items on a locked queue, which a thread of its own empties
 * into the archive database, so that callers do not wait for the disk. The public methods build an
 * item and hand it to Push, which numbers and stamps it; reads that follow closely are joined to
 * the queued one instead. The writer takes the whole queue about once a second and stores it as
 * one batch. Connected has to come before a session's other calls, since it sets the origin their
 * times are counted from. After a failure the queue refuses everything further.
 */
#include "record/session_archive.h"

#include <chrono>
#include <condition_variable>
#include <ctime>
#include <deque>
#include <iterator>
#include <mutex>
#include <vector>

#include "record/archive_database.h"
#include "record/archive_item.h"

namespace {

using Steady = std::chrono::steady_clock;
constexpr auto kCommitEvery = std::chrono::seconds(1);

// "2026-12-22T07:40:12.345Z"
std::string UtcText(int64_t epochMs)
{
    // Whole seconds go through the calendar and the remainder is appended as three digits: 1500
    // gives second 1 and 500 ms, so "1970-01-01T00:00:01.500Z".
    const auto seconds = static_cast<std::time_t>(epochMs / 1000);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &utc);
    char withMillis[40];
    std::snprintf(withMillis, sizeof withMillis, "%s.%03dZ", text, static_cast<int>(epochMs % 1000));
    return withMillis;
}

}  // namespace

// Shared by the archive and its writer thread; every field is read and written under lock once the
// thread runs.
struct SessionArchive::Queue {
    std::mutex lock;
    // Signalled only for a stop. Push leaves it alone, so that items gather into one batch instead
    // of waking the writer one by one.
    std::condition_variable changed;
    std::deque<ArchiveItem> items;
    // The running total behind the overflow check: Push and MergeRead add to it, and taking the
    // batch sets it back to 0.
    size_t bytes = 0;
    bool stop = false;
    // Set by the writer on a database error or by Push on overflow, and not cleared again:
    // recording does not resume in this object, even on a new connection.
    bool failed = false;
    int64_t nextSeq = 0;
    int64_t connectedAtUs = 0;
    int64_t connectedEpochMs = 0;
};

namespace {

// The writer's side of the queue, on a thread of its own.
class QueueWriter {
public:
    QueueWriter(std::shared_ptr<SessionArchive::Queue> queue, SessionArchive::Options options)
        : m_queue(std::move(queue)), m_options(std::move(options))
    {
    }

    // Opens the archive, then commits what is queued once a second until
    // told to stop; a failure ends the recording.
    void Run()
    {
        // Opening happens on the writer's thread, so a failure reaches the owner through
        // reportFailure and not from the constructor. Items pushed meanwhile wait in the queue.
        if (!m_database.Open(m_options.path, m_options.programVersion)) {
            return Stop("<record error: cannot open " + m_options.path + ": " + m_database.Error() + ">");
        }
        auto lastCommit = Steady::now();
        for (bool stopping = false; !stopping;) {
            // The deadline counts from the last time the queue was taken, not from the end of the
            // store. If storing took 1.3 s, the deadline has passed and the next batch is taken at
            // once. On a stop, the batch taken along with the flag is still stored before the loop
            // ends.
            std::vector<ArchiveItem> batch = TakeQueued(lastCommit + kCommitEvery, &stopping);
            lastCommit = Steady::now();
            if (!batch.empty() && !m_database.Store(batch)) {
                return Stop("<record error: " + m_options.path + ": " + m_database.Error() + ", recording stopped>");
            }
        }
    }

private:
    std::vector<ArchiveItem> TakeQueued(Steady::time_point until, bool* stopping)
    {
        std::unique_lock lock(m_queue->lock);
        // The predicate looks at stop alone, so a spurious wake-up does not cut the interval
        // short.
        m_queue->changed.wait_until(lock, until, [&] { return m_queue->stop; });
        // The items are moved out under the lock and stored after it is released; otherwise Push
        // would wait for the database.
        std::vector<ArchiveItem> batch(std::make_move_iterator(m_queue->items.begin()),
                                       std::make_move_iterator(m_queue->items.end()));
        m_queue->items.clear();
        m_queue->bytes = 0;
        *stopping = m_queue->stop;
        return batch;
    }

    void Stop(const std::string& report)
    {
        {
            std::lock_guard lock(m_queue->lock);
            m_queue->failed = true;
            m_queue->items.clear();
        }
        // Called after the lock is released, so a callback that takes time, or comes back into the
        // archive, does not block on the queue.
        if (m_options.reportFailure) m_options.reportFailure(report);
    }

    std::shared_ptr<SessionArchive::Queue> m_queue;
    SessionArchive::Options m_options;
    ArchiveDatabase m_database;
};

}  // namespace

SessionArchive::SessionArchive(Options options) : m_options(std::move(options)), m_queue(std::make_shared<Queue>())
{
    // The thread owns the writer, and the writer shares the queue and has its own copy of the
    // options.
    m_writer = std::thread([writer = std::make_shared<QueueWriter>(m_queue, m_options)] { writer->Run(); });
}

SessionArchive::~SessionArchive()
{
    {
        std::lock_guard lock(m_queue->lock);
        // Set under the lock, so that the writer cannot miss it between testing the predicate and
        // going to sleep. The join then waits for the last batch to be stored.
        m_queue->stop = true;
    }
    m_queue->changed.notify_all();
    m_writer.join();
}

void SessionArchive::Push(int64_t atUs, ArchiveItem item)
{
    bool overflowed = false;
    {
        std::lock_guard lock(m_queue->lock);
        if (m_queue->failed || m_queue->stop) return;
        // Number and place in the queue are given under one lock, so the order of seq is the order
        // of the items.
        item.seq = m_queue->nextSeq++;
        // The stamp as the session took it, which a replay and the exports
        // share; the session's one order is seq.
        item.tUs = item.endUs = atUs - m_queue->connectedAtUs;
        if (item.kind == ArchiveItem::Kind::kSessionEnd)
            item.utc = UtcText(m_queue->connectedEpochMs + item.tUs / 1000);
        m_queue->bytes += item.Bytes();
        if (m_queue->bytes > kQueueLimitBytes) {
            // The disk has stalled for long: stop rather than grow without end.
            m_queue->failed = true;
            // What was still queued is dropped with the item that went over the limit; batches the
            // writer had already taken are not affected.
            m_queue->items.clear();
            overflowed = true;
        } else {
            m_queue->items.push_back(std::move(item));
        }
    }
    // The report waits until the lock is gone, and comes on the thread that pushed.
    if (overflowed && m_options.reportFailure) {
        m_options.reportFailure("<record error: " + m_options.path + " fell behind, recording stopped>");
    }
}

void SessionArchive::Connected(const Start& start, const std::string& port, const std::string& settings)
{
    ArchiveItem item;
    item.kind = ArchiveItem::Kind::kSessionStart;
    item.port = port;
    item.device = m_options.deviceOf ? m_options.deviceOf(port) : std::string();
    item.settings = settings;
    item.utc = UtcText(start.epochMs);
    item.utcOffsetMinutes = start.utcOffsetMinutes;
    {
        // The origin is set before the push, so the start item itself gets seq 0 and time 0. The
        // lock is released first because Push takes it again and the mutex is not recursive.
        std::lock_guard lock(m_queue->lock);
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
    std::lock_guard lock(m_queue->lock);
    if (m_queue->items.empty()) return false;
    ArchiveItem& last = m_queue->items.back();
    const int64_t now = atUs - m_queue->connectedAtUs;
    // The gap is measured from the end of the last read, not from its start, so a steady run of
    // reads grows into one chunk. Any other item in between, a write included, ends the run and
    // keeps the order of the traffic.
    if (last.kind != ArchiveItem::Kind::kChunk || !last.read || now - last.endUs >= kMergeReadsWithinUs) return false;
    last.bytes.insert(last.bytes.end(), bytes, bytes + count);
    // Only the end moves; tUs stays the time of the chunk's first read.
    last.endUs = now;
    m_queue->bytes += count;
    return true;
}

void SessionArchive::BytesRead(int64_t atUs, const uint8_t* bytes, size_t count)
{
    if (MergeRead(atUs, bytes, count)) return;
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

void SessionArchive::Event(int64_t atUs, const std::string& kind, const std::string& detail)
{
    PushText(atUs, ArchiveItem::Kind::kEvent, kind, detail);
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
