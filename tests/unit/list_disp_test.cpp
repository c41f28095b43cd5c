// The text pane: its 300-line store, its drawing and scrolling, and lines
// arriving from two threads at once.
#include <gtest/gtest.h>

#include <thread>

#include "panes/list_disp.h"
#include "support/fakes.h"
#include "view/text_grid.h"
#include "panes/text_cell.h"
#include "view/view_globals.h"

namespace {

// Exercises the text pane against a recording window and a recording draw context, so the tests
// can read back what the pane stored, drew and asked the window to do. Appended lines go into the
// pane's store with its label in front and invalidate the window; a later paint draws them and
// passes the content's size to the window. The character width and line height are globals that
// must be set before the pane draws, since the expected pixel positions are multiples of them.
class ListDispTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_charWidth = 10;
        g_lineHeight = 18;
        pane.SetLabel("RCVD: ");
    }
    RecordingPaneWindow window;
    // The pane is built on the window, so the window must stay declared before it.
    CListDisp pane{window};
};

TEST_F(ListDispTest, ThePaneHolds300LinesAndThe301stDropsTheOldest100)
{
    for (int i = 1; i <= 300; ++i) pane.AppendLine(std::to_string(i));
    EXPECT_EQ(pane.Lines().size(), 300u);
    pane.AppendLine("301");
    const auto lines = pane.Lines();
    ASSERT_EQ(lines.size(), 201u);
    EXPECT_EQ(lines.front(), "RCVD: 101");
    EXPECT_EQ(lines.back(), "RCVD: 301");
    EXPECT_EQ(window.invalidations.load(), 301);
}

TEST_F(ListDispTest, DrawsEachLineAtItsRowWithAOneCellMargin)
{
    RecordingDraw empty;
    pane.OnDraw(empty);
    ASSERT_EQ(window.sizes.size(), 1u);
    EXPECT_EQ(window.sizes[0].totalWidth, 100);
    EXPECT_EQ(window.sizes[0].totalHeight, 0);

    pane.AppendLine("x");
    // The label takes 6 characters, so 6 + 34 = 40, and at 10 pixels each the content is 400 wide.
    pane.AppendLine(std::string(34, 'y'));  // 40 characters with the label
    RecordingDraw dc;
    pane.OnDraw(dc);
    ASSERT_EQ(dc.calls.size(), 2u);
    EXPECT_EQ(dc.calls[0].text, "RCVD: x");
    EXPECT_EQ(dc.calls[0].x, 10);
    EXPECT_EQ(dc.calls[1].y, 18);
    const ScrollSizes& sizes = window.sizes.back();
    EXPECT_EQ(sizes.totalWidth, 400);
    EXPECT_EQ(sizes.totalHeight, 36);
    EXPECT_EQ(sizes.pageWidth, 40);
    EXPECT_EQ(sizes.pageHeight, 3);
    EXPECT_EQ(sizes.lineWidth, 10);
    EXPECT_EQ(sizes.lineHeight, 18);

    pane.ClearLines();
    pane.OnDraw(dc);
    EXPECT_EQ(window.sizes.back().totalWidth, 400);  // the widest line is never forgotten
    EXPECT_EQ(window.sizes.back().totalHeight, 0);
}

TEST_F(ListDispTest, AppendScrollsToTheEndOfTheLastPaintedContent)
{
    window.height = 50;
    for (int i = 0; i < 10; ++i) pane.AppendLine("line");
    RecordingDraw dc;
    pane.OnDraw(dc);
    // Only the ten painted lines count towards the scroll: 10 * 18 = 180 pixels less the 50 of the
    // window gives 130. The new line is not measured until the next paint.
    pane.AppendLine("one more");
    EXPECT_EQ(window.lastScrollY.load(), 10 * 18 - 50);
}

TEST_F(ListDispTest, ThePaintAfterNewLinesShowsTheEndAndClearingRepaints)
{
    RecordingDraw dc;
    pane.OnDraw(dc);
    EXPECT_EQ(window.endsShown, 0);
    for (int i = 0; i < 20; ++i) pane.AppendLine("burst");
    pane.OnDraw(dc);
    EXPECT_EQ(window.endsShown, 1);
    pane.OnDraw(dc);  // nothing new: the user may have scrolled back
    EXPECT_EQ(window.endsShown, 1);

    const int before = window.invalidations.load();
    pane.ClearLines();
    EXPECT_EQ(window.invalidations.load(), before + 1);
}

TEST_F(ListDispTest, LinesFromTwoThreadsArriveWholeAndInTheirOrder)
{
    constexpr int kEach = 1000;
    auto writer = [this](char who) {
        for (int i = 0; i < kEach; ++i) pane.AppendLine(std::string(1, who) + std::to_string(i));
    };
    std::thread a(writer, 'a');
    std::thread b(writer, 'b');
    RecordingDraw dc;
    for (int i = 0; i < 100; ++i) pane.OnDraw(dc);
    a.join();
    b.join();

    const auto lines = pane.Lines();
    // The 301st line leaves 201, and from there the store grows to 300 before it drops again: 1699
    // % 100 = 99, and 201 + 99 = 300.
    EXPECT_EQ(lines.size(), 300u);  // 2000 lines: 201 + (2000 - 301) % 100
    // Indexed by the thread's letter: 'c' is 99, so 97 for 'a' and 98 for 'b' both fit. Starting
    // at -1 lets number 0 pass as the first of its thread.
    int last['c'] = {};
    std::fill(std::begin(last), std::end(last), -1);
    for (const std::string& line : lines) {
        ASSERT_EQ(line.rfind("RCVD: ", 0), 0u);
        const char who = line[6];
        const int n = std::stoi(line.substr(7));
        EXPECT_GT(n, last[int(who)]);
        last[int(who)] = n;
    }
}

}  // namespace
