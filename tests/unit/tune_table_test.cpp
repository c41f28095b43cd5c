// From a table to a change of the tune: the correction per cell, counted
// over a range of the session, a tune's table as editors and spreadsheets
// copy it, the table with the correction applied, and the grids written
// for pasting back.
#include <gtest/gtest.h>

#include "analysis/cell_figures.h"
#include "analysis/cell_recorder.h"
#include "analysis/cell_setup.h"
#include "analysis/tune_table.h"
#include "data/decode.h"

namespace {

// Two cells across (0-1000, 1000-2000 rpm), one row; the correction from block learn and the integrator.
CellParts TwoCells(const std::string& filter = "")
{
    CellSetupError error;
    std::optional<CellParts> parts = BuildCells(
        {{}, "Left O2 BLM", "Engine speed:0,1000,2000", "", filter, kDefaultCorrection}, UnitSystem::kUs, &error);
    EXPECT_TRUE(parts) << error.message;
    return std::move(*parts);
}

LiveData Cycle(int rpmCounts, int blm, int integrator)
{
    LiveData data{StartBlocks(), {}, {}};
    data.blocks.Msg0Data[21] = static_cast<uint8_t>(rpmCounts);  // 25 rpm a count, unfiltered
    data.blocks.Msg0Data[37] = static_cast<uint8_t>(blm);
    data.blocks.Msg0Data[39] = static_cast<uint8_t>(integrator);
    return data;
}

TEST(CellRecorder, CountsTheCorrectionOnlyInItsRangeFromTheSessionsStart)
{
    CellRecorder cells(TwoCells());
    cells.KeepOnly(1, 3);
    cells.Connected({5'000'000, 0, 0}, "COM1", "");
    const struct {
        int64_t atUs;
        int blm, integrator;
    } cycles[] = {{5'500'000, 200, 200}, {6'000'000, 140, 128}, {7'000'000, 128, 122}, {8'000'000, 10, 10}};
    for (const auto& c : cycles) cells.CycleCompleted(c.atUs, Cycle(20, c.blm, c.integrator), false);
    const std::optional<CellTable> corrections = cells.Corrections();
    ASSERT_TRUE(corrections);
    // 1 s and 2 s in: (12 + 0) and (0 - 6) counts of 128.
    EXPECT_EQ(corrections->At(0, 0).cycles, 2u);
    EXPECT_NEAR(corrections->At(0, 0).Mean(), (12.0 - 6.0) / 2 / 128 * 100, 1e-9);
    EXPECT_EQ(cells.CyclesKept(), 2u);
    EXPECT_EQ(NeutralOf(kCorrectionName), 0);
}

CellAxis Axis(std::vector<double> edges) { return {0, std::move(edges)}; }

TEST(TuneTable, ReadAsEditorsAndSpreadsheetsCopyIt)
{
    const CellAxis x = Axis({400, 800, 1200}), y = Axis({0, 10, 20});
    const struct {
        std::string text;
        std::vector<double> values;
        int decimals;
    } cases[] = {
        {"50\t60\n70\t80\n", {50, 60, 70, 80}, 0},                                          // the values alone
        {"\t400 to 800\t800 to 1200\n0\t50.5\t60\n10\t70\t80\t\n", {50.5, 60, 70, 80}, 1},  // with axes, a corner
        {"rpm;400;800\r\n0;50,25;60\r\n10;70;80\r\n", {50.25, 60, 70, 80}, 2},  // a decimal-comma locale's CSV
        {"  50   60\n  70   80\n", {50, 60, 70, 80}, 0},                        // blanks
        // The highest row first, the columns by their upper edges, as some editors show them.
        {"\t800\t1200\n20\t70\t80\n10\t50\t60\n", {50, 60, 70, 80}, 0},
        {"\t1200\t800\n10\t60\t50\n0\t80\t70\n", {70, 80, 50, 60}, 0},
        // As Windows programs save it: a byte-order mark, UTF-16, lines ended by CR alone.
        {"\xEF\xBB\xBF" "50\t60\r\n70\t80\r\n", {50, 60, 70, 80}, 0},
        {std::string("\xFF\xFE" "5\0" "0\0\t\0" "6\0" "0\0\n\0" "7\0" "0\0\t\0" "8\0" "0\0", 24), {50, 60, 70, 80}, 0},
        {std::string("\xFE\xFF" "\0" "5\0" "0\0\t\0" "6\0" "0\0\n\0" "7\0" "0\0\t\0" "8\0" "0", 24), {50, 60, 70, 80}, 0},
        {"50\t60\r70\t80\r", {50, 60, 70, 80}, 0},
    };
    for (const auto& c : cases) {
        std::string error;
        const std::optional<TuneTable> tune = ParseTuneTable(c.text, x, y, &error);
        ASSERT_TRUE(tune) << c.text << ": " << error;
        EXPECT_EQ(tune->values, c.values) << c.text;
        EXPECT_EQ(tune->decimals, c.decimals) << c.text;
    }
    const struct {
        std::string text, error;
    } refused[] = {
        {"400,800\n50,60\n\n70,80\n", "the tune table has 3 rows of 2 values; the cells make 2 across by 2 down"},
        {"50\t60\n70\tx\n", "the tune table's row 2, value 2: \"x\" is not a number"},
        {"50\t60\n70\t8\x01" "0\n", "the tune table's row 2, value 2: \"8\\x010\" is not a number"},
        {std::string("50\t60\n70\t8\0" "0\n", 13), "the tune table holds NUL bytes"},
        {"\t400\t900\n0\t1\t2\n10\t3\t4\n",
         "the tune table's column label \"900\" is no edge of the cells (the cells: 400 to 800, 800 to 1200)"},
        {"\t400\t800\n0\t1\t2\n0\t3\t4\n", "the tune table's row label \"0\" names a cell twice"},
    };
    for (const auto& r : refused) {
        std::string error;
        EXPECT_FALSE(ParseTuneTable(r.text, x, y, &error)) << r.text;
        EXPECT_EQ(error.rfind(r.error, 0), 0u) << error;
    }
    std::string error;
    EXPECT_FALSE(ParseTuneTable("50\t60\t70\n70\t80\t90\n", x, y, &error));
}

// An unchanged cell is written as it was read; an applied one with at
// least the tune's own decimals.
TEST(TuneTable, AnUnchangedCellIsWrittenAsItWasRead)
{
    CellParts parts = TwoCells();
    for (int i = 0; i < 3; ++i) {
        parts.values.Take(i, Cycle(20, 144, 128).blocks, false);
        CountCycle(parts);
    }
    std::string error;
    const struct {
        const char* value;
        const char* applied;  // 0.5 x 1.125, with at least the tune's decimals
    } cases[] = {{"0.8125", "0.5625"}, {"0.00123", "0.56250"}, {"1e-3", "0.56"}};
    for (const auto& [value, appliedText] : cases) {
        const std::optional<TuneTable> tune =
            ParseTuneTable(std::string("0.5\t") + value + "\n", parts.table.X(), parts.table.Y(), &error);
        ASSERT_TRUE(tune) << error;
        const CellFigures applied = ApplyCorrections(*tune, *parts.corrections, 2);
        const int decimals = AppliedDecimals(*tune);
        EXPECT_EQ(applied.Shown(1, 0, decimals), value);
        EXPECT_NE(FiguresText(applied, "", decimals).find(std::string(value) + "*"), std::string::npos);
        // The grid names the unchanged cell in a column of its own, after the values.
        EXPECT_EQ(FiguresGrid(applied, "corner", decimals, GridForm::kCsv),
                  "corner,0 to 1000,1000 to 2000,Unchanged (fewer cycles)\r\nall," + std::string(appliedText) + "," +
                      value + ",1000 to 2000\r\n");
        EXPECT_GE(decimals, tune->decimals);
    }
}

// Figures wider than the columns widen them all: no two run together.
TEST(CellFigures, TheGridsColumnsAreAsWideAsTheirWidestFigure)
{
    CellFigures wide{Axis({0, 1, 2}), Axis({0, 1}), {123456.5, 1234567.25}, {}, {}};
    EXPECT_EQ(FiguresText(wide, "t", 2), "t\n                     0          1\n          0  123456.50 1234567.25\n");
}

// Applied only where enough cycles say so; the rest is the tune's, marked.
TEST(TuneTable, TheCorrectionAppliedWhereTheCellTookEnoughCycles)
{
    CellParts parts = TwoCells();
    for (int i = 0; i < 3; ++i) {  // 500 rpm: BLM 144 and the integrator 128, +12.5 %
        parts.values.Take(i, Cycle(20, 144, 128).blocks, false);
        CountCycle(parts);
    }
    parts.values.Take(4, Cycle(60, 100, 128).blocks, false);  // 1500 rpm, once
    CountCycle(parts);
    std::string error;
    const std::optional<TuneTable> tune = ParseTuneTable("80\t40\n", parts.table.X(), parts.table.Y(), &error);
    ASSERT_TRUE(tune) << error;
    const CellFigures applied = ApplyCorrections(*tune, *parts.corrections, 2);
    EXPECT_DOUBLE_EQ(*applied.At(0, 0), 90);
    EXPECT_FALSE(applied.Marked(0, 0));
    EXPECT_DOUBLE_EQ(*applied.At(1, 0), 40);
    EXPECT_TRUE(applied.Marked(1, 0));
    EXPECT_EQ(AppliedDecimals(*tune), 1);
    EXPECT_EQ(FiguresText(applied, "applied", 1), "applied\n               0    1000\n     all    90.0     40*\n");
}

TEST(CellFigures, GridsForPastingAndTheDifferenceOfTwoSessions)
{
    CellParts before = TwoCells(), after = TwoCells();
    for (CellParts* parts : {&before, &after}) {
        const int blm = parts == &before ? 120 : 130;
        for (int i = 0; i < 2; ++i) {
            parts->values.Take(i, Cycle(20, blm, 128).blocks, false);
            CountCycle(*parts);
        }
    }
    after.values.Take(3, Cycle(60, 150, 128).blocks, false);  // a cell the first session never took
    CountCycle(after);
    const CellFigures difference = DifferenceOf(after.table, before.table, 1);
    EXPECT_DOUBLE_EQ(*difference.At(0, 0), 10);
    EXPECT_FALSE(difference.At(1, 0));
    const std::string corner = GridCorner(after.table, after.values);
    EXPECT_EQ(FiguresGrid(MeansOf(after.table, 1), corner, 1, GridForm::kTabs),
              "Engine speed (rpm) across\t0 to 1000\t1000 to 2000\n"
              "all\t130.0\t150.0\n");
    EXPECT_EQ(FiguresGrid(difference, corner, 1, GridForm::kCsv),
              "Engine speed (rpm) across,0 to 1000,1000 to 2000\r\nall,10.0,\r\n");
}

}  // namespace
