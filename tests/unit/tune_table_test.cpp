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

TEST(TuneTable, ReadAsEditorsAndSpreadsheetsCopyIt)
{
    const struct {
        const char* text;
        std::vector<double> values;
        int decimals;
    } cases[] = {
        {"50\t60\n70\t80\n", {50, 60, 70, 80}, 0},                                          // the values alone
        {"\t400 to 800\t800 to 1200\n0\t50.5\t60\n10\t70\t80\t\n", {50.5, 60, 70, 80}, 1},  // with axes, a corner
        {"rpm;400;800\r\n0;50,25;60\r\n10;70;80\r\n", {50.25, 60, 70, 80}, 2},  // a decimal-comma locale's CSV
        {"400,800\n50,60\n\n70,80\n", {50, 60, 70, 80}, 0},                     // axes across only: no
        {"  50   60\n  70   80\n", {50, 60, 70, 80}, 0},                        // blanks
    };
    for (const auto& c : cases) {
        std::string error;
        const std::optional<TuneTable> tune = ParseTuneTable(c.text, 2, 2, &error);
        if (std::string(c.text).rfind("400,800", 0) == 0) {  // three rows of two: neither shape
            EXPECT_FALSE(tune);
            EXPECT_NE(error.find("the tune table has 3 rows of 2 values; the cells make 2 across by 2 down"),
                      std::string::npos)
                << error;
            continue;
        }
        ASSERT_TRUE(tune) << c.text << ": " << error;
        EXPECT_EQ(tune->values, c.values) << c.text;
        EXPECT_EQ(tune->decimals, c.decimals) << c.text;
    }
    std::string error;
    EXPECT_FALSE(ParseTuneTable("50\t60\n70\tx\n", 2, 2, &error));
    EXPECT_EQ(error, "the tune table's row 2, value 2: \"x\" is not a number");
    EXPECT_FALSE(ParseTuneTable("50\t60\t70\n70\t80\t90\n", 2, 2, &error));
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
    const std::optional<TuneTable> tune = ParseTuneTable("80\t40\n", 2, 1, &error);
    ASSERT_TRUE(tune) << error;
    const CellFigures applied = ApplyCorrections(*tune, *parts.corrections, 2);
    EXPECT_DOUBLE_EQ(*applied.At(0, 0), 90);
    EXPECT_FALSE(applied.Marked(0, 0));
    EXPECT_DOUBLE_EQ(*applied.At(1, 0), 40);
    EXPECT_TRUE(applied.Marked(1, 0));
    EXPECT_EQ(AppliedDecimals(*tune), 1);
    EXPECT_EQ(FiguresText(applied, "applied", 1), "applied\n               0    1000\n     all    90.0   40.0*\n");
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
