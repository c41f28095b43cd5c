// What the viewer changes in a recorded archive: a session's name and note,
// markers added later, edited and deleted, and a session deleted, as the listing, the replay
// and the charts read them back.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "record/archive_edits.h"
#include "record/archive_listing.h"
#include "record/archive_reader.h"
#include "record/drive_reader.h"
#include "platform/process.h"
#include "record/session_archive.h"

namespace {

namespace fs = std::filesystem;

// Each test works on a new archive in a folder of its own. The process id in the folder's name
// keeps test programs that run at the same time apart.
class ArchiveEditsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = fs::temp_directory_path() / ("kestrane-edits-" + std::to_string(getpid()));
        // A run that broke off may have left its folder behind, and its sessions would shift the
        // ids the tests count on. Removing a folder that is not there is no error.
        fs::remove_all(folder);
        fs::create_directories(folder);
        path = (folder / "a.sqlite").string();
    }
    void TearDown() override { fs::remove_all(folder); }

    SessionArchive::Options ArchiveOptions() const
    {
        SessionArchive::Options options;
        options.path = path;
        options.programVersion = "9.9";
        options.deviceOf = [](const std::string&) { return "/dev/ttyUSB7"; };
        options.report = [](const std::string&) {};
        return options;
    }

    // A session with two read chunks, a recorded marker between them and a cycle after each.
    void Record(int sessions)
    {
        // The archive lives only as long as this call, so its writing is over before a test lists
        // or edits the file.
        SessionArchive archive(ArchiveOptions());
        const uint8_t bytes[] = {0xF4, 0x56, 0x08, 0xAE};
        for (int i = 0; i < sessions; ++i) {
            // The connection is at 0 on the clock that times the calls below, so their
            // microseconds are also the time into the session: 1'500'000 is 1.5 s.
            archive.Connected({0, 1'798'000'000'000, 0}, "COM1", "filtered=1");
            archive.BytesRead(1'000'000, bytes, 4);
            archive.CycleCompleted(1'000'000, LiveData{}, true);
            archive.Event(1'500'000, EventKind::kMarker, "recorded");
            archive.BytesRead(3'000'000, bytes, 4);
            archive.CycleCompleted(3'000'000, LiveData{}, true);
            // Ends the session. One without its end counts as still being recorded, and
            // DeleteSession would refuse it.
            archive.Disconnected(3'100'000);
        }
    }

    std::vector<SessionSummary> Sessions()
    {
        std::vector<SessionSummary> sessions;
        std::string error;
        // EXPECT and not ASSERT, since ASSERT can be used only in a function that returns nothing.
        // After a failure the list may be empty, and the tests index into it.
        EXPECT_TRUE(ListSessions(path, &sessions, &error)) << error;
        return sessions;
    }

    fs::path folder;
    std::string path;
    std::string error;
};

TEST_F(ArchiveEditsTest, ANameAndNoteShowWhereTheSessionsAreListed)
{
    Record(1);
    EXPECT_EQ(Sessions()[0].name, "");  // an archive the viewer never changed
    ASSERT_TRUE(LabelSession(path, 1, "Dyno day", "3rd gear pulls, new injectors", &error)) << error;
    // A second label replaces both the name and the note of the first.
    ASSERT_TRUE(LabelSession(path, 1, "Dyno day 2", "3rd gear pulls", &error)) << error;
    const SessionSummary s = Sessions()[0];
    EXPECT_EQ(s.name, "Dyno day 2");
    EXPECT_EQ(s.note, "3rd gear pulls");
    const std::string line = SessionLine(s);
    EXPECT_NE(line.find("  name: Dyno day 2  note: 3rd gear pulls"), std::string::npos) << line;
    EXPECT_FALSE(LabelSession(path, 7, "x", "", &error));
    EXPECT_EQ(error, "no session 7");
}

// Kept apart from the recorded markers, yet on the charts, the replay's
// ticks and its entries (so the exports carry it) in their places.
TEST_F(ArchiveEditsTest, AMarkerAddedLaterTakesItsPlaceAmongTheRecordedOnes)
{
    Record(1);
    // The later marker is added first, so the order checked below can come only from the times and
    // not from the order of adding.
    ASSERT_TRUE(AddMarkerLater(path, 1, 2'000'000, "WOT pull 3rd", &error)) << error;
    ASSERT_TRUE(AddMarkerLater(path, 1, 500'000, "idle", &error)) << error;
    // One recorded and two added: the listing counts them together.
    EXPECT_EQ(Sessions()[0].markers, 3);

    DriveReadings drive;
    ASSERT_TRUE(ReadDrive(path, 1, &drive, &error)) << error;
    std::vector<std::tuple<double, std::string, bool>> markers;
    for (const ChartEvent& e : drive.events) markers.emplace_back(e.seconds, e.text, e.addedLater);
    // The flag is what still tells the added markers from the recorded one once they are merged by
    // time.
    EXPECT_EQ(markers, (std::vector<std::tuple<double, std::string, bool>>{
                           {0.5, "idle", true}, {1.5, "recorded", false}, {2.0, "WOT pull 3rd", true}}));

    Recording recording;
    ASSERT_TRUE(ReadRecording(path, "1", &recording, &error)) << error;
    std::vector<std::pair<int64_t, std::string>> ticks;
    for (const ReplayMark& m : recording.marks) ticks.emplace_back(m.tUs, m.text);
    EXPECT_EQ(ticks, (std::vector<std::pair<int64_t, std::string>>{
                         {500'000, "idle"}, {1'500'000, "recorded"}, {2'000'000, "WOT pull 3rd"}}));
    // In the entries, after the last chunk that ended before it.
    std::vector<std::string> order;
    // The reads are at 1 s and 3 s, so the marker at 0.5 s comes before both, and those at 1.5 s
    // and 2 s fall between them. The completed cycles are no entries of their own.
    for (const ReplayEntry& e : AllEntries(recording)) {
        order.push_back(e.kind == ReplayEntry::Kind::kRead ? "read" : e.value);
    }
    EXPECT_EQ(order, (std::vector<std::string>{"idle", "read", "recorded", "WOT pull 3rd", "read"}));
}

// An edit reaches every reader as the marker it changed; the recorded
// marker's row stays as recorded.
TEST_F(ArchiveEditsTest, MarkersEditedAndDeletedReadSoEverywhereTheRecordingKeptAsMade)
{
    Record(1);
    int64_t added = 0;
    ASSERT_TRUE(AddMarkerLater(path, 1, 2'000'000, "WOT pull 3rd", &error, &added)) << error;
    ASSERT_TRUE(AddMarkerLater(path, 1, 2'500'000, "stray", &error)) << error;
    DriveReadings drive;
    ASSERT_TRUE(ReadDrive(path, 1, &drive, &error)) << error;
    const auto recorded = std::find_if(drive.events.begin(), drive.events.end(),
                                       [](const ChartEvent& e) { return e.text == "recorded"; });
    ASSERT_NE(recorded, drive.events.end());
    ASSERT_EQ(drive.events.back().text, "stray");
    const MarkerRef stray{drive.events.back().id, true};
    EXPECT_EQ(drive.events[drive.events.size() - 2].id, added);

    ASSERT_TRUE(EditMarker(path, 1, {recorded->id, false}, "tip-in", &error)) << error;
    ASSERT_TRUE(EditMarker(path, 1, {added, true}, "WOT pull 4th", &error)) << error;
    ASSERT_TRUE(DeleteMarker(path, 1, stray, &error)) << error;
    EXPECT_FALSE(DeleteMarker(path, 1, stray, &error));
    EXPECT_EQ(error, "session 1 holds no such marker");
    EXPECT_FALSE(EditMarker(path, 1, {recorded->id + 100, false}, "none", &error));

    const auto markersOf = [&] {
        DriveReadings read;
        EXPECT_TRUE(ReadDrive(path, 1, &read, &error)) << error;
        std::vector<std::string> notes;
        for (const ChartEvent& e : read.events) notes.push_back(e.text);
        return notes;
    };
    EXPECT_EQ(markersOf(), (std::vector<std::string>{"tip-in", "WOT pull 4th"}));
    Recording recording;
    ASSERT_TRUE(ReadRecording(path, "1", &recording, &error)) << error;
    std::vector<std::string> ticks, entries;
    for (const ReplayMark& m : recording.marks) ticks.push_back(m.text);
    for (const ReplayEntry& e : AllEntries(recording))
        if (e.kind != ReplayEntry::Kind::kRead) entries.push_back(e.value);
    EXPECT_EQ(ticks, (std::vector<std::string>{"tip-in", "WOT pull 4th"}));
    EXPECT_EQ(entries, ticks);
    EXPECT_EQ(Sessions()[0].markers, 2);

    // Deleted, the recorded marker is gone from every reader, and still in the recording.
    ASSERT_TRUE(DeleteMarker(path, 1, {recorded->id, false}, &error)) << error;
    EXPECT_EQ(markersOf(), (std::vector<std::string>{"WOT pull 4th"}));
    EXPECT_EQ(Sessions()[0].markers, 1);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    sqlite3_stmt* row = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT detail FROM events WHERE kind = 'marker'", -1, &row, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(row), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(row, 0)), "recorded");
    sqlite3_finalize(row);
    sqlite3_close(db);
}

TEST_F(ArchiveEditsTest, ADeletedSessionLeavesNothingAndTheOthersWhole)
{
    Record(2);
    ASSERT_TRUE(LabelSession(path, 1, "gone", "", &error)) << error;
    ASSERT_TRUE(AddMarkerLater(path, 1, 2'000'000, "gone too", &error)) << error;
    DriveReadings drive;
    ASSERT_TRUE(ReadDrive(path, 1, &drive, &error)) << error;
    ASSERT_TRUE(DeleteMarker(path, 1, {drive.events.front().id, false}, &error)) << error;
    ASSERT_TRUE(DeleteSession(path, 1, &error)) << error;
    const std::vector<SessionSummary> left = Sessions();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].id, 2);
    EXPECT_EQ(left[0].cycles, 2);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    for (const char* table :
         {"chunks", "requests", "events", "cycles", "session_labels", "added_markers", "marker_edits"}) {
        sqlite3_stmt* row = nullptr;
        const std::string sql = std::string("SELECT count(*) FROM ") + table + " WHERE session_id = 1";
        ASSERT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &row, nullptr), SQLITE_OK) << table;
        ASSERT_EQ(sqlite3_step(row), SQLITE_ROW);
        EXPECT_EQ(sqlite3_column_int(row, 0), 0) << table;
        sqlite3_finalize(row);
    }
    sqlite3_close(db);
    EXPECT_FALSE(DeleteSession(path, 1, &error));
    EXPECT_EQ(error, "no session 1");
}

TEST_F(ArchiveEditsTest, ASessionStillBeingRecordedIsNotDeleted)
{
    // Stays open through the whole test, so the deletion is tried on a file that its writer still
    // holds.
    SessionArchive archive(ArchiveOptions());
    archive.Connected({0, 1'798'000'000'000, 0}, "COM1", "filtered=1");
    // The writer commits once a second.
    std::vector<SessionSummary> listed;
    // Waits up to 5 s, 100 times 50 ms, for the session to appear. A listing that fails counts as
    // not there yet, as the file may not be ready to read.
    for (int i = 0; i < 100 && (!ListSessions(path, &listed, &error) || listed.empty()); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(DeleteSession(path, 1, &error));
    // The text matters: had the session never appeared, the deletion would fail as well, but with
    // "no session 1".
    EXPECT_EQ(error, "session 1 is still being recorded");
    archive.Disconnected(100);
}

// A session still open reads as recording while its writer runs: a writer
// of this kind of system is looked up, one of the other kind (a Windows
// program's, read on Linux) cannot be and is taken to run.
TEST_F(ArchiveEditsTest, AnOpenSessionReadsAsRecordingWhileItsWriterMayRun)
{
    Record(1);
    const int64_t ours = ThisWriterMark();
    const int64_t sign = ours < 0 ? -1 : 1;
    const struct {
        int64_t mark;
        bool recording;
    } cases[] = {
        {ours, true},
        {sign * 0x3FFFFFF0, false},  // of this kind, and no such process
        {-sign * 0x3FFFFFF0, true},  // of the other kind
    };
    for (const auto& c : cases) {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
        const std::string open = "UPDATE sessions SET ended_utc = NULL, writer_pid = " + std::to_string(c.mark);
        EXPECT_EQ(sqlite3_exec(db, open.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
        EXPECT_EQ(Sessions().at(0).recording, c.recording) << c.mark;
    }
}

}  // namespace
