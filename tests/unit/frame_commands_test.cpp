// What every desktop's menus and keys do: the view's commands run by id,
// the rest handed back to the frame, the Action items offered by state, and
// the accelerators as the entries of a Windows accelerator table.
#include <gtest/gtest.h>

#include <algorithm>

#include "desktop/frame_commands.h"
#include "res/resource_ids.h"
#include "support/core_harness.h"
#include "view/command_ids.h"
#include "win32app/accelerator_entries.h"

namespace {

// Checks the desktop-independent half of the menus and keys. RunFrameCommand either carries a
// command out on the session, seen here as a pending flag in the interpreter, or returns the
// action that the frame must perform itself. An unknown id also returns kNone, so that value alone
// does not prove that anything ran. The menu state and the accelerator table are plain
// conversions, compared value by value.
TEST(FrameCommands, TheViewRunsItsCommandsAndTheFrameIsToldTheRest)
{
    CoreHarness h;
    EXPECT_EQ(RunFrameCommand(h.session, kCmdClearDtcs), FrameAction::kNone);
    EXPECT_EQ(h.interp().m_clearDtcPending.load(), 1);
    EXPECT_EQ(RunFrameCommand(h.session, kCmdDumpMemory), FrameAction::kNone);
    EXPECT_EQ(h.interp().m_dumpPending.load(), 1);
    EXPECT_EQ(RunFrameCommand(h.session, kCmdAppAbout), FrameAction::kShowAbout);
    EXPECT_EQ(RunFrameCommand(h.session, kCmdAppExit), FrameAction::kExit);
    EXPECT_EQ(RunFrameCommand(h.session, kCmdNextPane), FrameAction::kNextPane);
    EXPECT_EQ(RunFrameCommand(h.session, kCmdPrevPane), FrameAction::kPreviousPane);
    EXPECT_EQ(RunFrameCommand(h.session, 12345), FrameAction::kNone);
}

TEST(FrameCommands, ConnectIsOfferedIdleAndDisconnectLiveButNotInAReplay)
{
    // A lost connection still counts as live: it can be disconnected, but no second connect is
    // offered. A replay offers neither.
    const struct {
        SessionState state;
        bool connect, disconnect;
    } cases[] = {
        {SessionState::kIdle, true, false},
        {SessionState::kConnecting, false, true},
        {SessionState::kConnected, false, true},
        {SessionState::kLost, false, true},
        {SessionState::kReplaying, false, false},
    };
    for (const auto& c : cases) {
        const ActionMenuState offered = ActionMenuStateOf(c.state);
        EXPECT_EQ(offered.connect, c.connect) << static_cast<int>(c.state);
        EXPECT_EQ(offered.disconnect, c.disconnect) << static_cast<int>(c.state);
    }
}

TEST(AcceleratorEntries, LettersWithAltAndTheFunctionKeysWithShift)
{
    using namespace win32_accelerator;
    const std::vector<AcceleratorEntry> entries = AcceleratorEntries(Accelerators128());
    // One entry for each accelerator, so none is dropped or doubled in the conversion.
    ASSERT_EQ(entries.size(), Accelerators128().size());
    // With kVirtKey the key is a virtual-key code, which for a letter is its capital in ASCII.
    EXPECT_EQ(entries[0], (AcceleratorEntry{kVirtKey | kAlt, 'C', kCmdConnect}));
    const auto has = [&](AcceleratorEntry wanted) {
        return std::find(entries.begin(), entries.end(), wanted) != entries.end();
    };
    EXPECT_TRUE(has({kVirtKey | kAlt, 'S', kCmdSettings}));
    EXPECT_TRUE(has({kVirtKey, 0x75, kCmdNextPane}));  // F6
    // Differs from the entry above only in the Shift flag, so the flags must be carried over for
    // the two directions to stay apart.
    EXPECT_TRUE(has({kVirtKey | kShift, 0x75, kCmdPrevPane}));
}

}  // namespace
