// A recording played through a session as the desktops play it: the jumps
// to its marks, from anywhere in it and from its end.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "desktop/replay_run.h"
#include "desktop/replayable_ports.h"
#include "panes/list_disp.h"
#include "panes/main_frame_panes.h"
#include "platform/replay/switchable_clock.h"
#include "session/session.h"
#include "support/fakes.h"
#include "view/chart_history.h"
#include "view/link_statistics.h"

namespace {

using namespace std::chrono_literals;

// Ten seconds of bus noise, a read every 100 ms, with markers at 3 s and 6 s.
std::shared_ptr<const Recording> TenSeconds()
{
    auto recording = std::make_shared<Recording>();
    std::vector<ReplayEntry> entries;
    for (int64_t tUs = 100'000; tUs <= 10'000'000; tUs += 100'000) {
        ReplayEntry read;
        read.kind = ReplayEntry::Kind::kRead;
        read.tUs = tUs;
        read.bytes = {0x00, 0x11};
        entries.push_back(read);
    }
    recording->entries = std::make_shared<HeldEntries>(std::move(entries));
    recording->lengthUs = 10'000'000;
    recording->marks = {{ReplayMark::Kind::kMarker, 3'000'000, "three"}, {ReplayMark::Kind::kMarker, 6'000'000, "six"}};
    return recording;
}

class ReplayRunTest : public ::testing::Test {
protected:
    // Until the run stands where a seek or a jump took it (or at the end).
    double Settled()
    {
        for (int i = 0; i < 20000 && (run.Seeking() || !(run.Paused() || run.Finished())); ++i) {
            run.EndSeekWhenThere();
            if (!run.Seeking() && run.Finished()) break;
            std::this_thread::sleep_for(1ms);
        }
        return run.Position();
    }

    FakeClock live;
    SwitchableClock clock{live};
    RecordingViewWindow window;
    NoFileSystem files;
    FakePortOpener machine;
    ReplayablePorts ports{machine};
    ScriptedDialogs dialogs;
    RecordingPaneWindow rcvdWindow, xmitWindow, commErrWindow, dtcWindow;
    CListDisp rcvd{rcvdWindow}, xmit{xmitWindow}, commErr{commErrWindow}, dtc{dtcWindow};
    MainFramePanes panes{&rcvd, &xmit, &commErr, &dtc};
    Session session{{clock, window, files, ports, dialogs, panes, nullptr}};
    LinkStatistics statistics;
    ChartHistory charts;
    ReplayRun run{[this]() -> Session& { return session; }, panes,
                  ReplayServices{clock, live, ports, nullptr, statistics, charts}};
};

TEST_F(ReplayRunTest, PreviousEventGoesToTheMarkBeforeThePositionFromTheEndToo)
{
    run.SetPaused(true);
    run.Start(TenSeconds(), "session 1", "test");
    run.SetSpeed(16);
    run.SetPaused(false);
    for (int i = 0; i < 20000 && !run.Finished(); ++i) std::this_thread::sleep_for(1ms);
    ASSERT_TRUE(run.Finished());
    EXPECT_NEAR(run.Position(), 10.0, 0.01);

    run.SetPaused(true);
    run.JumpToMark(-1);
    EXPECT_NEAR(Settled(), 6.0, 0.11) << "from the end, to the last marker";
    run.JumpToMark(-1);
    EXPECT_NEAR(Settled(), 3.0, 0.11) << "on to the one before";
    run.JumpToMark(1);
    EXPECT_NEAR(Settled(), 6.0, 0.11);
    run.Close();
}

}  // namespace
