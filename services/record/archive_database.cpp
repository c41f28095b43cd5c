#include "record/archive_database.h"

#include <chrono>
#include <filesystem>
#include <thread>

#include "platform/paths/utf8_path.h"
#include "data/decode.h"
#include "data/readings.h"
#include "platform/process.h"

namespace {

constexpr int kBusyTimeoutMs = 10'000;  // another program's commit

std::string CycleColumns()
{
    std::string columns;
    for (const Reading& reading : Readings()) {
        columns += std::string(",\n  ") + reading.column + (reading.decimals == 0 ? " INTEGER" : " REAL") + " NOT NULL";
    }
    for (int slot = 1; slot <= kMonitorSlots; ++slot) {
        columns += ",\n  monitor_" + std::to_string(slot) + "_address INTEGER NOT NULL";
        columns += ",\n  monitor_" + std::to_string(slot) + "_value INTEGER NOT NULL";
    }
    return columns;
}

// The schema of version kSchemaVersion.
std::string ArchiveSchema()
{
    return R"(CREATE TABLE sessions(
  id INTEGER PRIMARY KEY,
  started_utc TEXT NOT NULL,
  utc_offset_minutes INTEGER NOT NULL,
  ended_utc TEXT,
  length_us INTEGER,
  port TEXT NOT NULL,
  device TEXT NOT NULL,
  program_version TEXT NOT NULL,
  settings TEXT NOT NULL,
  identification TEXT,
  writer_pid INTEGER NOT NULL
);
CREATE TABLE chunks(
  session_id INTEGER NOT NULL REFERENCES sessions(id),
  seq INTEGER NOT NULL,
  t_us INTEGER NOT NULL,
  end_us INTEGER NOT NULL,
  direction TEXT NOT NULL CHECK(direction IN ('read', 'write')),
  bytes BLOB NOT NULL,
  PRIMARY KEY(session_id, seq)
) WITHOUT ROWID;
CREATE TABLE requests(
  session_id INTEGER NOT NULL REFERENCES sessions(id),
  seq INTEGER NOT NULL,
  t_us INTEGER NOT NULL,
  kind TEXT NOT NULL,
  value TEXT NOT NULL,
  PRIMARY KEY(session_id, seq)
) WITHOUT ROWID;
CREATE TABLE events(
  session_id INTEGER NOT NULL REFERENCES sessions(id),
  seq INTEGER NOT NULL,
  t_us INTEGER NOT NULL,
  kind TEXT NOT NULL,
  detail TEXT NOT NULL,
  PRIMARY KEY(session_id, seq)
) WITHOUT ROWID;
CREATE TABLE cycles(
  session_id INTEGER NOT NULL REFERENCES sessions(id),
  seq INTEGER NOT NULL,
  t_us INTEGER NOT NULL)" +
           CycleColumns() + R"(,
  PRIMARY KEY(session_id, seq)
) WITHOUT ROWID;
)";
}

}  // namespace

ArchiveDatabase::~ArchiveDatabase()
{
    for (sqlite3_stmt* statement : m_statements) sqlite3_finalize(statement);
    if (m_db) sqlite3_close(m_db);
}

bool ArchiveDatabase::Fail(const std::string& what)
{
    m_error = what + (m_db ? std::string(": ") + sqlite3_errmsg(m_db) : std::string());
    return false;
}

bool ArchiveDatabase::Execute(const char* sql)
{
    return sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) == SQLITE_OK || Fail(sql);
}

sqlite3_stmt* ArchiveDatabase::Prepare(const std::string& sql)
{
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(m_db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
        Fail("prepare");
        return nullptr;
    }
    m_statements.push_back(statement);
    return statement;
}

bool ArchiveDatabase::Open(const std::string& path, const std::string& programVersion)
{
    m_programVersion = programVersion;
    std::error_code ignored;
    const std::filesystem::path folder = Utf8Path(path).parent_path();
    if (!folder.empty()) std::filesystem::create_directories(folder, ignored);
    if (sqlite3_open_v2(path.c_str(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        return Fail("cannot open");
    }
    sqlite3_busy_timeout(m_db, kBusyTimeoutMs);
    // A second program setting up the same archive at the same moment can
    // hold it beyond the busy handler's reach (the switch to WAL): try again.
    const auto giveUpAt = std::chrono::steady_clock::now() + std::chrono::milliseconds(kBusyTimeoutMs);
    while (!SetUp()) {
        const int code = sqlite3_errcode(m_db) & 0xFF;
        if ((code != SQLITE_BUSY && code != SQLITE_LOCKED) || std::chrono::steady_clock::now() > giveUpAt) return false;
        if (sqlite3_get_autocommit(m_db) == 0) sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return Prepared();
}

// WAL: a reader never blocks the writer, and a kill loses at most the
// transaction under way. FULL syncs each commit (one a second), so that a
// power cut, too, loses only the second under way and not every commit
// since the last checkpoint. The WAL is kept small, checkpointed at 64
// pages (256 KiB) and cut back to that after: on a board's small disk it
// must not hold the room the recording needs (it holds a page again for
// each commit that changes it). The schema is made once, by whoever comes
// first.
bool ArchiveDatabase::SetUp()
{
    if (!Execute("PRAGMA journal_mode=WAL") || !Execute("PRAGMA synchronous=FULL") ||
        !Execute("PRAGMA wal_autocheckpoint=64") || !Execute("PRAGMA journal_size_limit=262144"))
        return false;
    if (!Execute("BEGIN IMMEDIATE")) return false;
    sqlite3_stmt* version = nullptr;
    sqlite3_prepare_v2(m_db, "PRAGMA user_version", -1, &version, nullptr);
    const int found = sqlite3_step(version) == SQLITE_ROW ? sqlite3_column_int(version, 0) : -1;
    sqlite3_finalize(version);
    if (found == 0) {
        const std::string create = ArchiveSchema() + "PRAGMA user_version=" + std::to_string(kSchemaVersion) + ";";
        if (!Execute(create.c_str())) return false;
    } else if (found != kSchemaVersion) {
        Execute("ROLLBACK");
        m_error = "schema version " + std::to_string(found) + ", not " + std::to_string(kSchemaVersion);
        return false;
    }
    return Execute("COMMIT");
}

// A write that failed for want of room left the WAL as large as it grew:
// its pages go into the archive and the file is emptied, so that the room
// that came back is the recording's. A reader holding the WAL keeps it
// (the checkpoint gives up at the busy time-out).
void ArchiveDatabase::GiveBackTheLogsRoom()
{
    sqlite3_wal_checkpoint_v2(m_db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
}

bool ArchiveDatabase::Prepared()
{
    std::string cycle = "INSERT INTO cycles VALUES(?,?,?";
    for (size_t i = 0; i < Readings().size() + 2 * kMonitorSlots; ++i) cycle += ",?";
    m_insertChunk = Prepare("INSERT INTO chunks VALUES(?,?,?,?,?,?)");
    m_insertRequest = Prepare("INSERT INTO requests VALUES(?,?,?,?,?)");
    m_insertEvent = Prepare("INSERT INTO events VALUES(?,?,?,?,?)");
    m_insertCycle = Prepare(cycle + ")");
    m_insertSession = Prepare(
        "INSERT INTO sessions(started_utc, utc_offset_minutes, port, device, program_version, settings, writer_pid) "
        "VALUES(?,?,?,?,?,?,?)");
    m_endSession = Prepare("UPDATE sessions SET ended_utc=?, length_us=? WHERE id=?");
    m_setIdentification = Prepare("UPDATE sessions SET identification=? WHERE id=?");
    return m_insertChunk && m_insertRequest && m_insertEvent && m_insertCycle && m_insertSession && m_endSession &&
           m_setIdentification;
}

// All or nothing: a batch that fails leaves the archive, and what this
// object knows of the session open in it, as they were, for a try again.
bool ArchiveDatabase::Store(const std::vector<ArchiveItem>& items)
{
    const sqlite3_int64 sessionBefore = m_sessionId;
    const std::string identificationBefore = m_identification;
    if (!Execute("BEGIN IMMEDIATE")) return false;
    bool stored = true;
    for (const ArchiveItem& item : items) {
        if (!(stored = StoreItem(item))) break;
    }
    if (stored && Execute("COMMIT")) return true;
    const std::string error = m_error;
    if (sqlite3_get_autocommit(m_db) == 0) sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    m_error = error;
    m_sessionId = sessionBefore;
    m_identification = identificationBefore;
    return false;
}

namespace {

bool Run(sqlite3_stmt* statement)
{
    const int result = sqlite3_step(statement);
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    return result == SQLITE_DONE;
}

void BindText(sqlite3_stmt* statement, int index, const std::string& text)
{
    sqlite3_bind_text(statement, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

}  // namespace

bool ArchiveDatabase::StoreItem(const ArchiveItem& item)
{
    using Kind = ArchiveItem::Kind;
    if (item.kind == Kind::kSessionStart) return StartSession(item);
    if (m_sessionId == 0) return true;  // nothing belongs to no session
    sqlite3_stmt* statement = nullptr;
    switch (item.kind) {
        case Kind::kSessionEnd: return EndSession(item);
        case Kind::kCycle: return StoreCycle(item);
        case Kind::kChunk:
            statement = m_insertChunk;
            sqlite3_bind_int64(statement, 4, item.endUs);
            sqlite3_bind_text(statement, 5, item.read ? "read" : "write", -1, SQLITE_STATIC);
            sqlite3_bind_blob(statement, 6, item.bytes.data(), static_cast<int>(item.bytes.size()), SQLITE_TRANSIENT);
            break;
        case Kind::kRequest:
        case Kind::kEvent:
            statement = item.kind == Kind::kRequest ? m_insertRequest : m_insertEvent;
            BindText(statement, 4, item.what);
            BindText(statement, 5, item.text);
            break;
        default: return true;
    }
    sqlite3_bind_int64(statement, 1, m_sessionId);
    sqlite3_bind_int64(statement, 2, item.seq);
    sqlite3_bind_int64(statement, 3, item.tUs);
    return Run(statement) || Fail("store");
}

bool ArchiveDatabase::StartSession(const ArchiveItem& item)
{
    sqlite3_stmt* statement = m_insertSession;
    BindText(statement, 1, item.utc);
    sqlite3_bind_int(statement, 2, item.utcOffsetMinutes);
    BindText(statement, 3, item.port);
    BindText(statement, 4, item.device);
    BindText(statement, 5, m_programVersion);
    BindText(statement, 6, item.settings);
    sqlite3_bind_int64(statement, 7, ThisWriterMark());
    if (!Run(statement)) return Fail("start a session");
    m_sessionId = sqlite3_last_insert_rowid(m_db);
    m_identification.clear();
    return true;
}

bool ArchiveDatabase::EndSession(const ArchiveItem& item)
{
    sqlite3_stmt* statement = m_endSession;
    BindText(statement, 1, item.utc);
    sqlite3_bind_int64(statement, 2, item.tUs);
    sqlite3_bind_int64(statement, 3, m_sessionId);
    if (!Run(statement)) return Fail("end a session");
    m_sessionId = 0;
    return true;
}

bool ArchiveDatabase::StoreCycle(const ArchiveItem& item)
{
    const DataBlocks& blocks = item.data.blocks;
    // The identification text, once message 4 has brought one.
    const std::string identification =
        blocks.Msg4Data != StartBlocks().Msg4Data ? IdentificationLine(blocks) : std::string();
    if (!identification.empty() && identification != m_identification) {
        sqlite3_stmt* update = m_setIdentification;
        BindText(update, 1, identification);
        sqlite3_bind_int64(update, 2, m_sessionId);
        if (!Run(update)) return Fail("store the identification");
        m_identification = identification;
    }
    sqlite3_stmt* statement = m_insertCycle;
    sqlite3_bind_int64(statement, 1, m_sessionId);
    sqlite3_bind_int64(statement, 2, item.seq);
    sqlite3_bind_int64(statement, 3, item.tUs);
    int index = 4;
    for (const Reading& reading : Readings()) {
        const double value = reading.value(blocks, item.filtered);
        if (reading.decimals == 0) {
            sqlite3_bind_int64(statement, index++, static_cast<sqlite3_int64>(value));
        } else {
            sqlite3_bind_double(statement, index++, value);
        }
    }
    for (int slot = 0; slot < kMonitorSlots; ++slot) {
        sqlite3_bind_int(statement, index++, item.data.monitorAddr[slot]);
        sqlite3_bind_int(statement, index++, item.data.monitorValue[slot]);
    }
    return Run(statement) || Fail("store a cycle");
}
