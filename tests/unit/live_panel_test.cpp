// The live panel painted into the text grid: every line at its cell, in
// its order, with its trailing blanks; and what rides on the paint.
#include <gtest/gtest.h>

#include "support/core_harness.h"
#include "support/frames.h"
#include "view/command_ids.h"
#include "view/text_grid.h"

namespace {

// Paints the live panel into a text grid or a call recorder and compares the result with what the
// replies fed to the interpreter should show. Paint returns the rows of a fresh grid, so nothing
// from an earlier paint is left in them. Painting also has effects beyond the picture: it grays a
// menu command and runs the trouble code monitor, so the number of paints and the clock between
// them matter in the last tests. Readings reach the panel through Interpret, which must run before
// the paint that shows them.
std::vector<std::string> Paint(CoreHarness& h)
{
    TextGrid grid;
    h.view.OnDraw(grid);
    return grid.Rows();
}

TEST(LivePanel, StartUpPanelRowByRow)
{
    CoreHarness h;
    // Zero gives the Disconnected status row; the tests below expect Connected from a harness they
    // leave as it is.
    g_connected = 0;
    const std::vector<std::string> expected = {
        "Water temp: -40 F        Time:  0: 0              MPH:    0                Addr 0000 = 00  ",
        "Trans temp: -40 F        RPM:              0      RPM Variation: 0.00%     Addr 0001 = 00  ",
        "Airflow:   0 gm/sec      Desired Idle:    0       Input trans mode: Normal Addr 0002 = 00  ",
        "Left O2:    0 mV         Throttle pos:   0%       Input no TCC brake sw    Addr 0003 = 00  ",
        "Right O2:    0 mV        Open Loop                Input trans mode: 0x0    Addr 0004 = 00  ",
        "Left O2 BLM:   0         Learn Disabled           Input no spark retard    Addr 0005 = 00  ",
        "Right O2 BLM:   0        Gear ???                 Not power enriched       Addr 007C = FF  ",
        "Left O2 Del:   0         Spark:    0 deg          No kickdown pattern      Addr 007F = 5A  ",
        "Right O2 Del:   0        Knock Retard:     0 deg  No Injector Fault       ",
        "Battery: 0.00 V          Knock count:      0      No fans    ",
        std::string(50, ' ') + "3rd Gear    ",
        "Current time: 14:03:22",
        "Disconnected, NOT Logging, " + std::string(24, ' '),
        "VIN: " + std::string(34, ' ') + ";",
    };
    const auto rows = Paint(h);
    // The row count must match before the loop, which indexes both lists by the same number.
    ASSERT_EQ(rows.size(), expected.size());
    for (size_t r = 0; r < rows.size(); ++r) EXPECT_EQ(rows[r], expected[r]) << "row " << r;
}

// Texts are drawn opaque, trailing blanks included, so a text drawn later
// wipes out whatever it spans. At the widest advance the desktop's font and
// the headless grid allow, no text may wipe out the start of one drawn
// before it on its row.
TEST(LivePanel, NoTextCoversTheStartOfAnother)
{
    // 0x55 and 0xAA are each other's complement, so together they give every flag bit both values
    // and neighbouring bits different ones; 0x00 and 0xFF add the extremes of the numbers.
    for (uint8_t fill : {0x00, 0x55, 0xAA, 0xFF}) {
        CoreHarness h;
        // Both logs are open so that the status row has its additional text too.
        h.OpenCommLog();
        h.OpenRunLog();
        DataBlocks& blocks = h.interp().m_blocks;
        std::fill(blocks.Msg0Data.begin(), blocks.Msg0Data.end(), fill);
        std::fill(blocks.Msg1Data.begin(), blocks.Msg1Data.end(), fill);
        std::fill(blocks.Msg2Data.begin(), blocks.Msg2Data.end(), fill);
        std::fill(blocks.Msg6Data.begin(), blocks.Msg6Data.end(), fill);
        h.interp().m_monitorAddr.fill(0xFFFF);
        h.interp().m_monitorValue.fill(0xFF);
        RecordingDraw dc;
        h.view.OnDraw(dc);
        // The calls are kept in drawing order, so a higher index means painted later, and each
        // pair is checked once.
        for (size_t earlier = 0; earlier < dc.calls.size(); ++earlier) {
            for (size_t later = earlier + 1; later < dc.calls.size(); ++later) {
                const auto& e = dc.calls[earlier];
                const auto& l = dc.calls[later];
                const int wipedEnd = l.x + static_cast<int>(l.text.size()) * TextGrid::kPixelsPerColumn;
                // The comparison with the end is strict: a later text that stops exactly where the
                // earlier one starts is allowed. So is one that starts further right, over the
                // earlier text's trailing blanks.
                EXPECT_FALSE(e.y == l.y && l.x <= e.x && e.x < wipedEnd)
                    << "fill " << int(fill) << ": '" << l.text << "' covers the start of '" << e.text << "'";
            }
        }
    }
}

TEST(LivePanel, ReadingsFromKnownReplies)
{
    CoreHarness h;
    Bytes msg0(60, 0);
    msg0[58] = 0x00;
    msg0[59] = 65;    // 1:05
    msg0[21] = 40;    // raw RPM 1000
    msg0[57] = 31;    // raw MPH
    msg0[30] = 142;   // 14.20 V
    msg0[12] = 0x11;  // closed loop, learn enabled
    msg0[15] = 0x20;  // reverse
    msg0[10] = 0x04;  // 4th gear
    // The length handed over is the payload plus 4 bytes of framing: 60 + 4 here, then 46 + 4, 45
    // + 4 and 8 + 4 below.
    h.interp().Interpret(MakeFrame(1, msg0).data(), 64);
    Bytes msg1(46, 0);
    msg1[7] = 0x19;  // 6400 / 8 = 800 RPM
    msg1[8] = 0x00;
    // Filtered speed, one less than the raw 31 above, so the painted number tells which of the two
    // was used.
    msg1[9] = 30;
    msg1[31] = 130;  // 135 F
    h.interp().Interpret(MakeFrame(1, msg1).data(), 50);
    Bytes msg4(45, ' ');
    for (int i = 0; i < 17; ++i) msg4[i] = static_cast<uint8_t>('A' + i);
    msg4[25] = 0;  // a zero byte ends the text where it is drawn
    h.interp().Interpret(MakeFrame(1, msg4).data(), 49);
    // Eight monitored values for the eight address rows; the last, 0x88, must show up in row 7.
    h.interp().Interpret(MakeFrame(3, {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88}).data(), 12);

    auto rows = Paint(h);
    // The panel's columns start at characters 0, 25, 50 and 75, which is where these substrings
    // begin.
    EXPECT_EQ(rows[0].substr(25, 15), "Time:  1: 5    ");
    EXPECT_EQ(rows[1].substr(25, 20), "RPM:            800 ");
    EXPECT_EQ(rows[0].substr(50, 13), "MPH:   30    ");
    EXPECT_EQ(rows[0].substr(0, 19), "Water temp: 135 F  ");
    EXPECT_EQ(rows[4].substr(25, 12), "Closed Loop ");
    EXPECT_EQ(rows[5].substr(25, 16), "Learn Enabled   ");
    EXPECT_EQ(rows[6].substr(25, 10), "Gear Rev  ");
    EXPECT_EQ(rows[9].substr(0, 18), "Battery: 14.20 V  ");
    EXPECT_EQ(rows[10].substr(50), "4th Gear    ");
    EXPECT_EQ(rows[13], "VIN: ABCDEFGHIJKLMNOPQ     ");
    EXPECT_EQ(rows[7].substr(75), "Addr 007F = 88  ");
    EXPECT_EQ(rows[12], "Connected, NOT Logging, " + std::string(24, ' '));

    // No new reply is needed, as the raw values are still in the blocks: 40 * 25 = 1000 RPM and 31
    // MPH.
    h.view.m_showFiltered = 0;  // both speeds switch together
    rows = Paint(h);
    EXPECT_EQ(rows[1].substr(25, 20), "RPM:           1000 ");
    EXPECT_EQ(rows[0].substr(50, 13), "MPH:   31    ");
}

TEST(LivePanel, StatusLineNamesTheOpenLogs)
{
    CoreHarness h;
    h.OpenCommLog();
    EXPECT_EQ(Paint(h)[12], "Connected, Logging comms, NOT Logging, " + std::string(24, ' '));
    h.OpenRunLog();
    EXPECT_EQ(Paint(h)[12], "Connected, Logging comms, Logging, " + std::string(24, ' '));
}

TEST(LivePanel, FirstPaintGraysTheRunLogCommandForGood)
{
    CoreHarness h;
    Paint(h);
    Paint(h);
    // One entry after two paints: the second paint must not gray the command again.
    EXPECT_EQ(h.viewWindow.grayed, std::vector<int>{kCmdLogRun});
}

TEST(LivePanel, PaintRunsTheDtcMonitorOnlyMoreThanFiveSecondsAfterItsLastRun)
{
    CoreHarness h;
    Bytes msg0(60, 0);
    msg0[0] = 0x01;
    h.interp().Interpret(MakeFrame(1, msg0).data(), 64);
    // Exactly five seconds is still too early; the sixth lets the monitor run.
    h.clock.seconds += 5;
    Paint(h);
    EXPECT_TRUE(h.dtc.Lines().empty());
    h.clock.seconds += 1;
    Paint(h);
    EXPECT_EQ(h.dtc.Lines(), std::vector<std::string>{"DTC Code: 14:03:22 Logged DTC 86 LOW RATIO"});
    // The bit is cleared, yet the next run adds a line as well. The wait counts from the last run
    // at second 6, so second 11 is too early and second 12 is not.
    msg0[0] = 0x00;
    h.interp().Interpret(MakeFrame(1, msg0).data(), 64);
    h.clock.seconds += 5;
    Paint(h);
    EXPECT_EQ(h.dtc.Lines().size(), 1u);
    h.clock.seconds += 1;
    Paint(h);
    EXPECT_EQ(h.dtc.Lines().size(), 2u);
}

}  // namespace
