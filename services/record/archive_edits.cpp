#include "record/archive_edits.h"

#include <chrono>
#include <memory>
#include <vector>

#include "common/event_kind.h"
#include "common/iso_time.h"
#include "record/archive_listing.h"

namespace {

using Database = std::unique_ptr<sqlite3, int (*)(sqlite3*)>;
using Statement = std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)>;

constexpr int kBusyTimeoutMs = 10'000;  // a recorder's commit

const char* const kEditTables = R"(
CREATE TABLE IF NOT EXISTS session_labels(
  session_id INTEGER PRIMARY KEY REFERENCES sessions(id),
  name TEXT NOT NULL,
  note TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS added_markers(
  session_id INTEGER NOT NULL REFERENCES sessions(id),
  t_us INTEGER NOT NULL,
  note TEXT NOT NULL,
  added_utc TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS marker_edits(
  session_id INTEGER NOT NULL REFERENCES sessions(id),
  seq INTEGER NOT NULL,
  note TEXT,
  edited_utc TEXT NOT NULL,
  PRIMARY KEY(session_id, seq)
);)";

// Open for writing, with the edit tables there; null with *error when not.
Database OpenForEdit(const std::string& path, std::string* error)
{
    sqlite3* db = nullptr;
    // Without SQLITE_OPEN_CREATE a wrong path fails here and leaves no new, empty archive behind.
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        *error = "cannot open " + path + " for writing: " + (db ? sqlite3_errmsg(db) : "out of memory");
        // A failed open can still hand back a handle that must be closed; closing null does
        // nothing. The message belongs to the handle, so it is copied first.
        sqlite3_close(db);
        return Database(nullptr, sqlite3_close);
    }
    Database opened(db, sqlite3_close);
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    if (sqlite3_exec(db, kEditTables, nullptr, nullptr, nullptr) != SQLITE_OK) {
        *error = "cannot change " + path + ": " + sqlite3_errmsg(db);
        return Database(nullptr, sqlite3_close);
    }
    return opened;
}

// SQLite does not enforce REFERENCES unless foreign_keys is on, and nothing here turns it on: this
// check is what keeps labels and markers from being stored for an unknown id.
bool HasSession(sqlite3* db, int64_t session, std::string* error)
{
    sqlite3_stmt* raw = nullptr;
    sqlite3_prepare_v2(db, "SELECT 1 FROM sessions WHERE id = ?1", -1, &raw, nullptr);
    const Statement row(raw, sqlite3_finalize);
    sqlite3_bind_int64(raw, 1, session);
    if (sqlite3_step(raw) == SQLITE_ROW) return true;
    *error = "no session " + std::to_string(session);
    return false;
}

// Runs the statement with its values bound in order: texts, then the session.
bool Run(sqlite3* db, const char* sql, int64_t session, const std::vector<std::string>& texts, std::string* error)
{
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &raw, nullptr) != SQLITE_OK) {
        *error = sqlite3_errmsg(db);
        return false;
    }
    const Statement statement(raw, sqlite3_finalize);
    // With {name, note} the texts take ?1 and ?2 and the session ?3; with no texts the session is
    // ?1. The SQL must number its session placeholder last.
    int place = 1;
    for (const std::string& text : texts) sqlite3_bind_text(raw, place++, text.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int64(raw, place, session);
    if (sqlite3_step(raw) == SQLITE_DONE) return true;
    *error = sqlite3_errmsg(db);
    return false;
}

int64_t NowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

bool HasRecordedMarker(sqlite3* db, int64_t session, int64_t seq)
{
    sqlite3_stmt* raw = nullptr;
    sqlite3_prepare_v2(db, "SELECT 1 FROM events WHERE session_id = ?1 AND seq = ?2 AND kind = ?3", -1, &raw, nullptr);
    const Statement row(raw, sqlite3_finalize);
    sqlite3_bind_int64(raw, 1, session);
    sqlite3_bind_int64(raw, 2, seq);
    sqlite3_bind_text(raw, 3, EventKindName(EventKind::kMarker), -1, SQLITE_STATIC);
    return sqlite3_step(raw) == SQLITE_ROW;
}

// An added marker's row changed, or a recorded one's edit kept (note: none for deleted).
bool ChangeMarker(const std::string& path, int64_t session, MarkerRef marker, const std::string* note,
                  std::string* error)
{
    const Database db = OpenForEdit(path, error);
    if (!db || !HasSession(db.get(), session, error)) return false;
    const std::string id = std::to_string(marker.id);
    if (marker.addedLater) {
        const bool done =
            note
                ? Run(db.get(), "UPDATE added_markers SET note = ?1 WHERE rowid = ?2 AND session_id = ?3", session,
                      {*note, id}, error)
                : Run(db.get(), "DELETE FROM added_markers WHERE rowid = ?1 AND session_id = ?2", session, {id}, error);
        if (done && sqlite3_changes(db.get()) == 1) return true;
    } else if (HasRecordedMarker(db.get(), session, marker.id)) {
        const std::string sql = std::string("INSERT OR REPLACE INTO marker_edits(seq, note, edited_utc, session_id) ") +
                                (note ? "VALUES(?1, ?2, ?3, ?4)" : "VALUES(?1, NULL, ?2, ?3)");
        std::vector<std::string> texts{id};
        if (note) texts.push_back(*note);
        texts.push_back(UtcIsoTime(NowMs()));
        return Run(db.get(), sql.c_str(), session, texts, error);
    }
    if (error->empty()) *error = "session " + std::to_string(session) + " holds no such marker";
    return false;
}

}  // namespace

bool HasTable(sqlite3* db, const char* table)
{
    sqlite3_stmt* raw = nullptr;
    sqlite3_prepare_v2(db, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?1", -1, &raw, nullptr);
    const Statement row(raw, sqlite3_finalize);
    sqlite3_bind_text(raw, 1, table, -1, SQLITE_STATIC);
    return sqlite3_step(raw) == SQLITE_ROW;
}

// Replaces the whole row: an empty name or note overwrites the earlier one, so a caller changing
// one of them passes the other along.
bool LabelSession(const std::string& path, int64_t session, const std::string& name, const std::string& note,
                  std::string* error)
{
    const Database db = OpenForEdit(path, error);
    return db && HasSession(db.get(), session, error) &&
           Run(db.get(), "INSERT OR REPLACE INTO session_labels(name, note, session_id) VALUES(?1, ?2, ?3)", session,
               {name, note}, error);
}

bool AddMarkerLater(const std::string& path, int64_t session, int64_t tUs, const std::string& note, std::string* error,
                    int64_t* id)
{
    const Database db = OpenForEdit(path, error);
    const bool added =
        db && HasSession(db.get(), session, error) &&
        Run(db.get(), "INSERT INTO added_markers(t_us, note, added_utc, session_id) VALUES(?1, ?2, ?3, ?4)", session,
            // The column's INTEGER affinity stores the time as a number.
            {std::to_string(tUs), note, UtcIsoTime(NowMs())}, error);
    if (added && id) *id = sqlite3_last_insert_rowid(db.get());
    return added;
}

bool EditMarker(const std::string& path, int64_t session, MarkerRef marker, const std::string& note, std::string* error)
{
    return ChangeMarker(path, session, marker, &note, error);
}

bool DeleteMarker(const std::string& path, int64_t session, MarkerRef marker, std::string* error)
{
    return ChangeMarker(path, session, marker, nullptr, error);
}

std::string EditedEvents(sqlite3* db)
{
    if (!HasTable(db, kMarkerEditsTable)) return "events";
    return "(SELECT v.session_id, v.seq, v.t_us, v.kind, COALESCE(x.note, v.detail) AS detail FROM events v "
           "LEFT JOIN marker_edits x ON x.session_id = v.session_id AND x.seq = v.seq "
           "WHERE x.seq IS NULL OR x.note IS NOT NULL)";
}

bool DeleteSession(const std::string& path, int64_t session, std::string* error)
{
    std::vector<SessionSummary> sessions;
    if (!ListSessions(path, &sessions, error)) return false;
    for (const SessionSummary& s : sessions) {
        if (s.id == session && s.recording) {
            *error = "session " + std::to_string(session) + " is still being recorded";
            return false;
        }
    }
    const Database db = OpenForEdit(path, error);
    if (!db || !HasSession(db.get(), session, error)) return false;
    if (sqlite3_exec(db.get(), "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) {
        *error = sqlite3_errmsg(db.get());
        return false;
    }
    for (const char* table :
         {"chunks", "requests", "events", "cycles", kSessionLabelsTable, kAddedMarkersTable, kMarkerEditsTable}) {
        const std::string sql = std::string("DELETE FROM ") + table + " WHERE session_id = ?1";
        if (!Run(db.get(), sql.c_str(), session, {}, error)) {
            sqlite3_exec(db.get(), "ROLLBACK", nullptr, nullptr, nullptr);
            return false;
        }
    }
    if (!Run(db.get(), "DELETE FROM sessions WHERE id = ?1", session, {}, error) ||
        sqlite3_exec(db.get(), "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
        if (error->empty()) *error = sqlite3_errmsg(db.get());
        sqlite3_exec(db.get(), "ROLLBACK", nullptr, nullptr, nullptr);
        return false;
    }
    return true;
}
