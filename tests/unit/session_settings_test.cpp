// A session's settings as one value: its text form reads back whole, an
// older or newer program's text reads as far as it goes, and the value is
// what the running session has (and sets it).
#include <gtest/gtest.h>

#include "link/link_globals.h"
#include "support/core_harness.h"
#include "view/command_parsers.h"
#include "view/session_settings.h"
#include "view/view_globals.h"

namespace {

// Every field away from its default.
SessionSettings EveryFieldChanged()
{
    SessionSettings s;
    s.portIndex = 2;
    s.baudRate = 9600;
    s.byteSize = 7;
    s.parity = 2;
    s.stopBits = 2;
    s.dsrFlow = 1;
    s.ctsFlow = 1;
    s.xonXoff = 1;
    s.logDelaySec = 10;
    s.displayComm = 1;
    s.filtered = 0;
    s.reconnect = 1;
    s.monitor = {"7c", "7f", "1a0", "0", "1", "2", "3", "ffff"};
    return s;
}

TEST(SessionSettings, TheTextReadsBackEveryField)
{
    const SessionSettings changed = EveryFieldChanged();
    ASSERT_NE(changed, SessionSettings{});
    EXPECT_EQ(SessionSettings::Parse(changed.Text(), SessionSettings{}), changed) << changed.Text();
    EXPECT_EQ(SessionSettings::Parse(SessionSettings{}.Text(), changed), SessionSettings{});
}

TEST(SessionSettings, AnOlderOrNewerTextReadsAsFarAsItGoes)
{
    // What archives of the first schema hold; a newer program's name; a value that is not a number.
    const SessionSettings read = SessionSettings::Parse(
        "port=COM2 baud=8192 display_comm=1 filtered=0 log_delay_s=2 monitor=0,1 tyres=4 parity=x", EveryFieldChanged());
    EXPECT_EQ(read.portIndex, 1);
    EXPECT_EQ(read.displayComm, 1);
    EXPECT_EQ(read.filtered, 0);
    EXPECT_EQ(read.logDelaySec, 2);
    EXPECT_EQ(read.monitor[1], "1");
    EXPECT_EQ(read.monitor[2], "");
    EXPECT_EQ(read.parity, 2);  // kept
    EXPECT_EQ(read.xonXoff, 1);
    EXPECT_EQ(SessionSettings{}.Text().rfind("port=COM1 baud=8192 ", 0), 0u);
}

// A damaged or hand-edited text never hands the dialogs or the port a value
// they cannot take: each such field falls back to its default, and says so.
TEST(SessionSettings, AValueOutOfRangeFallsBackToItsDefaultAndSaysWhich)
{
    std::vector<std::string> refused;
    const SessionSettings read = SessionSettings::Parse(
        "port=COM0 baud=99999999999 byte_size=9 log_delay_s=5 filtered=7 reconnect=1 stop_bits=2", EveryFieldChanged(),
        &refused);
    const SessionSettings defaults;
    EXPECT_EQ(read.portIndex, defaults.portIndex);
    EXPECT_EQ(read.baudRate, defaults.baudRate);
    EXPECT_EQ(read.byteSize, defaults.byteSize);
    EXPECT_EQ(read.logDelaySec, defaults.logDelaySec);
    EXPECT_EQ(read.filtered, defaults.filtered);
    EXPECT_EQ(read.reconnect, 1);
    EXPECT_EQ(read.stopBits, 2);
    EXPECT_EQ(read.parity, 2);  // not named: kept
    EXPECT_EQ(refused, (std::vector<std::string>{"port=COM0 is out of range: COM1 taken",
                                                 "baud=99999999999 is out of range: 8192 taken",
                                                 "byte_size=9 is out of range: 8 taken",
                                                 "log_delay_s=5 is out of range: 0 taken",
                                                 "filtered=7 is out of range: 1 taken"}));
    EXPECT_EQ(SessionSettings::Parse("port=COM4", SessionSettings{}).portIndex, 3);
}

// A value that is none of its field's (a word for a number, another kind
// of port, a list too long) keeps the one held, and says so too.
TEST(SessionSettings, AnUnreadableValueKeepsTheOneHeldAndSaysSo)
{
    std::vector<std::string> refused;
    SessionSettings base;
    base.portIndex = 1;
    base.logDelaySec = 2;
    const SessionSettings read =
        SessionSettings::Parse("log_delay_s=abc port=LPT1 monitor=1,2,3,4,5,6,7,8,9", base, &refused);
    EXPECT_EQ(read.logDelaySec, 2);
    EXPECT_EQ(read.portIndex, 1);
    EXPECT_EQ(read.monitor, base.monitor);
    EXPECT_EQ(refused, (std::vector<std::string>{"log_delay_s=abc is not a number: 2 kept",
                                                 "port=LPT1 is not a port COMn: COM2 kept",
                                                 "monitor=1,2,3,4,5,6,7,8,9 is not a list of 8 addresses: " +
                                                     MonitorList(base.monitor) + " kept"}));
}

// Empty slots keep their places, the first one too.
TEST(SessionSettings, AMonitorListKeepsItsEmptySlotsInPlace)
{
    const std::array<std::string, kMonitorSlots> slots = {"", "1", "", "3", "", "", "", ""};
    EXPECT_EQ(MonitorList(slots), ",1,,3,,,,");
    EXPECT_EQ(MonitorTexts(MonitorList(slots)), slots);
}

TEST(SessionSettings, CurrentAndApplyAreTheRunningSessions)
{
    CoreHarness h;
    const SessionSettings changed = EveryFieldChanged();
    h.session.Apply(changed);
    EXPECT_EQ(g_baudRate, 9600);
    EXPECT_EQ(g_logDelaySec.load(), 10);
    EXPECT_EQ(h.view.m_showFiltered.load(), 0);
    EXPECT_EQ(h.session.Settings(), changed);
    // What a replay shows comes from its recording; how the port opens stays.
    const SessionSettings shown = SessionSettings{}.WithShownFrom(changed);
    EXPECT_EQ(shown.filtered, 0);
    EXPECT_EQ(shown.monitor, changed.monitor);
    EXPECT_EQ(shown.baudRate, 8192);
    EXPECT_EQ(shown.reconnect, 0);
    h.session.Apply(SessionSettings{});
}

}  // namespace
