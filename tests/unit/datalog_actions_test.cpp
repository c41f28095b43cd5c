// What every desktop's Datalog menu does: a recorded session read for the
// replay (the newest when asked), where a marker goes and what it keeps of
// its note, and which items are offered.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "desktop/datalog_actions.h"
#include "record/drive_reader.h"
#include "record/session_archive.h"
#include "support/core_harness.h"

namespace {

namespace fs = std::filesystem;

class DatalogActionsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = fs::temp_directory_path() / ("kestrane-datalog-" + std::to_string(getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
        archive = (folder / "a.sqlite").string();
    }
    void TearDown() override { fs::remove_all(folder); }

    void Record(int sessions)
    {
        SessionArchive::Options options;
        options.path = archive;
        options.programVersion = "9.9";
        options.deviceOf = [](const std::string&) { return "/dev/ttyUSB7"; };
        options.report = [](const std::string&) {};
        SessionArchive recorder(options);
        const uint8_t bytes[] = {0xF4, 0x56, 0x08, 0xAE};
        for (int i = 0; i < sessions; ++i) {
            recorder.Connected({0, 1'798'000'000'000, 0}, "COM1", "filtered=1");
            recorder.BytesRead(1'000'000, bytes, 4);
            recorder.CycleCompleted(1'000'000, LiveData{}, true);
            recorder.Disconnected(2'000'000);
        }
    }

    fs::path folder;
    std::string archive;
};

TEST_F(DatalogActionsTest, TheNewestSessionIsReadWhenAskedAndAFailureIsOneSentence)
{
    std::string problem;
    EXPECT_FALSE(DatalogActions::ReadSession(archive, DatalogActions::kLastSession, &problem));
    EXPECT_EQ(problem.rfind("Cannot open " + archive + ": ", 0), 0u) << problem;

    Record(2);
    const auto newest = DatalogActions::ReadSession(archive, DatalogActions::kLastSession, &problem);
    ASSERT_TRUE(newest) << problem;
    EXPECT_EQ(newest->where.id, 2);
    EXPECT_EQ(newest->where.archive, archive);
    EXPECT_EQ(newest->title, "session 2");
    EXPECT_EQ(newest->recording->cycleEndsUs.size(), 1u);
    EXPECT_EQ(newest->drive.seconds.size(), 1u);

    EXPECT_FALSE(DatalogActions::ReadSession(archive, 9, &problem));
    EXPECT_EQ(problem.rfind("Cannot replay session 9 of " + archive + ": ", 0), 0u) << problem;
}

TEST_F(DatalogActionsTest, AMarkerGoesLiveIntoTheRecordingsOrIntoThePlayedSessionsArchive)
{
    Record(1);
    RecordingRecorder recorder;
    CoreHarness h(nullptr, &recorder);
    ChartHistory charts;
    DatalogActions actions(charts);
    std::string problem;

    ASSERT_TRUE(actions.AddMarker(h.session, false, 0, "cold start", &problem));
    EXPECT_EQ(recorder.Calls().back(), "marker: cold start");

    actions.Showing(ArchiveSession{archive, 1});
    ASSERT_TRUE(actions.AddMarker(h.session, true, 1.5, "knock", &problem)) << problem;
    DriveReadings drive;
    ASSERT_TRUE(ReadDrive(archive, 1, &drive, &problem));
    ASSERT_EQ(drive.events.size(), 1u);
    EXPECT_EQ(drive.events[0].text, "knock");
    EXPECT_DOUBLE_EQ(drive.events[0].seconds, 1.5);
    charts.ShowDrive(std::move(drive));
    actions.AddMarker(h.session, true, 1.75, "lean", &problem);
    const std::vector<ChartEvent> shown = charts.Events(0, 10);
    ASSERT_EQ(shown.size(), 2u);  // the one read back with the drive, then the new one
    EXPECT_EQ(shown.back().text, "lean");
    EXPECT_TRUE(shown.back().addedLater);
    // The marker just added is edited and deleted on the charts and in the archive alike.
    ASSERT_TRUE(actions.CanEdit(shown.back()));
    ASSERT_TRUE(actions.EditMarker(shown.back(), "lean at 3000", &problem)) << problem;
    ASSERT_TRUE(actions.DeleteMarker(shown.front(), &problem)) << problem;
    ASSERT_EQ(charts.Events(0, 10).size(), 1u);
    EXPECT_EQ(charts.Events(0, 10)[0].text, "lean at 3000");
    ASSERT_TRUE(ReadDrive(archive, 1, &drive, &problem));
    ASSERT_EQ(drive.events.size(), 1u);
    EXPECT_EQ(drive.events[0].text, "lean at 3000");
    EXPECT_FALSE(actions.CanEdit({ChartEvent::Kind::kMarker, 1, "live", false, 0}));

    actions.Showing(ArchiveSession{(folder / "gone" / "b.sqlite").string(), 1});
    EXPECT_FALSE(actions.AddMarker(h.session, true, 1, "", &problem));
    EXPECT_EQ(problem.rfind("Cannot add the marker: ", 0), 0u) << problem;
}

TEST(DatalogActions, ANoteIsCutToItsLengthNeverInsideACharacter)
{
    EXPECT_EQ(DatalogActions::NoteKept("short"), "short");
    const std::string ascii(100, 'a');
    EXPECT_EQ(DatalogActions::NoteKept(ascii).size(), DatalogActions::kMarkerNoteLength);
    // "é" is two bytes: the 80th byte would be the first half of the 40th.
    std::string accents = "a";
    for (int i = 0; i < 50; ++i) accents += "\xC3\xA9";
    EXPECT_EQ(DatalogActions::NoteKept(accents), accents.substr(0, 79));
}

TEST(DatalogActions, ItemsAreOfferedByTheSessionsStateAndWhatIsPlayed)
{
    ChartHistory charts;
    DatalogActions actions(charts);
    const struct {
        SessionState state;
        bool replaying, archived, marker, label, reconnect;
    } cases[] = {
        {SessionState::kIdle, false, false, false, false, true},
        {SessionState::kConnected, false, false, true, false, true},
        {SessionState::kReplaying, true, false, false, false, false},  // a comm log played
        {SessionState::kReplaying, true, true, true, true, false},
    };
    for (const auto& c : cases) {
        actions.Showing(c.archived ? std::optional(ArchiveSession{"a.sqlite", 1}) : std::nullopt);
        const DatalogOffers offers = actions.OffersOf(c.state, c.replaying, false);
        EXPECT_EQ(offers.marker, c.marker) << static_cast<int>(c.state) << c.archived;
        EXPECT_EQ(offers.label, c.label) << static_cast<int>(c.state) << c.archived;
        EXPECT_EQ(offers.compare, c.label);
        EXPECT_EQ(offers.exportDrive, c.label);
        EXPECT_EQ(offers.reconnect, c.reconnect);
    }
}

}  // namespace
