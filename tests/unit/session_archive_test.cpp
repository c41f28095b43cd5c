// The session archive on disk: what a recorded connection leaves in it, read
// back with SQLite as a user would, and the failures that stop recording.
#include <gtest/gtest.h>
#include <sqlite3.h>
#ifndef _WIN32
#include <sys/resource.h>
#endif
#include <unistd.h>

#include <csignal>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "data/readings.h"
#include "record/archive_listing.h"
#include "record/archive_reader.h"
#include "record/drive_reader.h"
#include "record/session_archive.h"

namespace {

namespace fs = std::filesystem;

// Gives each test an empty folder, archive options that collect the reported lines, and a way to
// query the file. Tests let the archive go out of scope before they check its final contents.
class SessionArchiveTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = fs::temp_directory_path() / ("kestrane-archive-" + std::to_string(getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    SessionArchive::Options Options(const fs::path& path)
    {
        SessionArchive::Options options;
        options.path = path.string();
        options.programVersion = "9.9";
        options.deviceOf = [](const std::string&) { return "/dev/ttyUSB7"; };
        options.report = [this](const std::string& line) {
            // Reports can arrive on another thread while a test waits for them, so the list is
            // locked. The callback holds a pointer to the fixture, which must therefore outlive
            // the archive.
            std::lock_guard lock(reportsLock);
            reports.push_back(line);
        };
        return options;
    }

    // One value of a query on the archive, as text.
    std::string Query(const std::string& sql)
    {
        // Opens a connection of its own for each query, so it sees what has been committed and
        // nothing the archive still holds. Read-only mode also keeps it from creating a file that
        // isn't there.
        sqlite3* db = nullptr;
        sqlite3_open_v2((folder / "a.sqlite").string().c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_stmt* row = nullptr;
        // Stays in place when the statement doesn't compile or gives no row, so a missing table or
        // row differs from a stored NULL, which comes back as an empty string.
        std::string value = "(error)";
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &row, nullptr) == SQLITE_OK && sqlite3_step(row) == SQLITE_ROW) {
            const auto* text = sqlite3_column_text(row, 0);
            value = text ? reinterpret_cast<const char*>(text) : "";
        }
        // The text was copied above because its pointer dies with the statement. The statement
        // goes before the connection, which sqlite3_close would otherwise refuse to close. Both
        // calls accept null.
        sqlite3_finalize(row);
        sqlite3_close(db);
        return value;
    }

    fs::path folder;
    std::mutex reportsLock;
    std::vector<std::string> reports;
};

TEST_F(SessionArchiveTest, AConnectionLeavesItsSessionChunksRequestsEventsAndCycles)
{
    {
        // The inner scope destroys the archive before the checks. They don't wait or retry, so
        // they rely on everything handed over being stored by then.
        SessionArchive archive(Options(folder / "a.sqlite"));
        const int64_t at = 5'000'000;  // the session clock's stamps, in microseconds
        // The first stamp is the zero point for the session: at + 1000 is stored as 1000. The
        // second is the calendar time in milliseconds, and the 60 is the offset in minutes, stored
        // beside the UTC times without shifting them.
        archive.Connected({at, 1'798'000'000'123, 60}, "COM3", "port=COM3 baud=8192");
        const uint8_t echo[] = {0xF4, 0x56, 0x08, 0xAE};
        archive.BytesWritten(at + 1000, echo, 4);
        archive.BytesRead(at + 6000, echo, 2);
        // 1200 us after the first half, this read extends its chunk, which then runs from 6000 to
        // 7200.
        archive.BytesRead(at + 7200, echo + 2, 2);  // close behind the first: the same chunk
        archive.Request(at + 7300, "clear codes", "");
        // Only 800 us after the last read, less than the pause bridged above, so it is the request
        // that splits the chunk and not the time.
        archive.BytesRead(at + 8000, echo, 4);  // after a request: a chunk of its own
        archive.Event(at + 8100, EventKind::kDtc, "12:00:00 Logged DTC 86 LOW RATIO");
        LiveData data{StartBlocks(), {}, {}};
        // One count is 25 rpm: 40 * 25 = 1000, as the engine_speed_rpm column must show.
        data.blocks.Msg0Data[21] = 40;  // 1000 rpm unfiltered
        archive.CycleCompleted(at + 8000, data, false);
        archive.Disconnected(at + 2'500'000);
    }
    EXPECT_TRUE(reports.empty());
    EXPECT_EQ(Query("PRAGMA user_version"), "1");
    EXPECT_EQ(Query("SELECT port || ' ' || device || ' ' || program_version || ' ' || settings FROM sessions"),
              "COM3 /dev/ttyUSB7 9.9 port=COM3 baud=8192");
    // The end on the calendar is the start moved on by the monotonic length.
    EXPECT_EQ(Query("SELECT started_utc || ' ' || utc_offset_minutes || ' ' || ended_utc || ' ' || length_us "
                    "FROM sessions"),
              "2026-12-23T04:26:40.123Z 60 2026-12-23T04:26:42.623Z 2500000");
    EXPECT_EQ(Query("SELECT group_concat(direction || ':' || hex(bytes) || '@' || t_us || '-' || end_us, ' ') "
                    "FROM (SELECT * FROM chunks ORDER BY seq)"),
              "write:F45608AE@1000-1000 read:F45608AE@6000-7200 read:F45608AE@8000-8000");
    EXPECT_EQ(Query("SELECT t_us FROM cycles"), "8000");
    EXPECT_EQ(Query("SELECT kind FROM requests"), "clear codes");
    EXPECT_EQ(Query("SELECT kind || ': ' || detail FROM events"), "dtc: 12:00:00 Logged DTC 86 LOW RATIO");
    EXPECT_EQ(Query("SELECT engine_speed_rpm FROM cycles"), "1000");
    // The one order of the session: the request between the two reads.
    EXPECT_EQ(Query("SELECT (SELECT seq FROM requests) BETWEEN (SELECT min(seq) FROM chunks WHERE direction = 'read') "
                    "AND (SELECT max(seq) FROM chunks)"),
              "1");

    std::vector<SessionSummary> sessions;
    std::string error;
    ASSERT_TRUE(ListSessions((folder / "a.sqlite").string(), &sessions, &error)) << error;
    ASSERT_EQ(sessions.size(), 1u);
    // Disconnected was called, so the session has an end and must not be listed as broken off.
    EXPECT_EQ(sessions[0].cycles, 1);
    EXPECT_FALSE(sessions[0].endedUnexpectedly);
}

// Replay acts where the live session did: one DTC pass for reports the
// receive thread's chunks fell between, and the device going away.
TEST_F(SessionArchiveTest, ARecordingReadsBackForReplayInItsOrder)
{
    {
        SessionArchive archive(Options(folder / "a.sqlite"));
        archive.Connected({0, 1'798'000'000'000, 0}, "COM1", "filtered=1");
        const uint8_t bytes[] = {0xF4, 0x56, 0x08, 0xAE};
        // Two reports with the same time of day in their text, but with a read stored between
        // them. Replay must see them as one pass, placed where the first one stood.
        archive.Event(100, EventKind::kDtc, "12:00:05 Logged DTC 86 LOW RATIO");
        archive.BytesRead(200, bytes, 4);
        archive.Event(300, EventKind::kDtc, "12:00:05 New DTC 55 FUEL SYSTEM LEAN");
        archive.Request(400, "clear codes", "");
        archive.Event(500, EventKind::kDeviceLost, "");
        archive.Disconnected(600);
    }
    Recording recording;
    std::string error;
    ASSERT_TRUE(ReadRecording((folder / "a.sqlite").string(), "last", &recording, &error)) << error;
    EXPECT_EQ(recording.settings, "filtered=1");
    using K = ReplayEntry::Kind;
    std::vector<std::pair<K, std::string>> entries;
    for (const ReplayEntry& entry : AllEntries(recording)) entries.emplace_back(entry.kind, entry.request);
    // Six calls after Connected leave four entries: the second DTC report joins the first one's
    // pass, and the disconnect is no entry of its own.
    EXPECT_EQ(entries,
              (std::vector<std::pair<K, std::string>>{
                  {K::kRequest, kDtcPass}, {K::kRead, ""}, {K::kRequest, "clear codes"}, {K::kDeviceLost, ""}}));
    // The length runs to the last entry, the lost device at 500, not to the disconnect at 600.
    EXPECT_EQ(recording.lengthUs, 500);
    // The drive the charts show whole: the codes and the lost device on the axis, in seconds.
    DriveReadings drive;
    ASSERT_TRUE(ReadDrive((folder / "a.sqlite").string(), 1, &drive, &error)) << error;
    // Unlike the replay entries, the drive keeps both DTC reports with their own text and time,
    // which with the lost device makes three. The request is not among them.
    ASSERT_EQ(drive.events.size(), 3u);
    EXPECT_EQ(drive.events[1].kind, ChartEvent::Kind::kDtc);
    EXPECT_EQ(drive.events[1].text, "12:00:05 New DTC 55 FUEL SYSTEM LEAN");
    // Stamps in microseconds become seconds: 300 us is 300e-6.
    EXPECT_DOUBLE_EQ(drive.events[1].seconds, 300e-6);
    EXPECT_EQ(drive.events[2].kind, ChartEvent::Kind::kDeviceLost);
    // Sessions are picked by number, given as text, or by "last". The file holds one session, so 2
    // has to fail with a message and not fall back to another.
    EXPECT_FALSE(ReadRecording((folder / "a.sqlite").string(), "2", &recording, &error));
    EXPECT_EQ(error, "no session 2");

    // An event of a kind a newer version stored is said, not passed over.
    sqlite3* db = nullptr;
    // The row is inserted with plain SQL because the archive's Event takes an EventKind and so
    // can't be given an unknown name. Both readers must then refuse the session as a whole.
    sqlite3_open((folder / "a.sqlite").string().c_str(), &db);
    sqlite3_exec(db, "INSERT INTO events VALUES(1, 99, 550, 'tyre pressure', '')", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    EXPECT_FALSE(ReadRecording((folder / "a.sqlite").string(), "last", &recording, &error));
    EXPECT_NE(error.find("a kind this version does not know (\"tyre pressure\")"), std::string::npos) << error;
    EXPECT_FALSE(ReadDrive((folder / "a.sqlite").string(), 1, &drive, &error));
    EXPECT_NE(error.find("a kind this version does not know (\"tyre pressure\")"), std::string::npos) << error;
}

TEST_F(SessionArchiveTest, EveryReadingHasAColumn)
{
    {
        // Opened and closed without a connection: the tables must exist from the opening alone.
        SessionArchive archive(Options(folder / "a.sqlite"));
    }
    for (const Reading& reading : Readings()) {
        EXPECT_EQ(Query(std::string("SELECT count(*) FROM pragma_table_info('cycles') WHERE name = '") +
                        reading.column + "'"),
                  "1")
            << reading.column;
    }
}

TEST_F(SessionArchiveTest, AnArchiveThatCannotBeOpenedIsReportedOnceAndRecordsNothing)
{
    // A plain file where a folder is needed makes the open fail for every user, even one whom file
    // permissions would not stop.
    std::ofstream(folder / "a-file") << "not a folder";
    {
        SessionArchive archive(Options(folder / "a-file" / "a.sqlite"));
        archive.Connected({}, "COM1", "");
        const uint8_t byte = 0;
        // The calls after the failed open must neither crash nor report again: a hundred reads and
        // a disconnect still leave one line.
        for (int i = 0; i < 100; ++i) archive.BytesRead(i * 10'000, &byte, 1);
        archive.Disconnected(1'000'000);
    }
    ASSERT_EQ(reports.size(), 1u);
    // rfind from position 0 tests for a prefix, so the reason after the path is left open.
    EXPECT_EQ(reports[0].rfind("<record error: cannot open " + (folder / "a-file" / "a.sqlite").string() + ": ", 0), 0u)
        << reports[0];
}

TEST_F(SessionArchiveTest, AnArchiveOfANewerSchemaIsLeftAlone)
{
    sqlite3* db = nullptr;
    sqlite3_open((folder / "a.sqlite").string().c_str(), &db);
    sqlite3_exec(db, "PRAGMA user_version=7", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    {
        // No Connected call is needed for the report, as the version is checked without one.
        SessionArchive archive(Options(folder / "a.sqlite"));
    }
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].find("schema version 7, not 1"), std::string::npos) << reports[0];
    // The version must still be 7: a refused archive is not stamped with this program's own
    // number.
    EXPECT_EQ(Query("PRAGMA user_version"), "7");
}

// A disk that fills and then has room again pauses the recording and brings
// it back: what the hold kept is stored, what it let go is one gap event,
// and a line each says so.
// A full disk is made with a file size limit, which is POSIX's.
#ifndef _WIN32
TEST_F(SessionArchiveTest, ARecordingThatFailsTriesAgainAndMarksTheGap)
{
    SessionArchive::Options options = Options(folder / "a.sqlite");
    // Short intervals keep the test quick, and the small hold makes the cycles sent during the
    // failure overflow it, so that some are lost.
    options.commitEvery = std::chrono::milliseconds(20);
    options.retryEvery = std::chrono::milliseconds(50);
    options.holdLimitBytes = 20'000;
    // Waits up to 300 * 10 ms = 3 s for the nth report. The lock is released before each sleep, or
    // the reporting thread could not add its line.
    const auto reported = [&](size_t n) {
        for (int i = 0; i < 300; ++i) {
            {
                std::lock_guard lock(reportsLock);
                if (reports.size() >= n) return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    };
    const LiveData data{StartBlocks(), {}, {}};
    uint64_t lost = 0;
    {
        SessionArchive archive(std::move(options));
        archive.Connected({0, 1'798'000'000'000, 0}, "COM1", "port=COM1");
        archive.CycleCompleted(1'000, data, true);
        // The session and its first cycle must be on disk before the limit falls, so the failure
        // hits a recording already under way. Until the table exists the query gives "(error)",
        // which just means another round.
        for (int i = 0; i < 300 && Query("SELECT count(*) FROM cycles") != "1"; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_EQ(Query("SELECT count(*) FROM cycles"), "1");

        // The disk is full: nothing more may grow a file.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{};
        getrlimit(RLIMIT_FSIZE, &limit);
        const rlimit before = limit;
        // Just the soft limit is lowered, since a process may raise that again without privileges.
        // With SIGXFSZ ignored, a write past the limit fails with an error, where the signal's
        // default action would end the process.
        limit.rlim_cur = 1;
        setrlimit(RLIMIT_FSIZE, &limit);
        for (int cycle = 2; cycle < 200; ++cycle) archive.CycleCompleted(cycle * 1'000, data, true);
        // Kept and asserted only after the limit is restored: a failing ASSERT returns at once and
        // would leave the whole process unable to write files.
        const bool paused = reported(1);
        setrlimit(RLIMIT_FSIZE, &before);
        ASSERT_TRUE(paused);
        archive.CycleCompleted(200'000, data, true);
        // The return is awaited before the disconnect, so the recording has recovered by the time
        // the session ends and the lost count is read.
        ASSERT_TRUE(reported(2));
        archive.Disconnected(300'000);
        lost = archive.CyclesLost();
    }
    ASSERT_EQ(reports.size(), 2u);
    // The 50 ms retry interval is shown in whole seconds, hence the 0.
    EXPECT_NE(reports[0].find("recording paused: trying again every 0 s"), std::string::npos) << reports[0];
    EXPECT_EQ(reports[1].rfind("<record back: " + (folder / "a.sqlite").string() + ", ", 0), 0u) << reports[1];
    EXPECT_GT(lost, 0u);
    EXPECT_LT(lost, 198u);  // the hold kept the newest
    // Cycle 1, cycles 2 to 199 and cycle 200 make 200, and each is either stored or counted as
    // lost. If 150 were lost, 50 rows would remain and the gap's detail would begin with "150
    // cycles".
    EXPECT_EQ(Query("SELECT count(*) FROM cycles"), std::to_string(200 - lost));
    EXPECT_EQ(Query("SELECT detail FROM events WHERE kind = 'recording gap'").rfind(std::to_string(lost) + " cycles", 0),
              0u);
    // The session carries on across the gap: its length still runs from the connect at 0 to the
    // disconnect at 300000.
    EXPECT_EQ(Query("SELECT length_us FROM sessions"), "300000");
}

#endif

}  // namespace
