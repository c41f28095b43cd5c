// What a session tells its recording: the connection, every chunk read and
// written, the user's requests where they are made, failed frames, and one
// completed cycle with its data.
#include <gtest/gtest.h>

#include <algorithm>

#include "support/core_harness.h"
#include "support/cycle_stream.h"

namespace {

size_t CountStarting(const std::vector<std::string>& calls, const std::string& prefix)
{
    return std::count_if(calls.begin(), calls.end(), [&](const std::string& c) { return c.rfind(prefix, 0) == 0; });
}

TEST(Recording, ACycleIsRecordedChunkByChunkWithItsDataAndEveryWrite)
{
    RecordingRecorder recorder;
    CoreHarness h(nullptr, &recorder);
    const CycleReplies replies;
    const Bytes stream = Concat({kIdleTraffic, CycleStream(replies)});
    h.FeedByteByByte(stream);

    const std::vector<std::string> calls = recorder.Calls();
    EXPECT_EQ(CountStarting(calls, "read: 1"), stream.size());
    EXPECT_EQ(recorder.written, h.port.AllBytes());  // every byte written, in order
    ASSERT_EQ(recorder.cycles.size(), 1u);
    EXPECT_TRUE(
        std::equal(replies.msg6.begin() + 3, replies.msg6.end() - 1, recorder.cycles[0].blocks.Msg6Data.begin()));
    EXPECT_EQ(CountStarting(calls, "cycle: filtered"), 1u);
    // The idle traffic the hunt cut short is one failed check, its text without a line end.
    ASSERT_EQ(CountStarting(calls, "failed check: "), 1u);
    const auto failed =
        std::find_if(calls.begin(), calls.end(), [](auto& c) { return c.rfind("failed check", 0) == 0; });
    EXPECT_EQ(failed->find('\r'), std::string::npos);
}

TEST(Recording, RequestsAreRecordedWhenMadeAndRefusedOnesNot)
{
    RecordingRecorder recorder;
    CoreHarness h(nullptr, &recorder);
    h.view.OnClearDtcs();
    h.view.OnDumpMemory();
    EXPECT_EQ(h.view.RequestCustomCommand("f4,zz").empty(), false);
    EXPECT_EQ(h.view.RequestCustomCommand("f4,0,1,2"), "");
    h.view.ApplyMonitorAddressTexts({"1a2", "", "", "", "", "", "", ""});
    EXPECT_EQ(recorder.Calls(), (std::vector<std::string>{"clear codes: ", "dump: ", "custom: f4,0,1,2",
                                                          "monitor: 1a2,1,2,3,4,5,7c,7f"}));
}

TEST(Recording, AConnectionIsRecordedWithItsSettingsFromOpenToClose)
{
    RecordingRecorder recorder;
    CoreHarness h(nullptr, &recorder);
    g_connected = 0;
    g_hPort.reset();
    h.ports.next = std::make_unique<FakeCommPort>();
    g_portIndex = 1;
    h.view.OnConnect();
    ASSERT_EQ(g_connected.load(), 1);
    h.view.OnDisconnect();
    g_portIndex = 0;
    const std::vector<std::string> calls = recorder.Calls();
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls.front(),
              "connected: COM2 port=COM2 baud=8192 byte_size=8 parity=0 stop_bits=0 dsr_flow=0 cts_flow=0 xon_xoff=0 "
              "display_comm=0 filtered=1 log_delay_s=0 reconnect=0 monitor=0,1,2,3,4,5,7c,7f");
    EXPECT_EQ(calls.back(), "disconnected");
}

}  // namespace
