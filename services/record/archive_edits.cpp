/*
 * Changes a recorded session after the fact: labels it, adds a marker to it or removes it. Each of
 * these edits opens its own connection, which creates the edit tables where they are missing,
 * confirms that the session exists and only then writes. Removal first consults the session
 * listing, so that a session still being recorded is left alone, and then deletes in one
 * transaction. A failure comes back as false with its text in *error, and the connection closes
 * itself on the way out.
 */
#include "record/archive_edits.h"

#include <chrono>
#include <memory>
#include <vector>

#include "common/iso_time.h"
#include "record/archive_listing.h"

namespace {

using Database = std::unique_ptr<sqlite3, int (*)(sqlite3*)>;
using Statement = std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)>;

constexpr int kBusyTimeoutMs = 10'000;  // a recorder's commit

// A session has at most one label, as session_id is the key there. The markers have no key, so a
// session can hold many, even two at the same time with the same note.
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

bool AddMarkerLater(const std::string& path, int64_t session, int64_t tUs, const std::string& note, std::string* error)
{
    const Database db = OpenForEdit(path, error);
    return db && HasSession(db.get(), session, error) &&
           Run(db.get(), "INSERT INTO added_markers(t_us, note, added_utc, session_id) VALUES(?1, ?2, ?3, ?4)", session,
               // The column's INTEGER affinity stores the time as a number.
               {std::to_string(tUs), note, UtcIsoTime(NowMs())}, error);
}

bool DeleteSession(const std::string& path, int64_t session, std::string* error)
{
    // An id that is not in the list passes this loop and is refused by HasSession below. A session
    // cut off by its writer's death does not count as recording and can be deleted.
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
    // Takes the write lock before the first delete, waiting up to the busy time-out, so that
    // another writer cannot get in between the deletes.
    if (sqlite3_exec(db.get(), "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) {
        *error = sqlite3_errmsg(db.get());
        return false;
    }
    // The edit tables are sure to exist, since OpenForEdit made them. A table name cannot be a
    // bound parameter, so it is joined into the SQL from these constants.
    for (const char* table : {"chunks", "requests", "events", "cycles", kSessionLabelsTable, kAddedMarkersTable}) {
        const std::string sql = std::string("DELETE FROM ") + table + " WHERE session_id = ?1";
        if (!Run(db.get(), sql.c_str(), session, {}, error)) {
            sqlite3_exec(db.get(), "ROLLBACK", nullptr, nullptr, nullptr);
            return false;
        }
    }
    if (!Run(db.get(), "DELETE FROM sessions WHERE id = ?1", session, {}, error) ||
        sqlite3_exec(db.get(), "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
        // Run has already written its message, a failed COMMIT has not. It is read before the
        // ROLLBACK, which would replace it, and a COMMIT that failed as busy leaves the
        // transaction open to be rolled back.
        if (error->empty()) *error = sqlite3_errmsg(db.get());
        sqlite3_exec(db.get(), "ROLLBACK", nullptr, nullptr, nullptr);
        return false;
    }
    return true;
}
