// The exports as a spreadsheet or a log viewer reads them: the header, one
// row per cycle with its time, readings, codes and failed frames, and the
// failures that stop an export.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

#include "data/dtc_monitor.h"
#include "data/readings.h"
#include "export/cycle_export.h"

namespace {

namespace fs = std::filesystem;

// Plays one recorded session into the exporter and reads the files back as text, once per format
// and unit system, then drives the file writer alone through its failures. The fixture's Open
// joins an ExportFile and a TableFormat into a CycleExport, TwoCycles feeds that as a Recorder,
// and Lines and Split take the result apart. The tests call TwoCycles on a temporary, so the
// export is destroyed at the end of that statement and before the file is read. Writer failures
// come back through Report into a list that the tests compare whole.
std::vector<std::string> Split(const std::string& line, char separator)
{
    std::vector<std::string> fields;
    std::stringstream stream(line);
    for (std::string field; std::getline(stream, field, separator);) fields.push_back(field);
    // getline yields nothing after a closing separator, so the last empty field is added by hand:
    // "a,b," gives "a", "b" and "". Without it a row with an empty marker would seem one column
    // short.
    if (!line.empty() && line.back() == separator) fields.emplace_back();
    return fields;
}

// Gives each test an empty folder and a list of the writer's reports. An export made by Open calls
// back into this object, so it must be destroyed before the fixture is.
class ExportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps test programs that run at the same time out of each other's folder;
        // the removal below clears what an earlier run with the same id may have left.
        folder = fs::temp_directory_path() / ("kestrane-export-" + std::to_string(getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    // The returned export owns both the file and the format. "9.9" is the program version that the
    // MSL title repeats.
    std::unique_ptr<CycleExport> Open(const fs::path& path, std::unique_ptr<TableFormat> format)
    {
        std::string error;
        auto file = ExportFile::Create(
            path.string(), ExportFile::Pace::kLive, [this](const std::string& line) { Report(line); }, &error);
        EXPECT_TRUE(file) << error;
        return std::make_unique<CycleExport>(std::move(file), std::move(format), "9.9");
    }

    void Report(const std::string& line)
    {
        // Held because a report need not come on the test's own thread.
        std::lock_guard lock(reportsLock);
        reports.push_back(line);
    }

    // The lines of a file, each checked for its CR LF and without it.
    static std::vector<std::string> Lines(const fs::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) {
            // getline has removed the LF, so the CR must still be the last character here. EXPECT
            // is used because ASSERT works only in functions that return void.
            EXPECT_TRUE(!line.empty() && line.back() == '\r') << line;
            if (!line.empty()) line.pop_back();
            lines.push_back(line);
        }
        return lines;
    }

    // A session of two cycles: two frames fail before the first, none before
    // the second; codes 86 (logged), 13 (logged and new) and an open fault set.
    static void TwoCycles(Recorder& recorder)
    {
        // Microseconds on a clock that does not start at zero, so a time column that forgot to
        // subtract the connection time would show about 7 s too much. The wall clock beside it is
        // in milliseconds, and 60 is the offset from UTC in minutes.
        const int64_t at = 7'000'000;
        recorder.Connected({at, 1'798'000'000'123, 60}, "COM1", "");
        recorder.Event(at + 100'000, EventKind::kFailedCheck, "12:00:00 Interp: at bad cksum ");
        recorder.Event(at + 200'000, EventKind::kReceiveTimeout, "");
        // Neither this event nor the markers count as failed frames; only the failed check and the
        // timeout above do, which makes the 2 of the first row.
        recorder.Event(at + 300'000, EventKind::kDtc, "12:00:00 Logged DTC 86 LOW RATIO");
        recorder.Event(at + 350'000, EventKind::kMarker, "WOT pull 3rd");
        recorder.Event(at + 360'000, EventKind::kMarker, "lean\tthere");
        LiveData data{StartBlocks(), {}, {}};
        data.blocks.Msg0Data[0] = 0x01;   // 86
        data.blocks.Msg0Data[1] = 0x20;   // 13
        data.blocks.Msg2Data[1] = 0x20;   // 13 again, new
        data.blocks.Msg2Data[29] = 0x01;  // fan 1 open: no number
        data.blocks.Msg0Data[21] = 40;    // 1000 rpm unfiltered
        // One microsecond short of 0.455 s: the exports must cut to milliseconds, giving 0.454,
        // where rounding would give 0.455.
        recorder.CycleCompleted(at + 454'999, data, false);
        recorder.CycleCompleted(at + 12'345'678, data, false);
        recorder.Disconnected(at + 13'000'000);
    }

    fs::path folder;
    std::mutex reportsLock;
    std::vector<std::string> reports;
};

TEST_F(ExportTest, ACsvHasAHeaderAndARowPerCycleAtItsTime)
{
    // The temporary export ends with this statement, which completes the file for the read below.
    TwoCycles(*Open(folder / "a.csv", CsvFormat(UnitSystem::kUs)));
    const std::vector<std::string> lines = Lines(folder / "a.csv");
    ASSERT_EQ(lines.size(), 3u);
    const std::vector<std::string> names = Split(lines[0], ',');
    // The five columns beside the readings are the time, the clock, the trouble codes, the failed
    // frames and the marker.
    ASSERT_EQ(names.size(), Readings().size() + 5);
    EXPECT_EQ(names[0], "Time (s)");
    EXPECT_EQ(names[1], "Clock");
    EXPECT_EQ(names[3], "Engine speed (rpm)");
    EXPECT_EQ(names[6], "Closed loop");  // a state has no unit
    std::vector<std::map<std::string, std::string>> rows;
    for (size_t i = 1; i < lines.size(); ++i) {
        // Split knows nothing of CSV quotes. That works because no field of this session holds a
        // comma; one that did would fail the size check below.
        const std::vector<std::string> fields = Split(lines[i], ',');
        ASSERT_EQ(fields.size(), names.size()) << lines[i];
        rows.emplace_back();
        for (size_t f = 0; f < names.size(); ++f) rows.back()[names[f]] = fields[f];
    }
    EXPECT_EQ(rows[0]["Time (s)"], "0.454");
    // The start at 40.123 s plus the row's 0.454 s.
    EXPECT_EQ(rows[0]["Clock"], "2026-12-23T05:26:40.577");  // local, an hour east of UTC
    EXPECT_EQ(rows[0]["Engine speed (rpm)"], "1000");
    EXPECT_EQ(rows[0]["Battery (V)"], "0.00");
    // Ascending, with 13 listed once although two blocks set it, and nothing for the open fan
    // fault.
    EXPECT_EQ(rows[0]["Trouble codes"], "13 86");
    EXPECT_EQ(rows[0]["Failed frames"], "2");
    EXPECT_EQ(rows[1]["Time (s)"], "12.345");
    // The count starts again after each row, so the two failures before the first cycle are not
    // carried on.
    EXPECT_EQ(rows[1]["Failed frames"], "0");
    // A marker's note on the row of the cycle it was put in.
    EXPECT_EQ(rows[0]["Marker"], "WOT pull 3rd; lean\tthere");
    EXPECT_EQ(rows[1]["Marker"], "");
    EXPECT_TRUE(reports.empty());
}

// An MSL as a log viewer reads it, from the format's description rather
// than from our writer: quoted lines first, then the names, the units, and
// lines of numbers apart by tabs, with "MARK" lines between them.
struct MslRead {
    std::vector<std::string> quoted, names, units;
    std::vector<std::vector<double>> rows;
    std::vector<std::pair<size_t, std::string>> marks;  // before which row, the line after "MARK"
    std::vector<std::string> notNumbers;
};

MslRead ReadMsl(const std::vector<std::string>& lines)
{
    MslRead read;
    size_t at = 0;
    while (at < lines.size() && lines[at].size() >= 2 && lines[at].front() == '"' && lines[at].back() == '"')
        read.quoted.push_back(lines[at++]);
    if (at + 1 < lines.size()) {
        read.names = Split(lines[at++], '\t');
        read.units = Split(lines[at++], '\t');
    }
    for (; at < lines.size(); ++at) {
        if (lines[at].rfind("MARK ", 0) == 0) {
            read.marks.emplace_back(read.rows.size(), lines[at].substr(5));
            continue;
        }
        std::vector<double> row;
        for (const std::string& field : Split(lines[at], '\t')) {
            char* end = nullptr;
            const double value = std::strtod(field.c_str(), &end);
            if (field.empty() || *end != '\0') read.notNumbers.push_back(field);
            row.push_back(value);
        }
        read.rows.push_back(row);
    }
    return read;
}

// For a spreadsheet whose locale writes 0,453: a semicolon between the
// fields, a comma in the numbers; the clock and the note stay as written.
TEST_F(ExportTest, ASemicolonCsvWritesItsNumbersWithADecimalComma)
{
    TwoCycles(*Open(folder / "a.csv", CsvFormat(UnitSystem::kUs, {}, CsvDialect::kSemicolon)));
    const std::vector<std::string> lines = Lines(folder / "a.csv");
    ASSERT_EQ(lines.size(), 3u);
    const std::vector<std::string> names = Split(lines[0], ';');
    ASSERT_EQ(names.size(), Readings().size() + 5);
    const std::vector<std::string> row = Split(lines[1], ';');
    ASSERT_EQ(row.size(), names.size() + 1) << lines[1];  // the note's own ; is in its quotes, split here
    EXPECT_EQ(row[0], "0,454");
    EXPECT_EQ(row[1], "2026-12-23T05:26:40.577");
    const auto battery = std::find(names.begin(), names.end(), "Battery (V)") - names.begin();
    EXPECT_EQ(row[static_cast<size_t>(battery)], "0,00");
    const std::string note = ";\"WOT pull 3rd; lean\tthere\"";
    EXPECT_EQ(lines[1].substr(lines[1].size() - note.size()), note);
}

TEST_F(ExportTest, AnMslIsReadByAViewerWithItsMarkers)
{
    TwoCycles(*Open(folder / "a.msl", MslFormat(UnitSystem::kUs)));
    const MslRead msl = ReadMsl(Lines(folder / "a.msl"));
    ASSERT_EQ(msl.quoted.size(), 2u);
    EXPECT_EQ(msl.quoted[0], "\"Kestrane 9.9: COM1, started 2026-12-23T05:26:40.123+01:00\"");
    EXPECT_EQ(msl.quoted[1], "\"Capture Date: 2026-12-23T05:26:40.123+01:00\"");
    ASSERT_GE(msl.names.size(), 3u);
    EXPECT_EQ(msl.names[0], "Time");
    EXPECT_EQ(msl.units[0], "s");
    EXPECT_EQ(msl.names[2], "Engine speed");
    EXPECT_EQ(msl.units[2], "rpm");
    EXPECT_EQ(msl.names.back(), "Failed frames");
    ASSERT_EQ(msl.units.size(), msl.names.size());
    ASSERT_EQ(msl.rows.size(), 2u);
    for (const std::vector<double>& row : msl.rows) EXPECT_EQ(row.size(), msl.names.size());
    EXPECT_TRUE(msl.notNumbers.empty()) << msl.notNumbers.front();
    EXPECT_DOUBLE_EQ(msl.rows[0][0], 0.454);
    EXPECT_DOUBLE_EQ(msl.rows[0][msl.names.size() - 2], 2);  // codes set, as a number a viewer can plot
    // Both put in before the first cycle: one line before its row, a tab there a blank.
    ASSERT_EQ(msl.marks.size(), 1u);
    EXPECT_EQ(msl.marks[0], (std::pair<size_t, std::string>{0, "001 - WOT pull 3rd; lean there"}));
}

// A marker without a note (or edited to none) is exported as any other.
TEST_F(ExportTest, AMarkerWithoutANoteIsExportedToo)
{
    for (const bool msl : {false, true}) {
        const fs::path path = folder / (msl ? "n.msl" : "n.csv");
        std::unique_ptr<CycleExport> exported = Open(path, msl ? MslFormat(UnitSystem::kUs) : CsvFormat(UnitSystem::kUs));
        exported->Connected({0, 1'798'000'000'000, 0}, "COM1", "");
        exported->Event(100'000, EventKind::kMarker, "");
        exported->CycleCompleted(200'000, LiveData{StartBlocks(), {}, {}}, false);
        exported->Finish();
        const std::vector<std::string> lines = Lines(path);
        if (msl) {
            EXPECT_EQ(ReadMsl(lines).marks, (std::vector<std::pair<size_t, std::string>>{{0, "001 - (no note)"}}));
        } else {
            ASSERT_EQ(lines.size(), 2u);
            EXPECT_EQ(lines[1].substr(lines[1].rfind(',') + 1), "(no note)");
        }
    }
}

// Metric: the temperatures and speeds converted, and the headers say so;
// the rest as in US.
TEST_F(ExportTest, MetricExportsConvertTemperaturesAndSpeedsAndNameTheirUnits)
{
    TwoCycles(*Open(folder / "us.csv", CsvFormat(UnitSystem::kUs)));
    TwoCycles(*Open(folder / "metric.csv", CsvFormat(UnitSystem::kMetric)));
    TwoCycles(*Open(folder / "metric.msl", MslFormat(UnitSystem::kMetric)));
    const std::vector<std::string> us = Split(Lines(folder / "us.csv")[1], ',');
    const std::vector<std::string> names = Split(Lines(folder / "metric.csv")[0], ',');
    const std::vector<std::string> metric = Split(Lines(folder / "metric.csv")[1], ',');
    const auto column = [&names](const std::string& name) {
        return static_cast<size_t>(std::find(names.begin(), names.end(), name) - names.begin());
    };
    ASSERT_LT(column("Coolant temperature (C)"), names.size());
    ASSERT_LT(column("Road speed (km/h)"), names.size());
    const size_t coolant = column("Coolant temperature (C)");
    EXPECT_EQ(metric[coolant], FormatNumber((std::stod(us[coolant]) - 32) * 5 / 9, 1));
    EXPECT_EQ(metric[column("Engine speed (rpm)")], us[column("Engine speed (rpm)")]);
    const std::vector<std::string> units = ReadMsl(Lines(folder / "metric.msl")).units;
    EXPECT_NE(std::find(units.begin(), units.end(), "C"), units.end());
    EXPECT_NE(std::find(units.begin(), units.end(), "km/h"), units.end());
    EXPECT_EQ(std::find(units.begin(), units.end(), "F"), units.end());
}

TEST(CsvRecord, QuotesOnlyTheFieldsThatNeedIt)
{
    // A comma, a quote or a line break brings quotes on, and an inner quote is doubled; spaces and
    // parentheses do not count. The empty last field leaves just its comma before the CR LF that
    // ends the record.
    EXPECT_EQ(CsvRecord({"Time (s)", "a,b", "say \"hi\"", "two\nlines", ""}),
              "Time (s),\"a,b\",\"say \"\"hi\"\"\",\"two\nlines\",\r\n");
}

TEST(FormatNumber, UnpaddedWithADotNoNegativeZeroAndHugeInExponentForm)
{
    const struct {
        double value;
        int decimals;
        const char* text;
    } cases[] = {{13.9, 2, "13.90"},
                 {761, 0, "761"},
                 {-0.0, 0, "0"},
                 {-0.001, 2, "0.00"},
                 {-0.5, 2, "-0.50"},
                 {-40, 0, "-40"},
                 // Too long for fixed form: in exponent form, never past the number's own digits.
                 {1e62, 1, "1.0e+62"},
                 {-3.5e300, 2, "-3.50e+300"}};
    for (const auto& c : cases) EXPECT_EQ(FormatNumber(c.value, c.decimals), c.text) << c.value;
}

TEST(SetTroubleCodes, EveryCodeSetOnceInOrderWithoutTheUnnumberedFaults)
{
    // The starting blocks must hold no code, or the exact list below would have extras. The codes
    // are then set out of order and 55 twice, so both the sorting and the merging are seen.
    DataBlocks blocks = StartBlocks();
    EXPECT_TRUE(SetTroubleCodes(blocks).empty());
    blocks.Msg0Data[56] = 0x01;  // 99
    blocks.Msg1Data[2] = 0x80;   // 28
    blocks.Msg0Data[3] = 0x02;   // 55
    blocks.Msg2Data[3] = 0x02;   // 55, new
    blocks.Msg2Data[34] = 0x01;  // the MIL short: no number
    EXPECT_EQ(SetTroubleCodes(blocks), (std::vector<int>{28, 55, 99}));
}

TEST_F(ExportTest, AFullDiskStopsTheExportWithOneReport)
{
    std::string error;
    {
        // This Linux device opens normally and refuses every write for lack of space, so Create
        // succeeds and the failure comes only with the writing.
        auto file = ExportFile::Create(
            "/dev/full", ExportFile::Pace::kLive, [this](const std::string& line) { Report(line); }, &error);
        ASSERT_TRUE(file) << error;
        for (int i = 0; i < 100; ++i) file->Append(std::string(1000, 'x'));
        // Failed is asked after Finish, when the queued writes have had their outcome. The block
        // then ends the file's life, so the reports can be read without the lock.
        file->Finish();
        EXPECT_TRUE(file->Failed());
    }
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0], "<export error: /dev/full: No space left on device, export stopped>");
}

// Rows come faster than a disk takes them: live, the export stops and says
// so; in a replay it holds the replay back and writes every row.
TEST_F(ExportTest, ADiskBehindStopsALiveExportAndHoldsAReplayBack)
{
    const std::string row(300, 'r');
    // About four times what the queue may hold, appended without a pause.
    const size_t rows = 4 * ExportFile::kQueueLimitBytes / row.size();
    for (const ExportFile::Pace pace : {ExportFile::Pace::kLive, ExportFile::Pace::kReplay}) {
        const bool live = pace == ExportFile::Pace::kLive;
        SCOPED_TRACE(live ? "live" : "replay");
        // Both rounds share the fixture, and the live round leaves a report behind.
        reports.clear();
        const fs::path path = folder / "rows.csv";
        std::string error;
        auto file = ExportFile::Create(
            path.string(), pace, [this](const std::string& line) { Report(line); }, &error);
        ASSERT_TRUE(file) << error;
        for (size_t i = 0; i < rows; ++i) file->Append(row);
        file->Finish();
        EXPECT_EQ(file->Failed(), live);
        if (live) {
            EXPECT_EQ(reports, std::vector<std::string>{"<export error: " + path.string() +
                                                        ": the disk fell behind, export stopped>"});
            continue;
        }
        EXPECT_TRUE(reports.empty());
        // Append adds no line ending of its own. The exact size also shows that Create starts the
        // file afresh, since the live round wrote to the same path.
        EXPECT_EQ(fs::file_size(path), rows * row.size());
    }
}

TEST_F(ExportTest, AFileThatCannotBeMadeSaysWhy)
{
    std::string error;
    // Create makes no missing folders. It returns null and gives the reason through the error
    // text, so the empty report callback is enough.
    EXPECT_FALSE(
        ExportFile::Create((folder / "no-such-folder" / "a.csv").string(), ExportFile::Pace::kLive, {}, &error));
    EXPECT_EQ(error, "No such file or directory");
}

}  // namespace

// A reading derived for the run: a column of its own after the last, its
// cycle's seconds given; no number (0/0) is a blank in the CSV, not "nan",
// and 0 in the MSL, every one of whose fields a viewer reads as a number; a
// small value keeps its significant digits.
TEST_F(ExportTest, DerivedReadingsAreColumnsAfterTheLast)
{
    const CycleExport::Derive derive = [](double seconds, const LiveData&, bool) {
        return std::vector<double>{seconds, std::nan(""), 1.5e-6};
    };
    for (const bool msl : {false, true}) {
        const fs::path path = folder / (msl ? "d.msl" : "d.csv");
        std::string error;
        auto file = ExportFile::Create(
            path.string(), ExportFile::Pace::kLive, [](const std::string&) {}, &error);
        ASSERT_TRUE(file) << error;
        CycleExport derived(
            std::move(file),
            msl ? MslFormat(UnitSystem::kUs, {"Since", "Ratio", "Small"})
                : CsvFormat(UnitSystem::kUs, {"Since", "Ratio", "Small"}),
            "9.9", derive);
        TwoCycles(derived);
        derived.Finish();
        const std::vector<std::string> lines = Lines(path);
        const char separator = msl ? '\t' : ',';
        const std::vector<std::string> names = msl ? ReadMsl(lines).names : Split(lines[0], separator);
        ASSERT_GE(names.size(), 4u);
        EXPECT_EQ(std::vector<std::string>(names.end() - 4, names.end()),
                  (std::vector<std::string>{msl ? "Failed frames" : "Marker", "Since", "Ratio", "Small"}));
        const std::vector<std::string> last = Split(lines.back(), separator);
        EXPECT_EQ(last.size(), names.size()) << lines.back();
        EXPECT_EQ(std::vector<std::string>(last.end() - 3, last.end()),
                  (std::vector<std::string>{"12.346", msl ? "0" : "", "0.00000150"}));
        if (msl) {
            const MslRead read = ReadMsl(lines);
            EXPECT_TRUE(read.notNumbers.empty()) << read.notNumbers.front();
        }
    }
}
