// What the strip charts are drawn from: each pixel column's lowest and
// highest value, the value under the cursor, and the ticks of the events.
#include <gtest/gtest.h>

#include <cmath>

#include "analysis/chart_deriver.h"
#include "data/readings.h"
#include "view/chart_history.h"
#include "view/range_figures.h"

namespace {

constexpr int64_t kSecond = 1'000'000;

size_t ReadingNamed(const std::string& column)
{
    for (size_t i = 0; i < Readings().size(); ++i) {
        if (column == Readings()[i].column) return i;
    }
    return Readings().size();
}

// Ten cycles a second apart, engine speed 0, 100, ..., 900 rpm (unfiltered).
void TenCycles(ChartHistory& history)
{
    history.Connected({5 * kSecond, 0, 0}, "COM1", "");
    for (int i = 0; i < 10; ++i) {
        LiveData data{StartBlocks(), {}, {}};
        data.blocks.Msg0Data[21] = static_cast<uint8_t>(i * 4);  // 25 rpm a count
        history.CycleCompleted(5 * kSecond + i * kSecond, data, false);
    }
}

TEST(ChartHistory, EachColumnHoldsTheLowestAndHighestOfItsCycles)
{
    ChartHistory history;
    TenCycles(history);
    const size_t rpm = ReadingNamed("engine_speed_rpm");
    const std::vector<ColumnExtremes> columns = history.Extremes(rpm, 0, 10, 5);
    ASSERT_EQ(columns.size(), 5u);
    for (int c = 0; c < 5; ++c) {
        EXPECT_FALSE(columns[c].empty);
        EXPECT_EQ(columns[c].low, 200 * c) << c;
        EXPECT_EQ(columns[c].high, 200 * c + 100) << c;
    }
    // More columns than cycles: some stay empty; none before the first.
    const std::vector<ColumnExtremes> fine = history.Extremes(rpm, -10, 10, 40);
    EXPECT_TRUE(fine[0].empty);
    EXPECT_FALSE(fine[20].empty);
    EXPECT_TRUE(fine[21].empty);
    EXPECT_EQ(history.LastCycleSeconds(), 9);
    EXPECT_DOUBLE_EQ(history.SecondsAt(20 * kSecond), 15);
}

TEST(ChartHistory, TheCursorReadsTheLastCycleAtOrBeforeItsTime)
{
    ChartHistory history;
    TenCycles(history);
    const size_t rpm = ReadingNamed("engine_speed_rpm");
    double value = -1;
    EXPECT_FALSE(history.ValueAt(rpm, -0.5, &value));
    ASSERT_TRUE(history.ValueAt(rpm, 3.7, &value));
    EXPECT_EQ(value, 300);
    ASSERT_TRUE(history.ValueAt(rpm, 100, &value));
    EXPECT_EQ(value, 900);
}

TEST(ChartHistory, OnlyTheEventsOfTheAxisInTheirWindow)
{
    ChartHistory history;
    history.Connected({0, 0, 0}, "COM1", "");
    history.Event(1 * kSecond, EventKind::kDtc, "12:00:01 Logged DTC 86 LOW RATIO");
    history.Event(2 * kSecond, EventKind::kBusQuiet, "");  // not an event of the axis
    history.Event(3 * kSecond, EventKind::kMarker, "stumble");
    history.Event(4 * kSecond, EventKind::kCycleStalled, "");
    history.Event(9 * kSecond, EventKind::kDeviceLost, "");
    history.Event(10 * kSecond, EventKind::kDeviceBack, "");
    ASSERT_EQ(history.Events(8, 11).size(), 2u);
    EXPECT_EQ(history.Events(8, 11)[1].kind, ChartEvent::Kind::kDeviceBack);
    const std::vector<ChartEvent> events = history.Events(0.5, 5);
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].kind, ChartEvent::Kind::kDtc);
    EXPECT_EQ(events[1].kind, ChartEvent::Kind::kMarker);
    EXPECT_EQ(events[1].text, "stumble");
    EXPECT_EQ(events[2].kind, ChartEvent::Kind::kTimeout);
}

}  // namespace

TEST(ChartHistory, ARangeReadsOutItsCyclesLowestHighestAndMean)
{
    ChartHistory history;
    TenCycles(history);
    const size_t rpm = ReadingNamed("engine_speed_rpm");
    struct Case {
        double from, to;
        size_t cycles;
        float low, high;
        double mean;
    };
    for (const Case& c : {Case{2, 5, 3, 200, 400, 300}, Case{0, 10, 10, 0, 900, 450}, Case{9, 9.5, 1, 900, 900, 900},
                          Case{3.2, 3.8, 0, 0, 0, 0}}) {
        const RangeStatistics range = history.Statistics(rpm, c.from, c.to);
        EXPECT_EQ(range.cycles, c.cycles) << c.from;
        EXPECT_EQ(history.CyclesIn(c.from, c.to), c.cycles) << c.from;
        EXPECT_EQ(range.low, c.low) << c.from;
        EXPECT_EQ(range.high, c.high) << c.from;
        EXPECT_DOUBLE_EQ(range.mean, c.mean) << c.from;
    }
}

// A drive shown whole takes its times from the replay's connection and none
// of the replay's cycles or events a second time; Clear ends it.
TEST(ChartHistory, ADriveShownWholeIsNotTakenTwiceByItsReplay)
{
    ChartHistory history;
    DriveReadings drive;
    drive.seconds = {0.5, 1.5};
    drive.values.assign(Readings().size(), {1, 2});
    drive.events = {{ChartEvent::Kind::kMarker, 1.0, "WOT pull 3rd"}};
    history.ShowDrive(drive);
    ASSERT_TRUE(history.ShowsDrive());
    TenCycles(history);
    history.Event(6 * kSecond, EventKind::kMarker, "again");
    EXPECT_EQ(history.CyclesIn(0, 100), 2u);
    EXPECT_EQ(history.LastCycleSeconds(), 1.5);
    ASSERT_EQ(history.Events(0, 100).size(), 1u);
    EXPECT_EQ(history.Events(0, 100)[0].text, "WOT pull 3rd");
    EXPECT_DOUBLE_EQ(history.SecondsAt(6 * kSecond), 1);  // from the replay's connection at 5 s
    history.Clear();
    EXPECT_FALSE(history.ShowsDrive());
    TenCycles(history);
    EXPECT_EQ(history.CyclesIn(0, 100), 10u);
}

std::unique_ptr<FormulaDeriver> Deriver(const std::vector<std::string>& definitions, UnitSystem units = UnitSystem::kUs)
{
    std::string error;
    auto deriver = FormulaDeriver::Make(definitions, units, &error);
    EXPECT_TRUE(deriver) << error;
    return deriver;
}

// A derived reading stands after the recorded ones: worked out over the
// cycles already there when it is set and over each one after, with the
// cycle before (none before a drive's first), and again for a drive shown.
TEST(ChartHistory, DerivedReadingsFollowTheRecordedOnes)
{
    ChartHistory history;
    history.Connected({5 * kSecond, 0, 0}, "COM1", "");
    LiveData data{StartBlocks(), {}, {}};
    data.blocks.Msg0Data[21] = 4;  // 100 rpm
    history.CycleCompleted(5 * kSecond, data, false);
    data.blocks.Msg0Data[21] = 8;  // 200 rpm
    history.CycleCompleted(7 * kSecond, data, false);
    history.SetDeriver(
        Deriver({"Rate=([Engine speed] - [Engine speed@-1]) / ([Time] - [Time@-1])", "Half=[rate] / 2"}));
    const size_t rate = Readings().size(), half = rate + 1;
    ASSERT_EQ(history.ReadingCount(), Readings().size() + 2);
    EXPECT_STREQ(history.ReadingAt(half).name, "Half");
    EXPECT_STREQ(history.ReadingAt(half).unit, "");
    double value = 0;
    EXPECT_FALSE(history.ValueAt(rate, 0, &value));  // 0 / 0: the first cycle is its own one before
    ASSERT_TRUE(history.ValueAt(rate, 2, &value));
    EXPECT_FLOAT_EQ(value, 50);
    // Drawn and read out where it has a value, its scale from those.
    const std::vector<ColumnExtremes> columns = history.Extremes(rate, 0, 4, 2);
    EXPECT_TRUE(columns[0].empty);
    EXPECT_FALSE(columns[1].empty);
    EXPECT_FLOAT_EQ(columns[1].low, 50);
    const RangeStatistics range = history.Statistics(rate, 0, 4);
    EXPECT_EQ(range.cycles, 1u);
    EXPECT_FLOAT_EQ(range.low, 50);
    EXPECT_FLOAT_EQ(range.high, 50);
    data.blocks.Msg0Data[21] = 16;  // 400 rpm a second later
    history.CycleCompleted(8 * kSecond, data, false);
    ASSERT_TRUE(history.ValueAt(half, 3, &value));
    EXPECT_FLOAT_EQ(value, 100);
    // The views that count cycles get the recorded readings only.
    history.ForEachCycle(
        0, [](double, const std::vector<double>& readings) { EXPECT_EQ(readings.size(), Readings().size()); });

    DriveReadings drive;
    drive.seconds = {0, 0.5};
    drive.values.assign(Readings().size(), {0, 0});
    drive.values[ReadingNamed("engine_speed_rpm")] = {800, 1000};
    history.ShowDrive(drive);
    ASSERT_TRUE(history.ValueAt(rate, 0.5, &value));
    EXPECT_FLOAT_EQ(value, 400);
    history.SetDeriver(nullptr);
    EXPECT_EQ(history.ReadingCount(), Readings().size());
    EXPECT_FALSE(history.ValueAt(rate, 0.5, &value));
}

// A range of two drives, the second moved along to line up, in metric:
// each reading's figures of both, their difference, and the text of it all.
TEST(RangeFigures, BothDrivesInTheUnitsWithTheirDifference)
{
    const auto drive = [](std::vector<float> coolant) {
        DriveReadings d;
        d.seconds = {0, 1, 2, 3};
        d.values.assign(Readings().size(), std::vector<float>(4, 0));
        d.values[ReadingNamed("coolant_temperature_f")] = std::move(coolant);
        return d;
    };
    ChartHistory shown, compared;
    shown.ShowDrive(drive({32, 50, 212, 212}));
    compared.ShowDrive(drive({212, 212, 212, 212}));
    const size_t coolant = ReadingNamed("coolant_temperature_f");
    // [1, 3) of the shown is [0, 2) of the compared, moved 1 s on.
    const RangeFigures figures = FiguresOver(shown, &compared, 1, {coolant}, 1, 3, UnitSystem::kMetric);
    EXPECT_EQ(figures.cycles, 2u);
    EXPECT_EQ(figures.comparedCycles, 2u);
    ASSERT_EQ(figures.readings.size(), 1u);
    EXPECT_FLOAT_EQ(figures.readings[0].shown.low, 10);
    EXPECT_FLOAT_EQ(figures.readings[0].shown.high, 100);
    EXPECT_DOUBLE_EQ(figures.readings[0].shown.mean, 55);
    EXPECT_EQ(RangeFiguresText(figures, UnitSystem::kMetric),
              "1.0 s to 3.0 s: 2.0 s, 2 cycles; 2 cycles of the compared drive\n"
              "Coolant temperature (C): min 10.0, max 100.0, mean 55.00; compared: min 100.0, max 100.0, mean "
              "100.00; mean difference -45.00");
    // Alone, and where the range holds no cycle, nothing of the reading.
    EXPECT_EQ(RangeFiguresText(FiguresOver(shown, nullptr, 0, {coolant}, 5, 6, UnitSystem::kUs), UnitSystem::kUs),
              "5.0 s to 6.0 s: 1.0 s, 0 cycles");
}
