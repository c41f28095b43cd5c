// The Windows frame's rows as its splitter lays them out and the user drags
// its bars: the view takes what the panes leave, a drag moves one line, and
// no row goes below its least.
#include <gtest/gtest.h>

#include "win32app/splitter_rows.h"

namespace {

constexpr int kBar = SplitterRows::kBar;

TEST(SplitterRows, TheViewTakesWhatThePanesLeaveAndTheBarsSitBetweenTheRows)
{
    SplitterRows rows(400, 50);
    const int natural = rows.NaturalHeight();
    EXPECT_EQ(natural, 400 + 4 * 50 + 4 * kBar);
    auto laid = rows.Layout(natural);
    EXPECT_EQ(laid[0].top, 0);
    EXPECT_EQ(laid[0].height, 400);
    for (int i = 1; i < SplitterRows::kRows; ++i) {
        EXPECT_EQ(laid[i].top, laid[i - 1].top + laid[i - 1].height + kBar) << i;
        EXPECT_EQ(laid[i].height, 50) << i;
    }
    laid = rows.Layout(natural + 300);
    EXPECT_EQ(laid[0].height, 700) << "a taller window is a taller view";
    EXPECT_EQ(laid[4].height, 50);

    EXPECT_EQ(rows.BarAt(400, natural), 0);
    EXPECT_EQ(rows.BarAt(400 + kBar + 50 + 1, natural), 1);
    EXPECT_FALSE(rows.BarAt(399, natural));
    EXPECT_FALSE(rows.BarAt(400 + kBar, natural)) << "the first pane's first line";
}

TEST(SplitterRows, ADragMovesOneLineAndStopsAtEitherRowsLeast)
{
    SplitterRows rows(400, 50);
    const int height = rows.NaturalHeight();
    rows.Drag(0, -100, height);
    auto laid = rows.Layout(height);
    EXPECT_EQ(laid[0].height, 300);
    EXPECT_EQ(laid[1].height, 150);
    EXPECT_EQ(laid[2].height, 50);

    rows.Drag(2, 1000, height);  // the second pane grows until the third is at its least
    laid = rows.Layout(height);
    EXPECT_EQ(laid[2].height, 50 + 40);
    EXPECT_EQ(laid[3].height, SplitterRows::kLeast);
    EXPECT_EQ(laid[0].height, 300) << "the view stays as it was";

    rows.Drag(0, -1000, height);
    EXPECT_EQ(rows.Layout(height)[0].height, SplitterRows::kLeast);
}

// A window too short for the panes squeezes the view to nothing; its bar
// still only lets it grow, never moves it further up.
TEST(SplitterRows, ASqueezedViewCanOnlyGrow)
{
    SplitterRows rows(400, 50);
    const int height = 100;
    ASSERT_EQ(rows.Layout(height)[0].height, 0);
    rows.Drag(0, -20, height);
    EXPECT_EQ(rows.Layout(height)[1].height, 50);
    rows.Drag(0, 30, height);
    EXPECT_EQ(rows.Layout(height)[1].height, 20);
}

}  // namespace
