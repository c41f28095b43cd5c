#pragma once
// The port of a replay: hands the receive thread the recorded chunks at
// their recorded moments (paced at a chosen speed, or as fast as it takes
// them), moves the replay clock with them, applies the recorded requests at
// their place in the byte stream, and lets the receive thread poll at every
// moment the live one acted on. What the tool writes goes nowhere.
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>

#include "platform/comm_port.h"
#include "platform/replay/recording.h"
#include "platform/replay/replay_clock.h"

struct ReplayProgress {
    std::atomic<bool> finished{false};
    std::atomic<bool> held{false};  // standing at the pace's hold
};

// How fast a replay goes, changed from any thread while it plays.
struct ReplayPace {
    std::atomic<double> speed{1};  // 1 is real time, 0 as fast as the receive thread takes it
    std::atomic<bool> paused{false};
    // Nothing recorded after this moment is handed out (microseconds since
    // the recorded start; negative: no hold). A seek runs fast up to it.
    std::atomic<int64_t> holdAtUs{-1};
};

class ReplayPort : public CommPort {
public:
    using ApplyRequest = std::function<void(const std::string& kind, const std::string& value)>;

    ReplayPort(std::shared_ptr<const Recording> recording, ReplayClock& clock, std::shared_ptr<const ReplayPace> pace,
               ApplyRequest apply, std::shared_ptr<ReplayProgress> progress);

    bool GetState(CommState* state) override;
    bool SetState(const CommState&) override { return true; }
    bool Setup(uint32_t, uint32_t) override { return true; }
    bool SetTimeouts(const CommTimeouts&) override { return true; }
    bool SetMask(uint32_t) override { return true; }
    bool Purge(uint32_t) override { return true; }
    bool Escape(ModemLine) override { return true; }
    bool ClearError(uint32_t* errors, CommStatus* status) override;
    bool Read(uint8_t* buffer, uint32_t count, uint32_t* read) override;
    // A read recorded on its own before the next write, while the link
    // pauses before that request: what it took then, without pacing.
    uint32_t BytesWaiting() override;
    bool Write(const uint8_t*, uint32_t count, uint32_t* written) override;
    uint32_t LastError() const override { return m_lastError; }

private:
    // False while the entry's moment has not yet come at the replay's speed,
    // or while the replay is paused.
    bool Due(int64_t tUs);

    // The next entry to act on, read when needed; false at the end.
    bool Ahead();
    // The next entry, a read, handed out from now on; its bytes.
    uint32_t HandOutNext();

    std::shared_ptr<const Recording> m_recording;
    std::unique_ptr<ReplayEntries::Cursor> m_cursor;
    ReplayClock& m_clock;
    std::shared_ptr<const ReplayPace> m_pace;
    ApplyRequest m_apply;
    std::shared_ptr<ReplayProgress> m_progress;
    ReplayEntry m_next;  // the next entry to act on, when m_hasNext
    bool m_hasNext = false;
    ReplayEntry m_read;  // a read handed out, not yet taken whole, when m_reading
    bool m_reading = false;
    bool m_writePassed = false;  // a recorded write passed as a poll, before the link's own write
    size_t m_readOffset = 0;
    // The real moment the recording's start would have been at this speed;
    // set afresh when the speed changes or a pause ends.
    std::chrono::steady_clock::time_point m_realStart;
    double m_anchoredSpeed = 0;
    bool m_started = false;
    uint32_t m_lastError = 0;
};
