#include "record/archive_listing.h"

#include "record/archive_edits.h"
#include "record/archive_open.h"
#include "platform/process.h"

#include <sqlite3.h>

#include <cstdio>

namespace {

// A cut session's length is that of its last chunk. The viewer's tables
// are read only where it made them.
// events: the table, or the events as edited.
std::string Query(bool labels, bool addedMarkers, const std::string& events)
{
    const std::string failed =
        SqlNames({EventKind::kFailedCheck, EventKind::kReceiveTimeout, EventKind::kCycleStalled});
    const std::string markers = SqlNames({EventKind::kMarker});
    return R"(
SELECT s.id, s.started_utc, s.utc_offset_minutes,
       COALESCE(s.length_us, (SELECT MAX(t_us) FROM chunks c WHERE c.session_id = s.id), 0),
       (SELECT COUNT(*) FROM cycles y WHERE y.session_id = s.id),
       (SELECT COUNT(*) FROM events e WHERE e.session_id = s.id AND e.kind IN ()" +
           failed + R"()),
       COALESCE(s.identification, ''), s.ended_utc IS NULL, s.writer_pid,
       (SELECT COUNT(*) FROM )" +
           events + R"( e WHERE e.session_id = s.id AND e.kind IN ()" + markers + "))" +
           (addedMarkers ? " + (SELECT COUNT(*) FROM added_markers a WHERE a.session_id = s.id)" : "") + ",\n" +
           (labels ? "COALESCE(l.name, ''), COALESCE(l.note, '')\nFROM sessions s LEFT JOIN session_labels l ON "
                     "l.session_id = s.id"
                   : "'', ''\nFROM sessions s") +
           " ORDER BY s.id";
}

// NULL becomes an empty string. The text is copied, as SQLite's pointer is good only until the
// next step or finalize.
std::string Text(sqlite3_stmt* row, int column)
{
    const auto* text = sqlite3_column_text(row, column);
    return text ? reinterpret_cast<const char*>(text) : "";
}

// Drops the fraction and lets the hours grow past two digits: 3725.9 gives 1:02:05.
std::string Length(double seconds)
{
    const long whole = static_cast<long>(seconds);
    char text[32];
    std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", whole / 3600, whole / 60 % 60, whole % 60);
    return text;
}

}  // namespace

bool ListSessions(const std::string& path, std::vector<SessionSummary>* sessions, std::string* error)
{
    sqlite3* db = OpenArchiveForReading(path, error);
    if (!db) return false;
    sqlite3_stmt* row = nullptr;
    const std::string query =
        Query(HasTable(db, kSessionLabelsTable), HasTable(db, kAddedMarkersTable), EditedEvents(db));
    bool ok = sqlite3_prepare_v2(db, query.c_str(), -1, &row, nullptr) == SQLITE_OK;
    int step = SQLITE_DONE;
    while (ok && (step = sqlite3_step(row)) == SQLITE_ROW) {
        SessionSummary s;
        s.id = sqlite3_column_int64(row, 0);
        s.startedUtc = Text(row, 1);
        s.utcOffsetMinutes = sqlite3_column_int(row, 2);
        s.lengthSeconds = static_cast<double>(sqlite3_column_int64(row, 3)) / 1e6;
        s.cycles = sqlite3_column_int64(row, 4);
        s.failedFrames = sqlite3_column_int64(row, 5);
        s.identification = Text(row, 6);
        const bool open = sqlite3_column_int(row, 7) != 0;
        s.recording = open && WriterAlive(sqlite3_column_int64(row, 8));
        s.endedUnexpectedly = open && !s.recording;
        s.markers = sqlite3_column_int64(row, 9);
        s.name = Text(row, 10);
        s.note = Text(row, 11);
        sessions->push_back(s);
    }
    ok = ok && step == SQLITE_DONE;
    if (!ok) *error = sqlite3_errmsg(db);
    sqlite3_finalize(row);
    sqlite3_close(db);
    return ok;
}

std::string SessionHeading()
{
    return "   id  started (UTC)             length   cycles  failed  markers  identification";
}

std::string SessionLine(const SessionSummary& s)
{
    // Only the fixed columns pass through the buffer, where snprintf cuts at 159 characters.
    // Identification, name and note can be of any length and are appended to the string.
    char line[160];
    std::snprintf(line, sizeof line, "%5lld  %-24s  %8s  %6lld  %6lld  %7lld  ", static_cast<long long>(s.id),
                  s.startedUtc.c_str(), Length(s.lengthSeconds).c_str(), static_cast<long long>(s.cycles),
                  static_cast<long long>(s.failedFrames), static_cast<long long>(s.markers));
    std::string text = line + s.identification;
    if (!s.name.empty()) text += "  name: " + s.name;
    if (!s.note.empty()) text += "  note: " + s.note;
    if (s.recording) text += "  (recording)";
    if (s.endedUnexpectedly) text += "  (ended unexpectedly)";
    return text;
}

std::string SessionTable(const std::vector<SessionSummary>& sessions)
{
    std::string table = SessionHeading() + "\n";
    for (const SessionSummary& s : sessions) table += SessionLine(s) + "\n";
    return table;
}
