// The Windows frame's rows as its splitter lays them out and the user drags
// its bars: every row at its ideal height and the last taking the rest, the
// panes giving up height before the view, a drag moving one line, and no
// row below its least.
#include <gtest/gtest.h>

#include <array>

#include "win32app/splitter_rows.h"

namespace {

constexpr int kBar = SplitterRows::kBar;
constexpr int kLeast = SplitterRows::kLeast;

std::array<int, SplitterRows::kRows> Heights(const SplitterRows& rows, int clientHeight)
{
    std::array<int, SplitterRows::kRows> heights{};
    const auto laid = rows.Layout(clientHeight);
    for (size_t i = 0; i < laid.size(); ++i) {
        heights[i] = laid[i].height;
        if (i > 0) {
            EXPECT_EQ(laid[i].top, laid[i - 1].top + laid[i - 1].height + kBar) << i;
        }
    }
    return heights;
}

TEST(SplitterRows, EachRowHasItsIdealHeightAndTheLastTakesWhatIsLeft)
{
    SplitterRows rows(400, 50);
    const int natural = rows.NaturalHeight();
    EXPECT_EQ(natural, 400 + 4 * 50 + 4 * kBar);
    EXPECT_EQ(Heights(rows, natural), (std::array{400, 50, 50, 50, 50}));
    EXPECT_EQ(Heights(rows, natural + 300), (std::array{400, 50, 50, 50, 350})) << "the RCVD pane takes the rest";

    EXPECT_EQ(rows.BarAt(400, natural), 0);
    EXPECT_EQ(rows.BarAt(400 + kBar + 50 + 1, natural), 1);
    EXPECT_FALSE(rows.BarAt(399, natural));
    EXPECT_FALSE(rows.BarAt(400 + kBar, natural)) << "the first pane's first line";
}

// The window shorter than the rows' ideal: the panes give up height, the
// lowest first, before the view gives up any.
TEST(SplitterRows, APaneGivesUpHeightBeforeTheViewDoes)
{
    SplitterRows rows(400, 50);
    const int natural = rows.NaturalHeight();
    const struct {
        int shorter;
        std::array<int, SplitterRows::kRows> heights;
    } cases[] = {
        {20, {400, 50, 50, 50, 30}},
        {40, {400, 50, 50, 50, kLeast}},
        {60, {400, 50, 50, 30, kLeast}},
        {4 * (50 - kLeast), {400, kLeast, kLeast, kLeast, kLeast}},
        {4 * (50 - kLeast) + 56, {344, kLeast, kLeast, kLeast, kLeast}},
        {natural, {0, 0, 0, 0, 0}},
    };
    for (const auto& c : cases) EXPECT_EQ(Heights(rows, natural - c.shorter), c.heights) << c.shorter;
}

TEST(SplitterRows, ADragMovesOneLineStopsAtEitherRowsLeastAndIsKept)
{
    SplitterRows rows(400, 50);
    const int height = rows.NaturalHeight();
    rows.Drag(0, -100, height);
    EXPECT_EQ(Heights(rows, height), (std::array{300, 150, 50, 50, 50}));
    rows.Drag(2, 1000, height);  // the second pane grows until the third is at its least
    EXPECT_EQ(Heights(rows, height), (std::array{300, 150, 90, kLeast, 50}));
    rows.Drag(3, 1000, height);  // the bar above the last pane
    EXPECT_EQ(Heights(rows, height), (std::array{300, 150, 90, 50, kLeast}));
    EXPECT_EQ(Heights(rows, height + 100), (std::array{300, 150, 90, 50, kLeast + 100})) << "the heights are kept";
    rows.Drag(0, -1000, height);
    EXPECT_EQ(Heights(rows, height)[0], kLeast);
}

// A window too short for the panes squeezes the view to nothing; its bar
// still only lets it grow, never moves it further up.
TEST(SplitterRows, ASqueezedViewCanOnlyGrow)
{
    SplitterRows rows(400, 50);
    const int height = 4 * kBar + 4 * kLeast;
    ASSERT_EQ(Heights(rows, height), (std::array{0, kLeast, kLeast, kLeast, kLeast}));
    rows.Drag(0, -20, height);
    EXPECT_EQ(Heights(rows, height)[0], 0);
    rows.Drag(0, 30, height);
    EXPECT_EQ(Heights(rows, height)[0], 0) << "no pane has height to give";
}

}  // namespace
