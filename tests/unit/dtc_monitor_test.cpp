// The DTC change monitor over a sequence of byte changes: the exact report
// lines in pass order, in the pane and in the run log.
#include <gtest/gtest.h>

#include "support/core_harness.h"

namespace {

enum Block { k0, k1, k2 };

struct ByteChange {
    Block block;
    int offset;
    uint8_t value;
};

struct PassCase {
    std::vector<ByteChange> changes;
    std::vector<std::string> lines;  // without the time and the pane label
};

void Apply(DataBlocks& b, const ByteChange& c)
{
    uint8_t* block = c.block == k0 ? b.Msg0Data.data() : c.block == k1 ? b.Msg1Data.data() : b.Msg2Data.data();
    block[c.offset] = c.value;
}

// Each pass applies its changes to the blocks left by the one before.
const std::vector<PassCase> kPasses = {
    {{}, {}},
    {{{k0, 0, 0x81}}, {" Logged DTC 86 LOW RATIO", " Logged DTC 79 TRANSMISSION OVER TEMPERATURE"}},
    {{{k0, 0, 0x80}}, {" Logged DTC 86 LOW RATIO"}},  // a bit that clears reports the same
    {{{k2, 3, 0x02}, {k0, 1, 0x01}, {k2, 29, 0x01}, {k1, 4, 0x80}, {k0, 56, 0x01}},
     {" Logged DTC 27 EGR ELECTRICAL FAULT (ODM)", " Logged DTC 99 TACH OUTPUT CKT FAULT", " Logged DTC 87 HIGH RATIO",
      " New DTC 55 FUEL SYSTEM LEAN", " Open DTC FAN 1 OPEN FAILURE"}},
    {{{k2, 29, 0x00}}, {}},
    {{{k2, 29, 0x01}}, {}},  // open and short report once until Reset
    {{{k2, 30, 0x02}}, {}},  // only bit 0 counts
    {{{k2, 30, 0x03}}, {" Shorted DTC FAN 1 SHORT FAILURE"}},
    {{{k2, 31, 0xFF}}, {}},  // never watched
    {{{k2, 32, 0x01}, {k2, 33, 0x01}, {k2, 34, 0x01}},
     {" Shorted DTC CHECK TRANSMISSION LIGHT SHORT FAILURE", " Open DTC CHECK ENGINE LIGHT (MIL) OPEN FAILURE",
      " Shorted DTC CHECK ENGINE LIGHT (MIL) SHORT FAILURE"}},
    {{{k1, 2, 0x20}, {k0, 7, 0x40}, {k0, 2, 0x20}},
     {" Logged DTC 47 NOT USED", " Logged DTC 15 COOLANT TEMPERATURE LOW",
      " Logged DTC 59 TRANSMISSION TEMPERATURE LOW"}},
};

TEST(DtcMonitor, ReportsEachChangeInPassOrderToThePaneThenTheRunLog)
{
    CoreHarness h;
    h.OpenRunLog();
    DataBlocks blocks = StartBlocks();
    for (size_t pass = 0; pass < kPasses.size(); ++pass) {
        h.dtc.ClearLines();
        h.runLogWrites.clear();
        for (const ByteChange& change : kPasses[pass].changes) Apply(blocks, change);
        h.view.m_pDtcMonitor->Update(blocks);

        std::vector<std::string> paneLines, logLines;
        for (const std::string& line : kPasses[pass].lines) {
            paneLines.push_back("DTC Code: 14:03:22" + line);
            logLines.push_back("14:03:22" + line + "\r\n");
        }
        EXPECT_EQ(h.dtc.Lines(), paneLines) << "pass " << pass;
        EXPECT_EQ(h.runLogWrites, logLines) << "pass " << pass;
    }
}

TEST(DtcMonitor, ResetForgetsTheHistoryAndEmptiesThePane)
{
    CoreHarness h;
    DataBlocks blocks = StartBlocks();
    blocks.Msg2Data[29] = 0x01;
    blocks.Msg0Data[3] = 0x02;
    h.view.m_pDtcMonitor->Update(blocks);
    ASSERT_EQ(h.dtc.Lines().size(), 2u);

    h.view.m_pDtcMonitor->Reset(0);
    EXPECT_TRUE(h.dtc.Lines().empty());
    h.view.m_pDtcMonitor->Update(blocks);
    EXPECT_EQ(h.dtc.Lines(), (std::vector<std::string>{"DTC Code: 14:03:22 Logged DTC 55 FUEL SYSTEM LEAN",
                                                       "DTC Code: 14:03:22 Open DTC FAN 1 OPEN FAILURE"}));
    h.view.m_pDtcMonitor->Reset(1);  // as at construction: no pane is touched
    EXPECT_EQ(h.dtc.Lines().size(), 2u);
}

}  // namespace
