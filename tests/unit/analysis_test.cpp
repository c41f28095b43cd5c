// The analysis over a session's cycles: formulas (what they compute and
// where a bad one is refused), derived readings, and cell tables (their
// edges, the filter, and the grid and CSV they print).
#include <gtest/gtest.h>

#include <cmath>

#include "analysis/cell_figures.h"
#include "analysis/cell_recorder.h"
#include "analysis/cell_setup.h"
#include "analysis/cell_table.h"
#include "analysis/cycle_values.h"
#include "analysis/expression.h"
#include "data/decode.h"
#include "data/readings.h"

namespace {

// The place in this list is the place in the value vectors too: {2400, 30, 1} means engine speed
// 2400, airflow 30, closed loop 1. Reordering it changes what the formulas below read.
const std::vector<std::string> kNames = {"Engine speed", "Airflow", "Closed loop"};

// A text that fails to parse is reported here and gives -1, which no row of the test expects, so
// the row fails without stopping the rows after it.
double Evaluate(const std::string& text, const std::vector<double>& now, const std::vector<double>& previous)
{
    ExpressionError error;
    const std::optional<Expression> expression = Expression::Parse(text, kNames, &error);
    EXPECT_TRUE(expression) << text << ": " << error.message;
    return expression ? expression->Evaluate(now, previous) : -1;
}

TEST(Expression, ReadingsThePreviousCycleArithmeticComparisonsAndLogic)
{
    const std::vector<double> now = {2400, 30, 1}, previous = {2000, 25, 0};
    const struct {
        const char* text;
        double value;
    } cases[] = {
        {"[Airflow] / [Engine speed] * 60", 0.75},
        {"([Engine speed] - [Engine speed@-1]) / 0.5", 800},
        {"[Closed loop] && [Engine speed] >= 2400", 1},
        {"[Engine speed] <= 2400 && [Engine speed] >= 2400 && [Engine speed] == 2400", 1},
        {"[Closed loop] && [Closed loop@-1]", 0},
        {"!([Airflow] < 20) || 0", 1},
        {"[Engine speed] != 2400", 0},
        {"[Engine speed] == 2400", 1},
        {"-[Airflow] + 2 * 3", -24},
        {"[Engine speed] > 2.4e3 - 1E+1 + .5e-1", 1},
        {"[engine SPEED] - [AIRFLOW@-1]", 2375},  // names whatever their case
    };
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(Evaluate(c.text, now, previous), c.value) << c.text;
}

// Said at the place the user wrote the fault, counted from 1.
TEST(Expression, ABadFormulaIsRefusedWithThePlaceOfItsFault)
{
    // Positions count from 0 here. A formula that stops too soon is at fault at its end, one past
    // the last character: "[Airflow] > " is 12 characters long, so 12. A reading that is not known
    // is at fault at its opening bracket.
    const struct {
        const char* text;
        size_t position;
        const char* says;
    } cases[] = {
        {"[Engine sped] > 2000", 0, "no reading [Engine sped]"},
        {"[Airflow] > ", 12, ""},
        {"([Airflow] > 3", 14, "parenthesis"},
        {"[Airflow@-2]", 8, "only the cycle before"},
        {"[Airflow", 0, "a [ without its ]"},
        {"Airflow] > 3", 7, "a ] without its ["},
        {"", 0, ""},
        {"[Closed loop] = 1", 14, "= assigns; compare with =="},
        {"[Airflow] [Engine speed]", 10, "Unexpected variable \"[Engine speed]\""},
        // Only the language above: no muParser variables, functions, constants, ?: or comma.
        {"_99999999999999999999999 > 1", 0, "'_' is not part of a formula"},
        {"[Engine speed] > 1e9, 1", 20, "',' is not part of a formula"},
        {"[Closed loop] ? 1 : 0", 14, "'?' is not part of a formula"},
        {"sum([Airflow], 1)", 0, "'s' is not part of a formula"},
        {"[Airflow] * _pi", 12, "'_' is not part of a formula"},
        {"[Airflow] > 2e", 13, "'e' is not part of a formula"},
    };
    for (const auto& c : cases) {
        ExpressionError error;
        EXPECT_FALSE(Expression::Parse(c.text, kNames, &error)) << c.text;
        EXPECT_EQ(error.position, c.position) << c.text << ": " << error.message;
        // Searching backwards from 0 can match only at the start, so this is a test of the prefix.
        // The message counts from 1: position 12 must read "at 13: ".
        EXPECT_EQ(error.message.rfind("at " + std::to_string(c.position + 1) + ": ", 0), 0u) << error.message;
        // An empty text is found in any message, so the rows with "" check the place and not the
        // wording.
        EXPECT_NE(error.message.find(c.says), std::string::npos) << c.text << ": " << error.message;
    }
}

TEST(CycleValues, DerivedReadingsFollowTheReadingsAndNameOnlyThoseBefore)
{
    CycleValues values;
    std::string error;
    ASSERT_TRUE(values.Derive("Airflow per rev=[Airflow] / [Engine speed] * 60", &error)) << error;
    ASSERT_TRUE(values.Derive("RPM change=[Engine speed] - [Engine speed@-1]", &error)) << error;
    EXPECT_FALSE(values.Derive("Airflow=[Airflow]", &error));  // the name is taken
    EXPECT_FALSE(values.Derive("Loop=[Loop] + 1", &error));    // itself, not before it
    EXPECT_NE(error.find("no reading [Loop]"), std::string::npos) << error;
    EXPECT_FALSE(values.Derive("no equals sign", &error));

    ASSERT_TRUE(values.Derive("RPM a second=([Engine speed] - [Engine speed@-1]) / ([Time] - [Time@-1])", &error))
        << error;
    EXPECT_FALSE(values.Derive("airflow PER rev=1", &error));  // taken, whatever the case
    // Names that would split an export's line of names, or pass for a recorded column.
    for (const char* name : {"Bad\tname", "Two\nlines", "Time (s)", "Marker", "Engine speed (rpm)",
                             "coolant temperature (C)", "Trouble codes set"}) {
        EXPECT_FALSE(values.Derive(std::string(name) + "=1", &error)) << name;
        EXPECT_EQ(error.find('\t'), std::string::npos) << error;
    }
    EXPECT_EQ(error, "the name of a derived reading must not be a recorded column's: Trouble codes set");

    DataBlocks blocks = StartBlocks();
    blocks.Msg0Data[21] = 40;  // 1000 rpm unfiltered
    values.Take(10, blocks, false);
    const size_t perRev = *values.Find("Airflow per rev"), change = *values.Find("RPM change");
    EXPECT_DOUBLE_EQ(values.Now()[change], 0);  // the first cycle is its own one before
    blocks.Msg0Data[21] = 48;                   // 1200 rpm
    values.Take(10.5, blocks, false);
    EXPECT_DOUBLE_EQ(values.Now()[change], 200);
    EXPECT_DOUBLE_EQ(values.Now()[*values.Find("rpm a second")], 400);
    EXPECT_EQ(values.NameWithUnit(*values.Find("time")), "Time (s)");
    EXPECT_DOUBLE_EQ(values.Now()[perRev], values.Now()[*values.Find("Airflow")] / 1200 * 60);
    EXPECT_EQ(values.NameWithUnit(*values.Find("Engine speed")), "Engine speed (rpm)");
    EXPECT_EQ(values.NameWithUnit(perRev), "Airflow per rev");
}

// A metric user's filter means degrees C: the readings are kept converted, and say so.
TEST(CycleValues, KeepTheReadingsInTheUnitsChosen)
{
    const std::vector<double> us(Readings().size(), 212);
    for (const UnitSystem units : {UnitSystem::kUs, UnitSystem::kMetric}) {
        CycleValues values(units);
        values.TakeReadings(0, us);
        const size_t coolant = *values.Find("Coolant temperature");
        EXPECT_DOUBLE_EQ(values.Now()[coolant], units == UnitSystem::kMetric ? 100 : 212);
        EXPECT_EQ(values.NameWithUnit(coolant),
                  units == UnitSystem::kMetric ? "Coolant temperature (C)" : "Coolant temperature (F)");
        EXPECT_DOUBLE_EQ(values.Now()[*values.Find("Engine speed")], 212);  // no unit of its own to change
    }
}

TEST(CellAxis, EachCellHoldsItsFromAndNotItsTo)
{
    CycleValues values;
    CellAxis axis;
    std::string error;
    ASSERT_TRUE(ParseCellAxis("Engine speed:400:4800:400", values, &axis, &error)) << error;
    EXPECT_EQ(axis.Cells(), 11u);
    const struct {
        double value;
        std::optional<size_t> cell;
    } cases[] = {{399.9, std::nullopt},       {400, 0}, {799.99, 0}, {800, 1}, {4799, 10}, {4800, std::nullopt},
                 {std::nan(""), std::nullopt}};
    for (const auto& c : cases) EXPECT_EQ(axis.CellOf(c.value), c.cell) << c.value;
    // A last step that does not fit ends at TO; a tenth steps to its end.
    ASSERT_TRUE(ParseCellAxis("Airflow:0:25:10", values, &axis, &error));
    EXPECT_EQ(axis.breakpoints, (std::vector<double>{0, 10, 20, 25}));
    ASSERT_TRUE(ParseCellAxis("Airflow:0:1:0.1", values, &axis, &error));
    EXPECT_EQ(axis.Cells(), 10u);
    // A tune's own axis: its edges, uneven.
    ASSERT_TRUE(ParseCellAxis("engine speed:400,800,1200,2000,3600", values, &axis, &error)) << error;
    EXPECT_EQ(axis.breakpoints, (std::vector<double>{400, 800, 1200, 2000, 3600}));
    EXPECT_EQ(axis.CellOf(1999), 2u);
    EXPECT_EQ(CellRangeLabel(axis, 3), "2000 to 3600");
    for (const char* bad : {"Airflow:0:120", "Airflow:120:0:10", "Airflow:0:120:0", "Air flow:0:120:10",
                            "Airflow:0:x:10", "Airflow:10,5", "Airflow:0,10,10", "Airflow:0,x", "Airflow:5,"}) {
        EXPECT_FALSE(ParseCellAxis(bad, values, &axis, &error)) << bad;
    }
}

// Three cycles in one cell, one in another, one outside, one the filter leaves out.
TEST(CellTable, FilledThroughItsFilterPrintedAsAGridAndLong)
{
    CycleValues values;
    CellAxis x, y;
    std::string error;
    ASSERT_TRUE(ParseCellAxis("Engine speed:0:2000:1000", values, &x, &error));
    ASSERT_TRUE(ParseCellAxis("Throttle position:0:100:50", values, &y, &error));
    ExpressionError fault;
    auto filter = Expression::Parse("[Knock count] == 0", values.Names(), &fault);
    ASSERT_TRUE(filter) << fault.message;
    const size_t blm = *values.Find("Left O2 BLM");
    CellRecorder cells({std::move(values), CellTable(blm, x, y), std::move(filter), {}, std::nullopt});
    const auto cycle = [&cells](int rpmCounts, int throttle, int blm, int knocks) {
        LiveData data{StartBlocks(), {}, {}};
        data.blocks.Msg0Data[21] = static_cast<uint8_t>(rpmCounts);  // 25 rpm a count, unfiltered
        data.blocks.Msg0Data[29] = static_cast<uint8_t>(throttle * 255 / 100);
        data.blocks.Msg0Data[37] = static_cast<uint8_t>(blm);
        data.blocks.Msg0Data[52] = 0;  // the knock count's high byte
        data.blocks.Msg0Data[53] = static_cast<uint8_t>(knocks);
        cells.CycleCompleted(0, data, false);
    };
    cycle(20, 10, 120, 0);  // 500 rpm
    cycle(20, 10, 130, 0);
    cycle(30, 20, 134, 0);  // 750 rpm
    cycle(60, 60, 140, 0);  // 1500 rpm, 60 %
    cycle(90, 10, 100, 0);  // 2250 rpm: outside
    cycle(20, 10, 0, 5);    // knocking: left out
    EXPECT_EQ(cells.CyclesKept(), 5u);
    EXPECT_EQ(cells.CyclesLeftOut(), 1u);
    const CellTable table = cells.Table();
    ASSERT_EQ(table.At(0, 0).cycles, 3u);
    EXPECT_DOUBLE_EQ(table.At(0, 0).Mean(), 128);
    EXPECT_EQ(table.At(1, 1).cycles, 1u);
    EXPECT_EQ(CellGrid(table, cells.Values(), 2),
              "Left O2 BLM by Engine speed (rpm) (across) and Throttle position (%) (down), cells of at least 2 "
              "cycles\n"
              "               0    1000\n"
              "       0   128.0\n"
              "      50\n");
    EXPECT_EQ(CellCsv(table, cells.Values()),
              "Engine speed (rpm) from,Engine speed (rpm) to,Throttle position (%) from,Throttle position (%) to,"
              "Cycles,Left O2 BLM mean,Left O2 BLM min,Left O2 BLM max\r\n"
              "0,1000,0,50,3,128.00,120,134\r\n"
              "1000,2000,50,100,1,140.00,140,140\r\n");
}

}  // namespace

// Each refused text is named, so both front-ends can say which; a table too
// big for memory (a mistyped step) is refused before anything is allocated.
TEST(BuildCells, SaysWhichTextIsRefusedAndRefusesAHugeTable)
{
    const std::string x = "Engine speed:400:4800:400", y = "Airflow:0:120:10";
    const struct {
        CellSpec spec;
        CellFault fault;
    } cases[] = {
        {{{"Bad=[Nope]"}, "Left O2 BLM", x, y, "", ""}, CellFault::kDerive},
        {{{}, "Nope", x, y, "", ""}, CellFault::kValue},
        {{{}, "Left O2 BLM", "Engine speed:400:4800", y, "", ""}, CellFault::kAxis},
        {{{}, "Left O2 BLM", x, y, "[Closed loop] &&", ""}, CellFault::kFilter},
        {{{}, "Left O2 BLM", "Engine speed:0:10000:1", "Airflow:0:10000:1", "", ""}, CellFault::kAxis},
        {{{}, "Left O2 BLM", x, y, "", "[Left O2 BLM] -"}, CellFault::kCorrection},
    };
    for (const auto& c : cases) {
        CellSetupError error;
        EXPECT_FALSE(BuildCells(c.spec, UnitSystem::kUs, &error)) << c.spec.x;
        EXPECT_EQ(error.fault, c.fault) << error.message;
    }
    CellSetupError error;
    EXPECT_FALSE(BuildCells({{}, "Left O2 BLM", "Engine speed:0:10000:1", "Airflow:0:10000:1", "", ""}, UnitSystem::kUs,
                            &error));
    EXPECT_EQ(error.message, "a table of at most 10000 cells, not 10000 by 10000");
    // A histogram of one reading: one row, its seconds a column after the values.
    const auto histogram = BuildCells({{}, "", x, "", "", ""}, UnitSystem::kUs, &error, CellMeasure::kCycleSeconds);
    ASSERT_TRUE(histogram) << error.message;
    EXPECT_EQ(histogram->table.Y().Cells(), 1u);
    EXPECT_EQ(histogram->table.Value(), histogram->values.Names().size());
}
