#pragma once
// What the viewer changes in an archive after a session was recorded: a
// session's name and note, markers added while looking at it, markers
// edited or deleted (a recorded one's change kept apart from the recording,
// which stays as it was made), and the session's removal. These live in tables of their own, made when first
// needed, so that a program that records into the same archive (an older
// one included) goes on as it was, and an archive without them has none.
#include <cstdint>
#include <string>

#include "record/archive_open.h"

// The tables' names, for the readers.
inline constexpr const char* kSessionLabelsTable = "session_labels";
inline constexpr const char* kAddedMarkersTable = "added_markers";
inline constexpr const char* kMarkerEditsTable = "marker_edits";

// A marker of an archive's session: a recorded one by its event's seq, one
// added later by its row.
struct MarkerRef {
    int64_t id = 0;
    bool addedLater = false;
};

// False with *error when the archive cannot be written or holds no such session.
bool LabelSession(const std::string& path, int64_t session, const std::string& name, const std::string& note,
                  std::string* error);
// A marker at tUs (the session's own microseconds), kept apart from those
// put in while it was recorded.
// *id, when asked: the marker's, for an edit later.
bool AddMarkerLater(const std::string& path, int64_t session, int64_t tUs, const std::string& note, std::string* error,
                    int64_t* id = nullptr);
// The marker's note changed, or the marker gone; false with *error when
// the session holds no such marker.
bool EditMarker(const std::string& path, int64_t session, MarkerRef marker, const std::string& note,
                std::string* error);
bool DeleteMarker(const std::string& path, int64_t session, MarkerRef marker, std::string* error);
// Everything of the session, at once; a session still being recorded is refused.
bool DeleteSession(const std::string& path, int64_t session, std::string* error);

// What a reader takes its events from, as a table in FROM: the recorded
// events with their markers as edited, the deleted ones left out.
std::string EditedEvents(sqlite3* db);

// Whether the database has the table (an archive the viewer never changed lacks them).
bool HasTable(sqlite3* db, const char* table);
