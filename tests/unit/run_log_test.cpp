// The run log's header and data line, and when data lines are written.
#include <gtest/gtest.h>

#include "data/run_log.h"
#include "support/core_harness.h"
#include "support/frames.h"

namespace {

// Starts from StartBlocks and overwrites the bytes behind the checked columns, so the expected
// texts can be worked out by hand. Two-byte values stand high byte first: 0x69, 0x00 is 26880.
DataBlocks KnownBlocks()
{
    DataBlocks b = StartBlocks();
    b.Msg1Data[9] = 55;    // MPH filtered
    b.Msg1Data[7] = 0x69;  // 26880 / 8 = 3360 RPM filtered
    b.Msg1Data[8] = 0x00;
    b.Msg0Data[50] = 27;    // spark
    // Both injector words fit a divisor of 65.536, rounded to the nearest: 3200 gives 48.8, shown
    // as 49, and 3328 gives 50.8, shown as 51.
    b.Msg0Data[41] = 0x0C;  // left injector 3200 -> 49
    b.Msg0Data[42] = 0x80;
    b.Msg0Data[43] = 0x0D;  // right injector 3328 -> 51
    b.Msg0Data[44] = 0x00;
    b.Msg1Data[31] = 170;   // 189 F
    b.Msg1Data[32] = 150;   // 162 F
    b.Msg0Data[32] = 100;   // 444 mV
    b.Msg0Data[33] = 200;   // 888 mV
    b.Msg0Data[29] = 51;    // 20 %
    b.Msg0Data[45] = 0x0A;  // 2560 / 128 = 20 g/s
    b.Msg0Data[46] = 0x00;
    b.Msg0Data[27] = 200;   // 84 kPa
    b.Msg0Data[15] = 0x08;  // selector 4
    b.Msg0Data[37] = 128;
    b.Msg0Data[38] = 127;
    b.Msg0Data[39] = 126;
    b.Msg0Data[40] = 125;
    return b;
}

TEST(RunLog, DataLineFieldsStandUnderTheirHeaderWords)
{
    const auto header = RunLogHeader("03/15/99", "14:07:30");
    EXPECT_EQ(header[0], std::string(94, '-'));
    EXPECT_EQ(header[1], "Run beginning on 03/15/99 at 14:07:30");
    EXPECT_EQ(header[4], header[0]);
    const std::string& words = header[3];
    const std::string line = RunLogDataLine(KnownBlocks(), true, "14:03:22");
    // The lengths are asserted before the line is cut up, because substr throws when its start
    // lies past the end. The fields below join without a gap, up to 90 + 5 = 95.
    ASSERT_EQ(line.size(), 95u);
    ASSERT_EQ(words.size(), 95u);
    ASSERT_EQ(header[2].size(), 95u);

    struct Field {
        const char* word;  // in the lower header line
        int start, width;
        const char* text;
    };
    const Field fields[] = {
        {"Time", 0, 9, "14:03:22 "}, {"MPH", 9, 4, " 55 "},    {"RPM", 13, 5, "3360 "},  {"Adv", 18, 5, "  27 "},
        {"Inj", 23, 5, "  49 "},     {"Inj", 28, 5, "  51 "},  {"Temp", 33, 5, "189F "}, {"Temp", 38, 5, "162F "},
        {"mV", 43, 5, " 444 "},      {"mV", 48, 5, " 888 "},   {"Pos", 53, 6, " 20%  "}, {"gm/", 59, 4, " 20 "},
        {"kpa", 63, 4, " 84 "},      {"Gear", 67, 5, "4    "}, {"AFR", 72, 5, "   0 "},  {"BLM", 77, 4, "128 "},
        {"BLM", 81, 4, "127 "},      {"corr", 85, 5, "126  "}, {"corr", 90, 5, "125  "},
    };
    for (const Field& f : fields) {
        EXPECT_EQ(line.substr(f.start, f.width), f.text) << f.word;
        const std::string columns = words.substr(f.start, f.width);
        EXPECT_NE(columns.find(f.word), std::string::npos) << f.word << " not above [" << f.text << "]";
    }
}

TEST(RunLog, AWiderNumberWidensTheLine)
{
    DataBlocks b = KnownBlocks();
    b.Msg1Data[7] = 0xFF;   // 8191 RPM still fits its 4 places
    b.Msg0Data[43] = 0xFF;  // right injector 1000: one place more
    b.Msg0Data[44] = 0xFF;
    // 0xFF00 / 8 = 8160 keeps to four digits, while 65535 / 65.536 rounds to 1000, which pushes
    // the line from 95 to 96 characters instead of being cut.
    EXPECT_EQ(RunLogDataLine(b, true, "14:03:22").size(), 96u);
}

TEST(RunLog, DataLinesFollowTheLoggingDelay)
{
    for (auto [delay, expectedLines] : {std::pair{0, 6}, std::pair{2, 2}, std::pair{10, 0}}) {
        // A fresh harness for each delay, so no earlier line counts. The calls fall at seconds 0
        // to 5, and a delay of 10 writes nothing: the first line waits out the delay too.
        CoreHarness h;
        h.OpenRunLog();
        g_logDelaySec = delay;
        for (int second = 0; second < 6; ++second) {
            h.view.LogRunLine();
            h.clock.seconds += 1;
        }
        EXPECT_EQ(static_cast<int>(h.runLogWrites.size()), expectedLines) << "delay " << delay;
    }
    // The delay is a global and would carry over into later tests.
    g_logDelaySec = 0;
}

TEST(RunLog, HeaderGoesOutOnlyWhileALogIsOpen)
{
    CoreHarness h;
    h.view.WriteRunLogHeader();
    h.OpenRunLog();
    h.view.WriteRunLogHeader();
    // Five writes make one header, so the call before the log was open wrote nothing. The line
    // ending is added on writing, as RunLogHeader returns its lines without one.
    ASSERT_EQ(h.runLogWrites.size(), 5u);
    EXPECT_EQ(h.runLogWrites[1], "Run beginning on 03/15/99 at 14:03:22\r\n");
}

}  // namespace
