#include "record/archive_reader.h"

#include "record/archive_edits.h"
#include "record/archive_open.h"
#include "common/civil_time.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>
#include <vector>

namespace {

// Everything replay acts on, each table in the session's one order, merged
// by seq as it is read: chunks (a read at its last byte), requests, the
// moments a frame was given up, the DTC monitor's reports, where its passes
// ran, and the device going away. Each row as EntryFrom reads it.
// The events replay acts on.
const std::string& ReplayedEvents()
{
    // Built on first use and then shared by the entry and length queries, so that the length
    // covers the same events that are replayed.
    static const std::string names = SqlNames({EventKind::kReceiveTimeout, EventKind::kCycleStalled, EventKind::kDtc,
                                               EventKind::kDeviceLost, EventKind::kMarker});
    return names;
}

// events: the table, or the events as edited.
std::vector<std::string> EntryQueries(const std::string& events)
{
    return {
        "SELECT seq, end_us, direction = 'write', bytes, NULL, NULL, 0 FROM chunks WHERE session_id = ?1 ORDER BY seq",
        "SELECT seq, t_us, 0, NULL, kind, value, 1 FROM requests WHERE session_id = ?1 ORDER BY seq",
        std::string("SELECT seq, t_us, 0, NULL, kind, detail, CASE kind WHEN '") + EventKindName(EventKind::kDtc) +
            "' THEN 3 WHEN '" + EventKindName(EventKind::kDeviceLost) + "' THEN 4 WHEN '" +
            EventKindName(EventKind::kMarker) + "' THEN 5 ELSE 2 END FROM " + events + " " +
            "WHERE session_id = ?1 AND kind IN (" + ReplayedEvents() + ") ORDER BY seq",
        // A marker added later goes after the last thing recorded before it
        // (the merge takes the tables above first on a tie); an archive the
        // viewer never changed has no such table, and the query is left out.
        "SELECT (SELECT COALESCE(max(s), 0) FROM ("
        "SELECT max(seq) AS s FROM chunks WHERE session_id = ?1 AND end_us <= m.t_us "
        "UNION ALL SELECT max(seq) FROM requests WHERE session_id = ?1 AND t_us <= m.t_us "
        "UNION ALL SELECT max(seq) FROM events WHERE session_id = ?1 AND t_us <= m.t_us)) AS seq, "
        "t_us, 0, NULL, NULL, note, 5 FROM added_markers m WHERE session_id = ?1 ORDER BY seq, t_us",
    };
}

std::string LengthQuery(const std::string& events)
{
    return "SELECT max(m) FROM (SELECT max(end_us) AS m FROM chunks WHERE session_id = ?1 "
           "UNION ALL SELECT max(t_us) FROM requests WHERE session_id = ?1 "
           "UNION ALL SELECT max(t_us) FROM " +
           events + " WHERE session_id = ?1 AND kind IN (" + ReplayedEvents() + "))";
}

using Database = std::unique_ptr<sqlite3, int (*)(sqlite3*)>;
using Statement = std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)>;

Statement Prepare(sqlite3* db, const char* sql)
{
    sqlite3_stmt* statement = nullptr;
    // SQL that does not compile, for one because a table is missing, leaves the pointer null;
    // callers test for that instead of a status.
    sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
    return Statement(statement, sqlite3_finalize);
}

std::string Text(sqlite3_stmt* row, int column)
{
    const auto* text = sqlite3_column_text(row, column);
    // A NULL column comes back as a null pointer, which must not reach std::string. The text is
    // copied because SQLite's own buffer lasts only until the statement moves on.
    return text ? reinterpret_cast<const char*>(text) : "";
}

// "2026-12-22T07:40:12.345Z"
bool ParseUtc(const std::string& text, Recording* recording)
{
    std::tm fields{};
    int millis = 0;
    // All seven numbers must convert, so a time without its fraction is refused.
    if (std::sscanf(text.c_str(), "%d-%d-%dT%d:%d:%d.%dZ", &fields.tm_year, &fields.tm_mon, &fields.tm_mday,
                    &fields.tm_hour, &fields.tm_min, &fields.tm_sec, &millis) != 7) {
        return false;
    }
    // std::tm counts years from 1900 and months from 0: 2026-12 becomes 126 and 11.
    fields.tm_year -= 1900;
    fields.tm_mon -= 1;
    recording->startEpochSeconds = EpochSecondsOf(fields);
    recording->startMicros = millis * 1000;
    return true;
}

ReplayEntry EntryFrom(sqlite3_stmt* row)
{
    ReplayEntry entry;
    entry.tUs = sqlite3_column_int64(row, 1);
    switch (sqlite3_column_int(row, 6)) {
        case 0: {
            entry.kind = sqlite3_column_int(row, 2) != 0 ? ReplayEntry::Kind::kWrite : ReplayEntry::Kind::kRead;
            // The bytes are copied out before the statement is stepped again, which would end the
            // pointer's life. An empty blob is a null pointer of length 0 and assigns nothing.
            const auto* bytes = static_cast<const uint8_t*>(sqlite3_column_blob(row, 3));
            entry.bytes.assign(bytes, bytes + sqlite3_column_bytes(row, 3));
            break;
        }
        case 1:
            entry.kind = ReplayEntry::Kind::kRequest;
            entry.request = Text(row, 4);
            entry.value = Text(row, 5);
            break;
        case 2: entry.kind = ReplayEntry::Kind::kDeadline; break;
        case 4: entry.kind = ReplayEntry::Kind::kDeviceLost; break;
        case 5:
            entry.kind = ReplayEntry::Kind::kRequest;
            entry.request = kMarkerNote;
            entry.value = Text(row, 5);
            break;
        // Tag 3: a DTC report is replayed as a request for the pass that made it. Several reports
        // of one pass give several such entries, which Next thins to one.
        default:
            entry.kind = ReplayEntry::Kind::kRequest;
            entry.request = kDtcPass;
            break;
    }
    return entry;
}

// Markers the viewer added, each in its place among the recorded marks.
bool ReadAddedMarks(sqlite3* db, sqlite3_int64 session, Recording* recording)
{
    // Without this test Prepare would fail on the missing table, and the whole reading with it.
    if (!HasTable(db, kAddedMarkersTable)) return true;
    Statement marks = Prepare(db, "SELECT t_us, note FROM added_markers WHERE session_id = ?1 ORDER BY t_us");
    if (!marks) return false;
    sqlite3_bind_int64(marks.get(), 1, session);
    int step = SQLITE_DONE;
    while ((step = sqlite3_step(marks.get())) == SQLITE_ROW) {
        const ReplayMark mark{ReplayMark::Kind::kMarker, sqlite3_column_int64(marks.get(), 0), Text(marks.get(), 1)};
        // The search counts on the recorded marks being loaded already and on their times not
        // falling as seq rises. A marker at the same time as a recorded mark goes after it.
        const auto after = std::upper_bound(recording->marks.begin(), recording->marks.end(), mark.tUs,
                                            [](int64_t t, const ReplayMark& m) { return t < m.tUs; });
        recording->marks.insert(after, mark);
    }
    return step == SQLITE_DONE;
}

bool ReadMarks(sqlite3* db, sqlite3_int64 session, Recording* recording)
{
    Statement marks =
        Prepare(db, ("SELECT t_us, kind, detail FROM " + EditedEvents(db) + " WHERE session_id = ?1 AND kind IN (" +
                     SqlNames({EventKind::kDtc, EventKind::kMarker}) + ") ORDER BY seq")
                        .c_str());
    if (!marks) return false;
    sqlite3_bind_int64(marks.get(), 1, session);
    int step = SQLITE_DONE;
    while ((step = sqlite3_step(marks.get())) == SQLITE_ROW) {
        const ReplayMark::Kind kind = ParseEventKind(Text(marks.get(), 1)) == EventKind::kDtc
                                          ? ReplayMark::Kind::kDtc
                                          : ReplayMark::Kind::kMarker;
        recording->marks.push_back({kind, sqlite3_column_int64(marks.get(), 0), Text(marks.get(), 2)});
    }
    return step == SQLITE_DONE && ReadAddedMarks(db, session, recording);
}

// A kind of event this program does not know was stored by a newer one:
// said, rather than replayed as if it were not there.
bool KnowsEveryEventKind(sqlite3* db, sqlite3_int64 session, std::string* error)
{
    Statement kinds = Prepare(db, "SELECT DISTINCT kind FROM events WHERE session_id = ?1");
    if (!kinds) {
        *error = sqlite3_errmsg(db);
        return false;
    }
    sqlite3_bind_int64(kinds.get(), 1, session);
    while (sqlite3_step(kinds.get()) == SQLITE_ROW) {
        const std::string kind = Text(kinds.get(), 0);
        // A kind that parses but is not replayed passes here; the entry query leaves it out.
        if (ParseEventKind(kind)) continue;
        *error = "session " + std::to_string(session) + " holds events of a kind this version does not know (\"" +
                 kind + "\"): it was recorded by a newer one";
        return false;
    }
    return true;
}

bool ReadCycleEnds(sqlite3* db, sqlite3_int64 session, Recording* recording)
{
    Statement cycles = Prepare(db, "SELECT t_us FROM cycles WHERE session_id = ?1 ORDER BY seq");
    if (!cycles) return false;
    sqlite3_bind_int64(cycles.get(), 1, session);
    int step = SQLITE_DONE;
    while ((step = sqlite3_step(cycles.get())) == SQLITE_ROW)
        recording->cycleEndsUs.push_back(sqlite3_column_int64(cycles.get(), 0));
    return step == SQLITE_DONE;
}

// One run's way through a session: its own connection, the three tables
// read side by side, the entry of the lowest seq next. What is in memory is
// a row of each, however long the drive.
class ArchiveCursor : public ReplayEntries::Cursor {
public:
    ArchiveCursor(const std::string& path, sqlite3_int64 session) : m_db(nullptr, sqlite3_close)
    {
        std::string error;
        m_db.reset(OpenArchiveForReading(path, &error));
        if (!m_db) return;
        for (const std::string& query : EntryQueries(EditedEvents(m_db.get()))) {
            Statement statement = Prepare(m_db.get(), query.c_str());
            if (!statement) continue;
            sqlite3_bind_int64(statement.get(), 1, session);
            const bool hasRow = sqlite3_step(statement.get()) == SQLITE_ROW;
            m_tables.push_back({std::move(statement), hasRow});
        }
    }

    bool Next(ReplayEntry* entry) override
    {
        // One pass reports every change it finds within microseconds, while
        // the receive thread may record chunks between its reports; passes
        // are at least 5 s apart.
        constexpr int64_t kOnePassUs = 1'000'000;
        for (;;) {
            Table* next = nullptr;
            for (Table& table : m_tables) {
                // The strict comparison leaves a tie to the earlier query, which is why the order
                // in EntryQueries matters: an added marker given seq 41 follows the chunk of seq
                // 41.
                if (table.hasRow && (!next || Seq(table) < Seq(*next))) next = &table;
            }
            if (!next) return false;
            *entry = EntryFrom(next->statement.get());
            // Stepped only after EntryFrom has copied the row, since the step replaces it.
            next->hasRow = sqlite3_step(next->statement.get()) == SQLITE_ROW;
            if (entry->request != kDtcPass) return true;
            // Measured from the first report of a pass, as skipped ones do not move m_lastPassUs.
            // Reports at 7,000,000, 7,000,040 and 12,000,000 give two entries: the second is 40 us
            // after the first and is dropped, the third starts a new pass.
            if (entry->tUs - m_lastPassUs < kOnePassUs) continue;
            m_lastPassUs = entry->tUs;
            return true;
        }
    }

private:
    // While hasRow is true the statement stands on a row not yet handed out; Seq may be asked only
    // then.
    struct Table {
        Statement statement;
        bool hasRow;
    };
    static sqlite3_int64 Seq(const Table& table) { return sqlite3_column_int64(table.statement.get(), 0); }

    // Declared before m_tables so that it is destroyed after them: sqlite3_close refuses to close
    // a connection that still has unfinalized statements.
    Database m_db;
    std::vector<Table> m_tables;
    // One pass length before zero, so that a report at time 0 is still handed out.
    int64_t m_lastPassUs = -1'000'000;
};

// Keeps just the path and the id, so it outlives the connection ReadRecording used, and each
// cursor starts at the beginning, independent of the others.
class ArchiveEntries : public ReplayEntries {
public:
    ArchiveEntries(std::string path, sqlite3_int64 session) : m_path(std::move(path)), m_session(session) {}
    std::unique_ptr<Cursor> Open() const override { return std::make_unique<ArchiveCursor>(m_path, m_session); }

private:
    std::string m_path;
    sqlite3_int64 m_session;
};

}  // namespace

bool ReadRecording(const std::string& path, const std::string& session, Recording* recording, std::string* error)
{
    Database db(OpenArchiveForReading(path, error), sqlite3_close);
    if (!db) return false;
    Statement header =
        Prepare(db.get(), session == "last" ? "SELECT id, started_utc, utc_offset_minutes, settings FROM sessions "
                                              "ORDER BY id DESC LIMIT 1"
                                            : "SELECT id, started_utc, utc_offset_minutes, settings FROM sessions "
                                              "WHERE id = ?1");
    if (!header) {
        *error = sqlite3_errmsg(db.get());
        return false;
    }
    if (session != "last") sqlite3_bind_text(header.get(), 1, session.c_str(), -1, SQLITE_TRANSIENT);
    if (sqlite3_step(header.get()) != SQLITE_ROW) {
        *error = session == "last" ? "the archive holds no session" : "no session " + session;
        return false;
    }
    const sqlite3_int64 id = sqlite3_column_int64(header.get(), 0);
    if (!ParseUtc(Text(header.get(), 1), recording)) {
        *error = "session " + std::to_string(id) + " has no readable start";
        return false;
    }
    recording->utcOffsetMinutes = sqlite3_column_int(header.get(), 2);
    recording->settings = Text(header.get(), 3);

    if (!KnowsEveryEventKind(db.get(), id, error)) return false;
    Statement length = Prepare(db.get(), LengthQuery(EditedEvents(db.get())).c_str());
    if (!length) {
        *error = sqlite3_errmsg(db.get());
        return false;
    }
    sqlite3_bind_int64(length.get(), 1, id);
    const int step = sqlite3_step(length.get());
    recording->lengthUs = step == SQLITE_ROW ? sqlite3_column_int64(length.get(), 0) : 0;
    recording->entries = std::make_shared<ArchiveEntries>(path, id);
    if (step != SQLITE_ROW || !ReadMarks(db.get(), id, recording) || !ReadCycleEnds(db.get(), id, recording)) {
        *error = sqlite3_errmsg(db.get());
        return false;
    }
    return true;
}
