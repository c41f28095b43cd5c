#include "record/drive_reader.h"

#include <algorithm>
#include <memory>
#include <optional>

#include "data/readings.h"
#include "record/archive_edits.h"
#include "record/archive_open.h"

namespace {

using Statement = std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)>;

Statement Prepare(sqlite3* db, const std::string& sql)
{
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr);
    return Statement(statement, sqlite3_finalize);
}

std::string Text(sqlite3_stmt* row, int column)
{
    const auto* text = sqlite3_column_text(row, column);
    return text ? reinterpret_cast<const char*>(text) : "";
}

bool ReadCycles(sqlite3* db, int64_t session, DriveReadings* drive)
{
    std::string sql = "SELECT t_us";
    // Column names cannot be bound as parameters, so they are pasted in from the program's own
    // table of readings, whose order also fixes the order of the series.
    for (const Reading& reading : Readings()) sql += std::string(", ") + reading.column;
    Statement cycles = Prepare(db, sql + " FROM cycles WHERE session_id = ?1 ORDER BY seq");
    if (!cycles) return false;
    sqlite3_bind_int64(cycles.get(), 1, session);
    // One series for each reading, even when the session has no cycles. Each row then adds one
    // value to every series, so they stay as long as the list of times.
    drive->values.assign(Readings().size(), {});
    int step;
    while ((step = sqlite3_step(cycles.get())) == SQLITE_ROW) {
        drive->seconds.push_back(static_cast<double>(sqlite3_column_int64(cycles.get(), 0)) / 1e6);
        // Column 0 is the time, so reading i is in column i + 1. A NULL is read as 0.
        for (size_t i = 0; i < drive->values.size(); ++i) {
            drive->values[i].push_back(
                static_cast<float>(sqlite3_column_double(cycles.get(), static_cast<int>(i) + 1)));
        }
    }
    return step == SQLITE_DONE;
}

// A kind this program does not know is an archive it cannot read whole.
bool ReadEvents(sqlite3* db, int64_t session, DriveReadings* drive, std::string* error)
{
    Statement events =
        Prepare(db, "SELECT t_us, kind, detail, seq FROM " + EditedEvents(db) + " WHERE session_id = ?1 ORDER BY seq");
    if (!events) return false;
    sqlite3_bind_int64(events.get(), 1, session);
    int step;
    while ((step = sqlite3_step(events.get())) == SQLITE_ROW) {
        const std::string name = Text(events.get(), 1);
        const std::optional<EventKind> kind = ParseEventKind(name);
        if (!kind) {
            *error = "session " + std::to_string(session) + " holds events of a kind this version does not know (\"" +
                     name + "\"): it was recorded by a newer one";
            return false;
        }
        ChartEvent::Kind chartKind;
        if (!ChartKindOf(*kind, &chartKind)) continue;
        drive->events.push_back({chartKind, static_cast<double>(sqlite3_column_int64(events.get(), 0)) / 1e6,
                                 Text(events.get(), 2), false, sqlite3_column_int64(events.get(), 3)});
    }
    return step == SQLITE_DONE;
}

// Markers the viewer put on the drive later, each among the events at its time.
bool ReadAddedMarkers(sqlite3* db, int64_t session, DriveReadings* drive)
{
    if (!HasTable(db, kAddedMarkersTable)) return true;
    Statement markers =
        Prepare(db, "SELECT t_us, note, rowid FROM added_markers WHERE session_id = ?1 ORDER BY t_us, rowid");
    if (!markers) return false;
    sqlite3_bind_int64(markers.get(), 1, session);
    int step;
    std::vector<ChartEvent> added;
    while ((step = sqlite3_step(markers.get())) == SQLITE_ROW) {
        added.push_back({ChartEvent::Kind::kMarker, static_cast<double>(sqlite3_column_int64(markers.get(), 0)) / 1e6,
                         Text(markers.get(), 1), true, sqlite3_column_int64(markers.get(), 2)});
    }
    std::vector<ChartEvent> merged;
    std::merge(drive->events.begin(), drive->events.end(), added.begin(), added.end(), std::back_inserter(merged),
               [](const ChartEvent& a, const ChartEvent& b) { return a.seconds < b.seconds; });
    drive->events = std::move(merged);
    return step == SQLITE_DONE;
}

}  // namespace

bool ReadDrive(const std::string& path, int64_t session, DriveReadings* drive, std::string* error)
{
    sqlite3* opened = OpenArchiveForReading(path, error);
    if (!opened) return false;
    const std::unique_ptr<sqlite3, int (*)(sqlite3*)> db(opened, sqlite3_close);
    *drive = {};
    if (!ReadCycles(db.get(), session, drive) || !ReadEvents(db.get(), session, drive, error) ||
        !ReadAddedMarkers(db.get(), session, drive)) {
        // Only ReadEvents writes a message of its own, for an unknown kind, and that one is kept.
        // An empty *error means SQLite failed, so its message is used; the caller must therefore
        // pass *error in empty.
        if (error->empty()) *error = sqlite3_errmsg(db.get());
        return false;
    }
    return true;
}
