/*
 * Checks the simulated controller in three layers: the fuel map read from text, the engine state
 * as a function of time, and the model that joins both when it answers a poll. The map gives a
 * target for each cell of engine speed and airflow, and EngineAt says whether the engine is
 * learning yet. A ControllerModel carries its block learn from one answer to the next, so its
 * tests poll with rising times and then read the last reply.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "sim/controller_model.h"
#include "sim/drive_model.h"

namespace {

const SimBytes kMessage0Request = MakeSimFrame(0xF4, 1, {0});

// Polls message 0 at 20 cycles a second from `from` to `to`; the last reply.
SimBytes PollMessage0(ControllerModel& model, double from, double to)
{
    SimBytes reply;
    // From 0 to 5 this polls about a hundred times, giving the model time to move. The range must
    // not be empty: no poll leaves an empty reply, and the helpers below index into it unchecked.
    for (double now = from; now < to; now += 0.05) reply = model.Answer(kMessage0Request, now);
    return reply;
}

constexpr size_t kData = 3;  // a reply's data after id, length and mode
uint8_t LeftBlm(const SimBytes& reply) { return reply[kData + 37]; }
bool Learning(const SimBytes& reply) { return (reply[kData + 12] & 0x10) != 0; }

// Builds its map through the text parser. The result is dereferenced without a check, so value
// must be from 0 to 255, the range Parse accepts.
FuelMap Uniform(int value)
{
    std::string row;
    for (int c = 0; c < FuelMap::kColumns; ++c) row += std::to_string(value) + " ";
    std::string text;
    for (int r = 0; r < FuelMap::kRows; ++r) text += row + "\n";
    std::istringstream in(text);
    std::string error;
    return *FuelMap::Parse(in, error);
}

}  // namespace

TEST(FuelMap, ReadsRowsOfNumbersAndRefusesAMalformedFileWithItsLine)
{
    std::string good = "# airflow rows, rpm columns\n\n";
    // The first row uses commas and the others spaces with a trailing remark, so both separators
    // and comments are covered. Its 140 marks the lowest cell, and the 131 closing each later row
    // marks the highest column.
    for (int r = 0; r < FuelMap::kRows; ++r)
        good += r == 0 ? "140,1,2,3,4,5,6,7,8,9,10\n" : "128 128 128 128 128 128 128 128 128 128 131 # edge\n";
    std::istringstream in(good);
    std::string error;
    const auto map = FuelMap::Parse(in, error);
    ASSERT_TRUE(map) << error;
    EXPECT_EQ(map->Target(FuelMap::CellOf(750, 3)), 140);
    EXPECT_EQ(map->Target(FuelMap::CellOf(799, 9)), 140);  // a cell is [from, to)
    EXPECT_EQ(map->Target(FuelMap::CellOf(800, 9)), 1);
    EXPECT_EQ(map->Target(FuelMap::CellOf(300, 0)), 140);  // beyond the edges: the edge cell
    EXPECT_EQ(map->Target(FuelMap::CellOf(6000, 200)), 131);

    const std::string row = "128 128 128 128 128 128 128 128 128 128 128\n";
    std::string rows;
    for (int r = 0; r < FuelMap::kRows; ++r) rows += row;
    // Most cases put a bad row before twelve good ones, and the error must name that first line,
    // not the surplus row. Unprintable bytes are not repeated in the message, which says "a word"
    // instead.
    const struct {
        std::string text, error;
    } bad[] = {
        {"128 128\n" + rows, "line 1: 2 numbers, not 11"},
        {"256" + row.substr(3) + rows, "line 1: \"256\" is not a whole number from 0 to 255"},
        {"12x" + row.substr(3) + rows, "line 1: \"12x\" is not a whole number from 0 to 255"},
        {"\x01\xff" + row.substr(3) + rows, "line 1: a word is not a whole number from 0 to 255"},
        {row, "1 rows, not 12"},
        {rows + row, "line 13: more than 12 rows"},
    };
    for (const auto& c : bad) {
        std::istringstream text(c.text);
        EXPECT_FALSE(FuelMap::Parse(text, error)) << c.text;
        EXPECT_EQ(error, c.error);
    }
}

TEST(DriveModel, AirflowStaysInAnEngineRangeAndAColdEngineWarmsIntoLearning)
{
    double most = 0;
    bool learnedCold = false, learnedWarm = false;
    for (double now = 0; now < 128; now += 0.05) {
        const EngineState cold = EngineAt(now, false);
        most = std::max(most, cold.airflow);
        // The airflow limit grows with engine speed, 25.5 for every 1000 RPM: at 2000 RPM it may
        // reach 51, plus 0.1 of slack.
        EXPECT_LE(cold.airflow, cold.rpm / 1000 * 25.5 + 0.1) << now;
        if (now < 20) learnedCold |= cold.learning;
        learnedWarm |= cold.learning;
    }
    EXPECT_GT(most, 100);
    EXPECT_LT(most, 125);
    EXPECT_FALSE(learnedCold);
    EXPECT_TRUE(learnedWarm);
    EXPECT_TRUE(EngineAt(10, true).learning);
}

TEST(ControllerModel, BlockLearnMovesTowardTheHiddenMapOnlyWhileLearning)
{
    SimOptions options;
    // With the same target in every cell, the result does not depend on which cell the engine runs
    // in.
    options.fuelMap = Uniform(140);
    ControllerModel cold(options);
    const SimBytes early = PollMessage0(cold, 0, 5);
    EXPECT_FALSE(Learning(early));
    EXPECT_EQ(LeftBlm(early), 128);

    options.warmStart = true;
    ControllerModel warm(options);
    const SimBytes idled = PollMessage0(warm, 0, 5);  // the idle cell, learning
    EXPECT_TRUE(Learning(idled));
    // The left value has gone all the way from 128 to the target within the five seconds, and
    // stops there.
    EXPECT_EQ(LeftBlm(idled), 140);
    EXPECT_EQ(idled[kData + 38], 138);  // the right bank runs two counts richer
}
