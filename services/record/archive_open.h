#pragma once
// An archive opened only to be read. A copy on read-only media (a card, a
// folder not ours) cannot take the files WAL mode makes beside it; nobody
// writes it there either, so it is then read as immutable.
#include <sqlite3.h>

#include <initializer_list>
#include <string>

#include "common/event_kind.h"

// The open database, or null with *error set.
sqlite3* OpenArchiveForReading(const std::string& path, std::string* error);
// The kinds' stored names as an SQL list: 'receive timeout', 'cycle stalled'.
std::string SqlNames(std::initializer_list<EventKind> kinds);
