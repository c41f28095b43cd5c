// Readings decoded from known block bytes, at the edges of their rounding
// and truncation rules.
#include <gtest/gtest.h>

#include <functional>

#include "data/decode.h"

namespace {

// Picks the block a case writes its bytes into: k0 is Msg0Data, k1 is Msg1Data.
enum Block { k0, k1 };

// One reading checked at one raw value. The offset counts from the start of the chosen block, and
// a wide case also fills the byte after it.
struct ReadingCase {
    const char* name;
    Block block;
    int offset;
    int raw;  // a 16-bit value when wide
    bool wide;
    std::function<int(const DataBlocks&)> reading;
    int expected;
};

class Readings : public ::testing::TestWithParam<ReadingCase> {};

// Only the bytes under test differ from StartBlocks, so a reading that looks at another offset or
// block gets the starting bytes and misses its expected value.
TEST_P(Readings, DecodeFromTheirBytes)
{
    const ReadingCase& c = GetParam();
    DataBlocks b = StartBlocks();
    uint8_t* block = c.block == k0 ? b.Msg0Data.data() : b.Msg1Data.data();
    if (c.wide) {
        // Wide values are stored high byte first: 0x1234 at offset 52 puts 0x12 in byte 52 and
        // 0x34 in byte 53.
        block[c.offset] = static_cast<uint8_t>(c.raw >> 8);
        block[c.offset + 1] = static_cast<uint8_t>(c.raw);
    } else {
        block[c.offset] = static_cast<uint8_t>(c.raw);
    }
    EXPECT_EQ(c.reading(b), c.expected);
}

// EngineSpeed and RoadSpeed take a second argument that picks the filtered or the raw source.
// These wrappers fix it, so that both fit the one-argument reading of a ReadingCase.
const auto Filtered = [](auto f) { return [f](const DataBlocks& b) { return f(b, true); }; };
const auto Raw = [](auto f) { return [f](const DataBlocks& b) { return f(b, false); }; };

// The raw values sit on either side of a step, so a changed rounding rule shows. Airflow fits raw
// / 128 rounded to nearest: 63 gives 0.49 and reads 0, 64 gives 0.5 and reads 1. Desired idle fits
// 12.5 a count with halves going up, 12.5 to 13 and 37.5 to 38. Water fits raw * 1.35 - 40 cut
// toward zero: 29 gives -0.85 and reads 0, where rounding would give -1. Filtered RPM is cut too:
// 65535 / 8 is 8191.875 and reads 8191.
INSTANTIATE_TEST_SUITE_P(Table, Readings,
                         ::testing::Values(ReadingCase{"Water29", k1, 31, 29, false, WaterTemperature, 0},
                                           ReadingCase{"Water28", k1, 31, 28, false, WaterTemperature, -2},
                                           ReadingCase{"Water255", k1, 31, 255, false, WaterTemperature, 304},
                                           ReadingCase{"Trans0", k1, 32, 0, false, TransmissionTemperature, -40},
                                           ReadingCase{"Throttle1", k0, 29, 1, false, ThrottlePosition, 0},
                                           ReadingCase{"Throttle2", k0, 29, 2, false, ThrottlePosition, 1},
                                           ReadingCase{"Throttle128", k0, 29, 128, false, ThrottlePosition, 50},
                                           ReadingCase{"Throttle254", k0, 29, 254, false, ThrottlePosition, 100},
                                           ReadingCase{"Throttle255", k0, 29, 255, false, ThrottlePosition, 100},
                                           ReadingCase{"Idle1", k0, 20, 1, false, DesiredIdle, 13},
                                           ReadingCase{"Idle3", k0, 20, 3, false, DesiredIdle, 38},
                                           ReadingCase{"LeftO2_225", k0, 32, 225, false, LeftO2, 999},
                                           ReadingCase{"RightO2_255", k0, 33, 255, false, RightO2, 1132},
                                           ReadingCase{"Airflow63", k0, 45, 63, true, Airflow, 0},
                                           ReadingCase{"Airflow64", k0, 45, 64, true, Airflow, 1},
                                           ReadingCase{"Airflow65535", k0, 45, 65535, true, Airflow, 512},
                                           ReadingCase{"LeftInjector32", k0, 41, 32, true, LeftInjector, 0},
                                           ReadingCase{"LeftInjector33", k0, 41, 33, true, LeftInjector, 1},
                                           ReadingCase{"RightInjector65535", k0, 43, 65535, true, RightInjector, 1000},
                                           ReadingCase{"Map0", k0, 27, 0, false, ManifoldPressure, 10},
                                           ReadingCase{"Map1", k0, 27, 1, false, ManifoldPressure, 11},
                                           ReadingCase{"Map255", k0, 27, 255, false, ManifoldPressure, 104},
                                           ReadingCase{"RpmFiltered", k1, 7, 0xFFFF, true, Filtered(EngineSpeed), 8191},
                                           ReadingCase{"RpmRaw", k0, 21, 255, false, Raw(EngineSpeed), 6375},
                                           ReadingCase{"MphFiltered", k1, 9, 88, false, Filtered(RoadSpeed), 88},
                                           ReadingCase{"MphRaw", k0, 57, 77, false, Raw(RoadSpeed), 77},
                                           ReadingCase{"KnockRetard", k0, 51, 0xF7, false, KnockRetard, 15},
                                           ReadingCase{"KnockCount", k0, 52, 0x1234, true, KnockCount, 0x1234},
                                           ReadingCase{"TimeCounter", k0, 58, 65535, true, TimeCounterSeconds, 65535}),
                         [](const auto& info) { return std::string(info.param.name); });

// Both sources are filled with different speeds at once, so a reading that ignored the switch, or
// took one speed from the wrong block, would return the other number.
TEST(Readings, FilteredAndRawSwitchBothSpeedsTogether)
{
    DataBlocks b = StartBlocks();
    // Bytes 7 and 8 form 0x0320, which is 800 in eighths of an RPM, so the filtered reading below
    // is 100.
    b.Msg1Data[7] = 0x03;  // 800 RPM filtered
    b.Msg1Data[8] = 0x20;
    b.Msg1Data[9] = 30;
    // The raw speed is a single byte at 25 RPM a count: 40 * 25 = 1000.
    b.Msg0Data[21] = 40;  // 1000 RPM raw
    b.Msg0Data[57] = 31;
    EXPECT_EQ(EngineSpeed(b, true), 100);
    EXPECT_EQ(RoadSpeed(b, true), 30);
    EXPECT_EQ(EngineSpeed(b, false), 1000);
    EXPECT_EQ(RoadSpeed(b, false), 31);
}

// 6.25 has an exact binary form, so it can be compared as a double. 14.2 has none, and the voltage
// is therefore allowed a tiny difference.
TEST(Readings, RealValuedOnes)
{
    DataBlocks b = StartBlocks();
    b.Msg0Data[19] = 64;
    b.Msg0Data[30] = 142;
    EXPECT_DOUBLE_EQ(RpmVariation(b), 6.25);
    EXPECT_NEAR(BatteryVoltage(b), 14.2, 1e-9);
}

// One status byte of Msg0Data and the text it must produce. The trailing spaces belong to the
// expected text, since the comparison is exact.
struct TextCase {
    int offset;
    uint8_t value;
    std::function<std::string(const DataBlocks&)> text;
    std::string expected;
};

class StatusTexts : public ::testing::TestWithParam<TextCase> {};

TEST_P(StatusTexts, ChooseTheirTextByTheirBits)
{
    DataBlocks b = StartBlocks();
    b.Msg0Data[GetParam().offset] = GetParam().value;
    EXPECT_EQ(GetParam().text(b), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Bits, StatusTexts,
    ::testing::Values(
        TextCase{12, 0x01, LoopText, "Closed Loop "}, TextCase{12, 0x10, LoopText, "Open Loop   "},
        TextCase{12, 0x10, LearnText, "Learn Enabled   "},
        TextCase{9, 0x04, TransModeInputText, "Input trans mode: Performance  "},
        TextCase{9, 0x00, TccBrakeText, "Input no TCC brake sw  "},
        TextCase{9, 0x40, SparkRetardText, "Input spark retard     "},
        TextCase{13, 0x01, PowerEnrichmentText, "Power enrichment mode     "},
        TextCase{13, 0x00, KickdownText, "No kickdown pattern       "},
        TextCase{13, 0x20, InjectorFaultText, "Injector Fault          "},
        TextCase{9, 0x38, TransModeCodeText, "Input trans mode: 0x7  "}, TextCase{11, 0x03, FansText, "Both fans   "},
        TextCase{11, 0x02, FansText, "Fan 2    "}, TextCase{10, 0x00, GearRangeText, "3rd Gear    "},
        TextCase{10, 0x0C, GearRangeText, "1st Gear   "}, TextCase{10, 0x08, GearRangeText, "2nd Gear    "},
        TextCase{15, 0x41, SelectorPanelText, "Gear Low   "}, TextCase{15, 0x10, SelectorPanelText, "Gear ???  "},
        TextCase{15, 0x80, SelectorPanelText, "Gear ???  "}, TextCase{15, 0x60, SelectorPanelText, "Gear Rev  "},
        TextCase{15, 0x20, SelectorRunLogText, "Rev  "}, TextCase{15, 0x00, SelectorRunLogText, "?    "},
        TextCase{15, 0x48, SelectorRunLogText, "4    "}),
    [](const auto& info) { return "Byte" + std::to_string(info.param.offset) + "Case" + std::to_string(info.index); });

TEST(Identification, ShowsBothTextRunsAsTheyStand)
{
    DataBlocks b = StartBlocks();
    EXPECT_EQ(IdentificationLine(b), "VIN: " + std::string(17, ' ') + " " + std::string(16, ' ') + ";");
    // The 17 characters of the first run are followed by four X that must not be shown. The second
    // run starts at index 21 and stops after 16 characters, in the middle of "RESERVED".
    const std::string text = "1G1YY22G9W5100001XXXXSW-CALIBRATION-RESERVEDXX";
    // The block's size sets how much is copied, so the sample text, 46 characters long, must never
    // be shorter than Msg4Data.
    std::copy_n(text.begin(), b.Msg4Data.size(), b.Msg4Data.begin());
    EXPECT_EQ(IdentificationLine(b), "VIN: 1G1YY22G9W5100001 SW-CALIBRATION-R;");
    // The width is fixed: 5 for "VIN: ", 17, a space, 16 and the semicolon make 40.
    EXPECT_EQ(IdentificationLine(b).size(), 40u);
}

}  // namespace
