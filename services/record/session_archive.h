#pragma once
// The session archive: every connection of a session recorded into one
// SQLite database (schema in docs/RECORDING.md). Calls only queue: a writer
// thread of its own opens the archive and commits what is queued at least
// once a second, so neither the receive thread nor the window ever waits on
// the disk. A failure (the archive cannot be opened, the disk is full, a
// second writer holds it) pauses the recording with one line: what comes
// meanwhile is held, and stored when a try, every few seconds, succeeds,
// with one line more. Past the hold's limit the oldest items are let go;
// the gap they leave is an event of the session. The session goes on.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "record/archive_item.h"
#include "view/recorder.h"

class SessionArchive : public Recorder {
public:
    static constexpr size_t kQueueLimitBytes = 8 << 20;
    // Reads closer than this to the one before, with nothing in between, are
    // kept as one chunk: the receive thread reads a frame in up to three
    // reads, and the longest frame (64 bytes of a dump) takes 80 ms.
    static constexpr int64_t kMergeReadsWithinUs = 100'000;

    struct Options {
        std::string path;
        std::string programVersion;
        // The device behind a port name, for the session row.
        std::function<std::string(const std::string& port)> deviceOf;
        // One line, for a person, when recording pauses and when it is
        // back; from any thread.
        std::function<void(const std::string& line)> report;
        std::chrono::milliseconds commitEvery{1000};
        std::chrono::milliseconds retryEvery{5000};
        size_t holdLimitBytes = kQueueLimitBytes;  // what a pause may hold
    };

    explicit SessionArchive(Options options);
    // Writes what is queued, ends an open session and closes the archive.
    ~SessionArchive() override;
    SessionArchive(const SessionArchive&) = delete;
    SessionArchive& operator=(const SessionArchive&) = delete;

    void Connected(const Start& start, const std::string& port, const std::string& settings) override;
    void Disconnected(int64_t atUs) override;
    void BytesRead(int64_t atUs, const uint8_t* bytes, size_t count) override;
    void BytesReadBeforeRequest(int64_t atUs, const uint8_t* bytes, size_t count) override;
    void BytesWritten(int64_t atUs, const uint8_t* bytes, size_t count) override;
    void Request(int64_t atUs, const std::string& kind, const std::string& value) override;
    void Event(int64_t atUs, EventKind kind, const std::string& detail) override;
    void CycleCompleted(int64_t atUs, const LiveData& data, bool filtered) override;

    // Writes what is queued (or lets it go, when the archive still fails)
    // and stops the writer; nothing is recorded after it.
    void Finish();
    // Completed cycles that never reached the archive, so far (all of them
    // once Finish has returned).
    uint64_t CyclesLost() const;

    struct Queue;  // shared by the callers and the writer

private:
    // Stamps the item with its time since the connection opened and its place
    // in the session's one order, and queues it.
    void Push(int64_t atUs, ArchiveItem item);
    // Adds to the read chunk queued last when it is close enough; false when
    // the bytes need a chunk of their own.
    bool MergeRead(int64_t atUs, const uint8_t* bytes, size_t count);
    void PushText(int64_t atUs, ArchiveItem::Kind kind, const std::string& what, const std::string& text);

    Options m_options;
    std::shared_ptr<Queue> m_queue;
    std::thread m_writer;
};
