#include "record/session_archive.h"

#include <chrono>
#include <condition_variable>
#include <ctime>
#include <deque>
#include <mutex>

#include "data/decode.h"
#include "data/readings.h"
#include "record/archive_database.h"
#include "record/archive_item.h"

namespace {

using Steady = std::chrono::steady_clock;
constexpr auto kCommitEvery = std::chrono::seconds(1);

int64_t SteadyMicros()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(Steady::now().time_since_epoch()).count();
}

// "2026-12-22T07:40:12.345Z", and the local offset from UTC in minutes.
std::pair<std::string, int> UtcNow()
{
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm utc{}, local{};
    gmtime_r(&seconds, &utc);
    localtime_r(&seconds, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &utc);
    char withMillis[40];
    std::snprintf(withMillis, sizeof withMillis, "%s.%03dZ", text, static_cast<int>(millis));
    return {withMillis, static_cast<int>(local.tm_gmtoff / 60)};
}

bool HasIdentification(const DataBlocks& blocks) { return blocks.Msg4Data != StartBlocks().Msg4Data; }

}  // namespace

struct SessionArchive::Queue {
    std::mutex lock;
    std::condition_variable changed;
    std::deque<ArchiveItem> items;
    size_t bytes = 0;
    bool stop = false;
    bool failed = false;
    int64_t nextSeq = 0;
    int64_t connectedAtUs = 0;
};

namespace {

void Report(const SessionArchive::Options& options, const std::string& line)
{
    if (options.reportFailure) options.reportFailure(line);
}

}  // namespace

SessionArchive::SessionArchive(Options options) : m_options(std::move(options)), m_queue(std::make_shared<Queue>())
{
    m_writer = std::thread([queue = m_queue, options = m_options] {
        ArchiveDatabase database;
        if (!database.Open(options.path, options.programVersion)) {
            Report(options, "<record error: cannot open " + options.path + ": " + database.Error() + ">");
            std::lock_guard lock(queue->lock);
            queue->failed = true;
            queue->items.clear();
            return;
        }
        auto lastCommit = Steady::now();
        for (;;) {
            std::deque<ArchiveItem> batch;
            bool stopping = false;
            {
                std::unique_lock lock(queue->lock);
                queue->changed.wait_until(lock, lastCommit + kCommitEvery, [&] { return queue->stop; });
                batch.swap(queue->items);
                queue->bytes = 0;
                stopping = queue->stop;
            }
            lastCommit = Steady::now();
            if (!batch.empty() && !database.Store({batch.begin(), batch.end()})) {
                Report(options, "<record error: " + options.path + ": " + database.Error() + ", recording stopped>");
                std::lock_guard lock(queue->lock);
                queue->failed = true;
                queue->items.clear();
                return;
            }
            if (stopping) return;
        }
    });
}

SessionArchive::~SessionArchive()
{
    {
        std::lock_guard lock(m_queue->lock);
        m_queue->stop = true;
    }
    m_queue->changed.notify_all();
    m_writer.join();
}

bool SessionArchive::Failed() const
{
    std::lock_guard lock(m_queue->lock);
    return m_queue->failed;
}

void SessionArchive::Push(ArchiveItem item)
{
    bool overflowed = false;
    {
        std::lock_guard lock(m_queue->lock);
        if (m_queue->failed || m_queue->stop) return;
        item.seq = m_queue->nextSeq++;
        item.tUs = item.endUs = SteadyMicros() - m_queue->connectedAtUs;
        m_queue->bytes += item.Bytes();
        if (m_queue->bytes > kQueueLimitBytes) {
            // The disk has stalled for long: stop rather than grow without end.
            m_queue->failed = true;
            m_queue->items.clear();
            overflowed = true;
        } else {
            m_queue->items.push_back(std::move(item));
        }
    }
    if (overflowed) Report(m_options, "<record error: " + m_options.path + " fell behind, recording stopped>");
}

void SessionArchive::Connected(const std::string& port, const std::string& settings)
{
    ArchiveItem item;
    item.kind = ArchiveItem::Kind::kSessionStart;
    item.port = port;
    item.device = m_options.deviceOf ? m_options.deviceOf(port) : std::string();
    item.settings = settings;
    std::tie(item.utc, item.utcOffsetMinutes) = UtcNow();
    {
        std::lock_guard lock(m_queue->lock);
        m_queue->nextSeq = 0;
        m_queue->connectedAtUs = SteadyMicros();
    }
    Push(std::move(item));
}

void SessionArchive::Disconnected()
{
    ArchiveItem item;
    item.kind = ArchiveItem::Kind::kSessionEnd;
    item.utc = UtcNow().first;
    Push(std::move(item));
}

bool SessionArchive::MergeRead(const uint8_t* bytes, size_t count)
{
    std::lock_guard lock(m_queue->lock);
    if (m_queue->items.empty()) return false;
    ArchiveItem& last = m_queue->items.back();
    const int64_t now = SteadyMicros() - m_queue->connectedAtUs;
    if (last.kind != ArchiveItem::Kind::kChunk || !last.read || now - last.endUs >= kMergeReadsWithinUs) return false;
    last.bytes.insert(last.bytes.end(), bytes, bytes + count);
    last.endUs = now;
    m_queue->bytes += count;
    return true;
}

void SessionArchive::BytesRead(const uint8_t* bytes, size_t count)
{
    if (MergeRead(bytes, count)) return;
    ArchiveItem item;
    item.kind = ArchiveItem::Kind::kChunk;
    item.bytes.assign(bytes, bytes + count);
    Push(std::move(item));
}

void SessionArchive::BytesWritten(const uint8_t* bytes, size_t count)
{
    ArchiveItem item;
    item.kind = ArchiveItem::Kind::kChunk;
    item.read = false;
    item.bytes.assign(bytes, bytes + count);
    Push(std::move(item));
}

void SessionArchive::Request(const std::string& kind, const std::string& value)
{
    ArchiveItem item;
    item.kind = ArchiveItem::Kind::kRequest;
    item.what = kind;
    item.text = value;
    Push(std::move(item));
}

void SessionArchive::Event(const std::string& kind, const std::string& detail)
{
    ArchiveItem item;
    item.kind = ArchiveItem::Kind::kEvent;
    item.what = kind;
    item.text = detail;
    Push(std::move(item));
}

void SessionArchive::CycleCompleted(const LiveData& data, bool filtered)
{
    ArchiveItem item;
    item.kind = ArchiveItem::Kind::kCycle;
    for (const Reading& reading : Readings()) item.readings.push_back(reading.value(data.blocks, filtered));
    item.monitorAddr = data.monitorAddr;
    item.monitorValue = data.monitorValue;
    if (HasIdentification(data.blocks)) item.identification = IdentificationLine(data.blocks);
    Push(std::move(item));
}
