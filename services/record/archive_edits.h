#pragma once
// What the viewer changes in an archive after a session was recorded: a
// session's name and note, markers added while looking at it, and the
// session's removal. These live in tables of their own, made when first
// needed, so that a program that records into the same archive (an older
// one included) goes on as it was, and an archive without them has none.
#include <cstdint>
#include <string>

#include "record/archive_open.h"

// The tables' names, for the readers.
inline constexpr const char* kSessionLabelsTable = "session_labels";
inline constexpr const char* kAddedMarkersTable = "added_markers";

// False with *error when the archive cannot be written or holds no such session.
bool LabelSession(const std::string& path, int64_t session, const std::string& name, const std::string& note,
                  std::string* error);
// A marker at tUs (the session's own microseconds), kept apart from those
// put in while it was recorded.
bool AddMarkerLater(const std::string& path, int64_t session, int64_t tUs, const std::string& note, std::string* error);
// Everything of the session, at once; a session still being recorded is refused.
bool DeleteSession(const std::string& path, int64_t session, std::string* error);

// Whether the database has the table (an archive the viewer never changed lacks them).
bool HasTable(sqlite3* db, const char* table);
