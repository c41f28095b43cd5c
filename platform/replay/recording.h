#pragma once
// A recorded session as replay needs it: when it started, its settings, and
// in the session's one order the chunks read and written, the requests, the
// moments the receive thread gave up a frame, and the device going away.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The request a replay makes where the DTC monitor ran and reported.
inline constexpr const char* kDtcPass = "dtc pass";
// The request a replay makes where the user put a marker: its note again.
inline constexpr const char* kMarkerNote = "marker";

struct ReplayEntry {
    enum class Kind { kRead, kWrite, kRequest, kDeadline, kDeviceLost };
    Kind kind = Kind::kRead;
    int64_t tUs = 0;  // since the connection opened; a read's is its last byte's
    std::vector<uint8_t> bytes;
    std::string request, value;  // kRequest
};

// A moment to jump to: a trouble code set or cleared, or a marker.
struct ReplayMark {
    enum class Kind { kDtc, kMarker };
    Kind kind = Kind::kMarker;
    int64_t tUs = 0;
    std::string text;
};

// A recording's entries in their order, read afresh by each run that plays
// it, so that a long drive is never held in memory whole.
class ReplayEntries {
public:
    class Cursor {
    public:
        virtual ~Cursor() = default;
        // The next entry; false at the end.
        virtual bool Next(ReplayEntry* entry) = 0;
    };
    virtual ~ReplayEntries() = default;
    virtual std::unique_ptr<Cursor> Open() const = 0;
};

// Entries held in memory: a classic comm log's, and a test's.
class HeldEntries : public ReplayEntries {
public:
    explicit HeldEntries(std::vector<ReplayEntry> entries) : m_entries(std::move(entries)) {}
    std::unique_ptr<Cursor> Open() const override { return std::make_unique<HeldCursor>(m_entries); }

private:
    class HeldCursor : public Cursor {
    public:
        explicit HeldCursor(const std::vector<ReplayEntry>& entries) : m_entries(entries) {}
        bool Next(ReplayEntry* entry) override
        {
            if (m_next >= m_entries.size()) return false;
            *entry = m_entries[m_next++];
            return true;
        }

    private:
        const std::vector<ReplayEntry>& m_entries;
        size_t m_next = 0;
    };
    std::vector<ReplayEntry> m_entries;
};

struct Recording {
    int64_t startEpochSeconds = 0;  // UTC
    int startMicros = 0;
    int utcOffsetMinutes = 0;
    std::string settings;  // "port=COM1 baud=8192 display_comm=0 ..."
    std::shared_ptr<const ReplayEntries> entries = std::make_shared<HeldEntries>(std::vector<ReplayEntry>{});
    int64_t lengthUs = 0;  // the last entry's moment
    // For moving about in it; a comm log says nothing of marks.
    std::vector<ReplayMark> marks;     // in their order
    std::vector<int64_t> cycleEndsUs;  // each completed cycle's last read
    // The link's own writes are among the entries (an archive's, not a comm
    // log's), and with them the reads it made while pausing before one.
    bool holdsWrites = true;
};

// Every entry at once: for tests and small recordings.
inline std::vector<ReplayEntry> AllEntries(const Recording& recording)
{
    std::vector<ReplayEntry> all;
    const std::unique_ptr<ReplayEntries::Cursor> cursor = recording.entries->Open();
    for (ReplayEntry entry; cursor->Next(&entry);) all.push_back(entry);
    return all;
}
