#include "record/archive_open.h"

#include <cctype>
#include <cstdio>

namespace {

// "file:" with every byte but the unreserved ones and '/' escaped.
std::string ImmutableUri(const std::string& path)
{
    std::string uri = "file:";
    for (const char c : path) {
        const auto byte = static_cast<unsigned char>(c);
        if (std::isalnum(byte) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
            uri += c;
        } else {
            // Two hex digits a byte: a blank becomes %20, and the fourth char holds the
            // terminator.
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", byte);
            uri += escaped;
        }
    }
    return uri + "?immutable=1";
}

// Opened, and able to read its schema.
sqlite3* TryOpen(const std::string& name, int flags, int* status)
{
    sqlite3* db = nullptr;
    *status = sqlite3_open_v2(name.c_str(), &db, flags, nullptr);
    if (*status == SQLITE_OK)
        *status = sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    return db;
}

}  // namespace

sqlite3* OpenArchiveForReading(const std::string& path, std::string* error)
{
    int status = SQLITE_OK;
    sqlite3* db = TryOpen(path, SQLITE_OPEN_READONLY, &status);
    // The low byte of an extended code is its primary code: 1544 (SQLITE_READONLY_DIRECTORY) gives
    // 8, SQLITE_READONLY.
    const int code = status & 0xFF;
    if (code == SQLITE_READONLY || code == SQLITE_CANTOPEN) {
        sqlite3_close(db);
        db = TryOpen(ImmutableUri(path), SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, &status);
    }
    if (status == SQLITE_OK) {
        sqlite3_busy_timeout(db, 10'000);
        return db;
    }
    *error = db ? sqlite3_errmsg(db) : "cannot open";
    sqlite3_close(db);
    return nullptr;
}

std::string SqlNames(std::initializer_list<EventKind> kinds)
{
    std::string names;
    for (const EventKind kind : kinds) names += std::string(names.empty() ? "'" : ", '") + EventKindName(kind) + "'";
    return names;
}
