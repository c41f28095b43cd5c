// The link against a fake port: the open sequence and its failures, the
// line state it sets, chunked writes, reads bounded by the queue, the
// receive thread, and Connect and Disconnect.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "link/port_io.h"
#include "support/core_harness.h"
#include "support/frames.h"
#include "view/text_grid.h"

namespace {

using namespace std::chrono_literals;

// A harness that starts disconnected, with a port ready to be opened.
class LinkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_connected = 0;
        g_hPort.reset();
        Prepare();
    }
    FakeCommPort& Prepare()
    {
        h.ports.next = std::make_unique<FakeCommPort>();
        prepared = h.ports.next.get();
        return *prepared;
    }
    template <typename Condition>
    bool Eventually(Condition condition)
    {
        for (int i = 0; i < 2000 && !condition(); ++i) std::this_thread::sleep_for(1ms);
        return condition();
    }

    CoreHarness h;
    FakeCommPort* prepared = nullptr;
};

TEST_F(LinkTest, ConnectStartsTheFramingAfreshAndTheToolWaitsForTheBus)
{
    // A session that spoke and locked on a reply, then went down with a
    // mode-8 request on its way.
    CoreHarness::InstallConnectedPort();
    h.Feed(Concat({{0x00, 0x11, 0xF4, 0x57, 0x01, 0x00, 0xB4}, kMode8Frame, kMode8Frame, kMsg0Request}));
    ASSERT_EQ(h.view.m_locked, 1);
    h.clock.ms += 1000;
    h.view.CheckReceiveDeadlines();  // the reply never came: the cycle restarts
    g_connected = 0;
    g_hPort.reset();

    h.view.OnConnect();
    ASSERT_EQ(g_connected.load(), 1);
    EXPECT_EQ(h.view.m_expected, 499);
    EXPECT_EQ(h.view.m_locked, 0);
    h.clock.ms += 5000;  // a silent bus
    std::this_thread::sleep_for(50ms);
    EXPECT_TRUE(prepared->AllBytes().empty());

    // Once the bus speaks, so does the tool.
    prepared->Queue({0xF0, 0x56, 0x40, 0x7A});
    EXPECT_TRUE(Eventually([&] { return prepared->AllBytes() == kMode8Frame; }));
    h.view.OnDisconnect();
}

TEST_F(LinkTest, ConnectOpensTheIndexedPortConfiguresItAndRaisesDtr)
{
    g_portIndex = 3;
    h.dtc.AppendLine("old");
    h.view.OnConnect();
    ASSERT_EQ(g_connected.load(), 1);
    EXPECT_EQ(h.ports.names, std::vector<std::string>{"COM4"});
    EXPECT_TRUE(h.dtc.Lines().empty());
    const std::vector<std::string> opening = {"SetMask 1", "Setup", "Purge", "SetTimeouts", "GetState", "SetState"};
    const std::vector<std::string> calls = prepared->Calls();
    EXPECT_TRUE(std::equal(opening.begin(), opening.end(), calls.begin()));
    EXPECT_TRUE(Eventually([&] {
        const std::vector<std::string> now = prepared->Calls();
        return std::find(now.begin(), now.end(), "SetDtr") != now.end();
    }));

    h.view.OnConnect();  // while connected: nothing
    EXPECT_EQ(h.ports.names.size(), 1u);

    h.view.OnDisconnect();
    EXPECT_EQ(g_connected.load(), 0);
    EXPECT_EQ(g_threadRunning.load(), 0);
    EXPECT_EQ(g_hPort, nullptr);
}

TEST_F(LinkTest, TheLineStateIsSetFieldByFieldFromTheLinkValues)
{
    struct Case {
        int dsr, cts, xon;
        uint8_t dtr, rts;
    };
    for (const Case& c : {Case{0, 0, 0, 1, 1}, Case{1, 0, 0, 2, 1}, Case{0, 1, 1, 1, 2}}) {
        g_dsrFlow = c.dsr;
        g_ctsFlow = c.cts;
        g_xonXoff = c.xon;
        FakeCommPort& port = Prepare();
        port.stateBefore.XonLim = 7;
        h.view.OnConnect();
        const CommState& s = port.stateSet;
        EXPECT_EQ(s.BaudRate, 8192u);
        EXPECT_EQ(s.ByteSize, 8);
        EXPECT_EQ(s.Parity, 0);
        EXPECT_EQ(s.StopBits, 0);
        EXPECT_EQ(s.fBinary, 1);
        EXPECT_EQ(s.fParity, 1);
        EXPECT_EQ(s.fOutxDsrFlow, c.dsr);
        EXPECT_EQ(s.fOutxCtsFlow, c.cts);
        EXPECT_EQ(s.fDtrControl, c.dtr);
        EXPECT_EQ(s.fRtsControl, c.rts);
        EXPECT_EQ(s.fOutX, c.xon);
        EXPECT_EQ(s.fInX, c.xon);
        EXPECT_EQ(s.XonChar, 0x11);
        EXPECT_EQ(s.XoffChar, 0x13);
        EXPECT_EQ(s.XonLim, 100);
        EXPECT_EQ(s.XoffLim, 100);
        h.view.OnDisconnect();
    }
    g_dsrFlow = g_ctsFlow = g_xonXoff = 0;
}

TEST_F(LinkTest, AFailedConnectWarnsAndLeavesThePanesAlone)
{
    h.ports.next.reset();
    h.rcvd.AppendLine("kept");
    h.view.OnConnect();
    EXPECT_EQ(h.viewWindow.messages, std::vector<std::string>{"TTY application: Connection failed!"});
    EXPECT_EQ(h.rcvd.Lines().size(), 1u);
    EXPECT_EQ(g_connected.load(), 0);

    Prepare().failSetState = true;
    h.view.OnConnect();
    EXPECT_EQ(h.viewWindow.messages.size(), 2u);
    EXPECT_EQ(g_connected.load(), 0);
    EXPECT_EQ(g_hPort, nullptr);

    h.view.OnDisconnect();  // while disconnected: nothing
}

TEST_F(LinkTest, TheReceiveThreadFramesWhatArrivesAndAReconnectStartsAFreshOne)
{
    h.view.OnConnect();
    prepared->Queue(Concat({{0x00, 0x11, 0xF4, 0x57, 0x01, 0x00, 0xB4}}));
    EXPECT_TRUE(Eventually([&] { return prepared->AllBytes() == kMode8Frame; }));
    h.view.OnDisconnect();

    g_portIndex = 1;
    FakeCommPort& second = Prepare();
    h.view.OnConnect();
    EXPECT_EQ(h.ports.names.back(), "COM2");
    // Nothing sent on the first connection is awaited on the second: the
    // bus speaks, then the tool, and the cycle goes on.
    second.Queue({0xF0, 0x56, 0x40, 0x7A});
    EXPECT_TRUE(Eventually([&] { return second.AllBytes() == kMode8Frame; }));
    second.Queue(Concat({kMode8Frame, kMode8Frame}));
    EXPECT_TRUE(Eventually([&] { return second.AllBytes() == Concat({kMode8Frame, kMsg0Request}); }));
    h.view.OnDisconnect();
    g_portIndex = 0;
}

// What a front-end watches instead of the link's flags.
TEST_F(LinkTest, TheSessionStateFollowsTheLink)
{
    EXPECT_EQ(h.session.State(), SessionState::kIdle);
    h.view.OnConnect();
    EXPECT_EQ(h.session.State(), SessionState::kConnecting);  // nothing heard yet
    prepared->Queue(Concat({kMode8Frame, kMode8Frame}));        // the bus's mode-8 frame, then its echo
    EXPECT_TRUE(Eventually([&] { return h.session.State() == SessionState::kConnected; }));
    g_deviceLost = 1;  // as the receive thread sets it
    EXPECT_EQ(h.session.State(), SessionState::kLost);
    h.view.m_reconnect = true;
    EXPECT_EQ(h.session.State(), SessionState::kReconnecting);
    h.view.m_reconnect = false;
    g_deviceLost = 0;
    h.view.OnDisconnect();
    EXPECT_EQ(h.session.State(), SessionState::kIdle);
    h.session.SetReplaying(true);
    EXPECT_EQ(h.session.State(), SessionState::kReplaying);
    h.session.SetReplaying(false);
    EXPECT_STREQ(SessionStateName(SessionState::kReconnecting), "reconnecting");
}

// The codes a controller has set are reported on every connection of a
// run, from that connection's replies. (The replies are interpreted while
// no receive thread runs.)
TEST_F(LinkTest, EachConnectionReportsTheCodesItsControllerHasSet)
{
    TextGrid panel;
    Bytes msg0(60, 0);
    msg0[0] = 0x01;  // 86 LOW RATIO
    h.interp().Interpret(MakeFrame(1, msg0).data(), 64);
    h.clock.seconds += 6;
    h.view.OnDraw(panel);
    ASSERT_EQ(h.dtc.Lines().size(), 1u);

    h.view.OnConnect();  // the next connection
    h.view.OnDisconnect();
    h.clock.seconds += 6;
    h.view.OnDraw(panel);
    EXPECT_TRUE(h.dtc.Lines().empty()) << "codes shown before the controller spoke";
    h.interp().Interpret(MakeFrame(1, msg0).data(), 64);
    h.clock.seconds += 6;
    h.view.OnDraw(panel);
    EXPECT_EQ(h.dtc.Lines().size(), 1u) << "the code still set is reported again";
}

TEST_F(LinkTest, HeaderGoesToTheRunLogAtEachConnect)
{
    h.OpenRunLog();
    h.view.OnConnect();
    h.view.OnDisconnect();
    Prepare();
    h.view.OnConnect();
    h.view.OnDisconnect();
    EXPECT_EQ(h.runLogWrites.size(), 10u);
}

TEST(WritePort, SendsInChunksOfTen)
{
    CoreHarness h;
    const Bytes bytes(25, 0x42);
    EXPECT_EQ(h.view.WritePort(bytes.data(), 25), 1);
    ASSERT_EQ(h.port.chunks.size(), 3u);
    EXPECT_EQ(h.port.chunks[0].size(), 10u);
    EXPECT_EQ(h.port.chunks[2].size(), 5u);
    h.port.chunks.clear();
    EXPECT_EQ(h.view.WritePort(bytes.data(), 0), 1);
    EXPECT_TRUE(h.port.chunks.empty());

    h.port.failWrites = true;
    h.port.error = 21;
    h.view.WritePort(bytes.data(), 25);
    EXPECT_EQ(h.commErr.Lines(), std::vector<std::string>(3, "Comm err: <CE-write-21>"));
}

TEST(ReadPort, TakesWhatIsQueuedUpToTheLimit)
{
    CoreHarness h;
    uint8_t buffer[501];
    EXPECT_EQ(ReadPort(buffer, 500), 0u);
    EXPECT_EQ(h.port.reads, 0);  // nothing queued: no read at all

    h.port.Queue(Bytes(3, 1));
    EXPECT_EQ(ReadPort(buffer, 500), 3u);
    h.port.Queue(Bytes(700, 2));
    EXPECT_EQ(ReadPort(buffer, 500), 500u);
    EXPECT_EQ(ReadPort(buffer, 500), 200u);
}

TEST(ReadPort, AFailedReadReportsTheLineErrors)
{
    CoreHarness h;
    uint8_t buffer[501];
    h.port.Queue(Bytes(3, 1));
    h.port.failReads = true;
    EXPECT_EQ(ReadPort(buffer, 500), 0u);
    EXPECT_TRUE(h.commErr.Lines().empty());  // no line errors: nothing to say
    h.port.lineErrors = 8;
    EXPECT_EQ(ReadPort(buffer, 500), 0u);
    EXPECT_EQ(h.commErr.Lines(), std::vector<std::string>{"Comm err: <CE-C-8>"});
}

}  // namespace
