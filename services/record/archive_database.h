#pragma once
// The archive's SQLite database: opens or creates it (schema version in
// user_version), and stores batches of items, one transaction each. Used by
// one thread at a time; several processes may write one archive at once.
#include <sqlite3.h>

#include <string>
#include <vector>

#include "record/archive_item.h"

class ArchiveDatabase {
public:
    static constexpr int kSchemaVersion = 1;

    ArchiveDatabase() = default;
    ~ArchiveDatabase();
    ArchiveDatabase(const ArchiveDatabase&) = delete;
    ArchiveDatabase& operator=(const ArchiveDatabase&) = delete;

    // Opens for writing, creating the archive and its folder when needed;
    // false with Error() set when it cannot.
    bool Open(const std::string& path, const std::string& programVersion);
    // Stores the items in one transaction; false with Error() set on failure.
    bool Store(const std::vector<ArchiveItem>& items);
    const std::string& Error() const { return m_error; }
    // Checkpoints the WAL and empties its file, before a store is tried
    // again after one failed.
    void GiveBackTheLogsRoom();

private:
    bool SetUp();
    bool Prepared();
    bool Execute(const char* sql);
    bool Fail(const std::string& what);
    bool StoreItem(const ArchiveItem& item);
    bool StartSession(const ArchiveItem& item);
    bool EndSession(const ArchiveItem& item);
    bool StoreCycle(const ArchiveItem& item);
    sqlite3_stmt* Prepare(const std::string& sql);

    sqlite3* m_db = nullptr;
    std::string m_error;
    std::string m_programVersion;
    sqlite3_int64 m_sessionId = 0;  // 0: no session open
    std::string m_identification;
    std::vector<sqlite3_stmt*> m_statements;
    sqlite3_stmt* m_insertChunk = nullptr;
    sqlite3_stmt* m_insertRequest = nullptr;
    sqlite3_stmt* m_insertEvent = nullptr;
    sqlite3_stmt* m_insertCycle = nullptr;
    sqlite3_stmt* m_insertSession = nullptr;
    sqlite3_stmt* m_endSession = nullptr;
    sqlite3_stmt* m_setIdentification = nullptr;
};
