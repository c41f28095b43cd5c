// The dialog commands: what each dialog is filled with, and what OK and
// Cancel leave behind.
#include <gtest/gtest.h>

#include "support/core_harness.h"

namespace {

// The handler stands in for the dialog: it gets the data OnSettings filled in, edits it, and
// returns true for OK. The expectations on shown therefore check the filling, and those on the
// globals and the view check what was applied.
TEST(Settings, FilledFromTheLiveValuesWithTenSecondsAtIndexThree)
{
    CoreHarness h;
    SettingsDialogData shown;
    h.dialogs.settings = [&](SettingsDialogData& d) {
        // Copied before the edits below, or shown would hold the user's choices instead of what
        // the dialog opened with.
        shown = d;
        d.m_logDelay = 3;
        d.m_port = 2;
        d.m_displayCommData = 1;
        d.m_filtered = 0;
        d.m_raw = 1;
        return true;
    };
    h.view.OnSettings();
    EXPECT_EQ(shown.m_port, 0);
    EXPECT_EQ(shown.m_displayCommData, 0);
    EXPECT_EQ(shown.m_logDelay, 0);
    EXPECT_EQ(shown.m_filtered, 1);
    EXPECT_EQ(shown.m_raw, 0);
    EXPECT_EQ(g_logDelaySec.load(), 10);
    EXPECT_EQ(g_portIndex, 2);
    EXPECT_EQ(h.view.m_displayComm.load(), 1);
    EXPECT_EQ(h.view.m_showFiltered.load(), 0);

    h.view.OnSettings();  // reopened: ten seconds shows as index 3, raw as raw
    EXPECT_EQ(shown.m_logDelay, 3);
    EXPECT_EQ(shown.m_raw, 1);
    EXPECT_EQ(shown.m_filtered, 0);
    // These two are globals, not members of the harness, so they are put back to 0, the values
    // CancelChangesNothing expects.
    g_logDelaySec = 0;
    g_portIndex = 0;
}

TEST(Settings, CancelChangesNothing)
{
    CoreHarness h;
    // The data is altered even though the answer is Cancel, so the test fails if OnSettings
    // applies it without looking at the return value.
    h.dialogs.settings = [](SettingsDialogData& d) {
        d = {3, 1, 2, 0, 1};
        return false;
    };
    h.view.OnSettings();
    EXPECT_EQ(g_portIndex, 0);
    EXPECT_EQ(g_logDelaySec.load(), 0);
    EXPECT_EQ(h.view.m_displayComm.load(), 0);
    EXPECT_EQ(h.view.m_showFiltered.load(), 1);
}

TEST(CustomCommandDialog, StartsEmptyAndARefusedTextIsExplainedAndRaisesNothing)
{
    CoreHarness h;
    // A value no dialog starts with, so an empty text afterwards proves the handler ran.
    std::string shown = "not run";
    h.dialogs.customCommand = [&](CustomCommandDialogData& d) {
        shown = d.m_command;
        d.m_command = "F4,zz";
        return true;
    };
    h.view.OnCustomCommand();
    EXPECT_EQ(shown, "");
    EXPECT_EQ(h.interp().m_customPending, 0);
    ASSERT_EQ(h.viewWindow.messages.size(), 1u);
    EXPECT_EQ(h.viewWindow.messages[0], "Kestrane: Custom command refused: 'z' is not a hexadecimal digit (0-9, a-f, A-F)");

    // Blanks after the commas and a single-digit value are accepted, and the earlier refusal does
    // not stop this command from becoming pending.
    h.dialogs.customCommand = [](CustomCommandDialogData& d) {
        d.m_command = "F4, 56, A";
        return true;
    };
    h.view.OnCustomCommand();
    EXPECT_EQ(h.interp().m_customPending, 1);
}

TEST(MonitorAddressDialog, ShowsTheAddressesAndReadsThemBackOnOkOnly)
{
    CoreHarness h;
    MonitorAddressDialogData shown;
    h.dialogs.monitorAddresses = [&](MonitorAddressDialogData& d) {
        shown = d;
        // The same edit is made in both rounds and only the returned value differs: address 0
        // stays 0 after Cancel and becomes 0x1A2 after OK.
        d.m_addr[0] = "1a2";
        return false;
    };
    h.view.OnMonitorAddresses();
    EXPECT_EQ(shown.m_addr[7], "7f");
    EXPECT_EQ(h.interp().MonitorAddresses()[0], 0);
    h.dialogs.monitorAddresses = [](MonitorAddressDialogData& d) {
        d.m_addr[0] = "1a2";
        return true;
    };
    h.view.OnMonitorAddresses();
    EXPECT_EQ(h.interp().MonitorAddresses()[0], 0x1A2);
}

TEST(Requests, ClearAndDumpOnlyRaiseTheirFlags)
{
    CoreHarness h;
    // With no connection the commands still raise their requests, and the port's empty chunks show
    // that neither command wrote anything itself.
    g_connected = 0;
    h.view.OnClearDtcs();
    h.view.OnDumpMemory();
    EXPECT_EQ(h.interp().m_clearDtcPending, 1);
    EXPECT_EQ(h.interp().m_dumpPending, 1);
    EXPECT_EQ(h.interp().m_dumpRequest[0], 2);
    EXPECT_TRUE(h.port.chunks.empty());
}

}  // namespace
