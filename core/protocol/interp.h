#pragma once
// CInterp, the protocol engine: checks each frame the framing cuts, stores
// the data of good replies, chooses the next request of the polling cycle,
// sends it after a 5 ms pause and says how long the next frame will be.
// Runs on the receive thread; the request operations are called from the
// window thread. What guards each member is checked by clang's analysis.
#include <array>
#include <atomic>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "common/event_kind.h"
#include "common/thread_safety.h"
#include "data/data_blocks.h"
#include "protocol/frame.h"

class Clock;
class InterpHost;

class CInterp {
public:
    // Once the tool has spoken, a second without a request written or a good
    // frame restarts the cycle.
    static constexpr int64_t kCycleStalledAfterMs = 1000;
    // A dump block whose exchange failed is asked again this many times
    // before it is given up, marked and passed.
    static constexpr int kDumpBlockRetries = 3;

    CInterp(Clock& clock, InterpHost& host);
    virtual ~CInterp() = default;
    CInterp(const CInterp&) = delete;
    CInterp& operator=(const CInterp&) = delete;

    // Frames (frame.cpp).
    int FrameSum(const uint8_t* bytes, int count) const;
    int BuildCommand(std::span<const int32_t> list) REQUIRES(g_receiveThread);
    int BuildCustomCommand(std::span<const int32_t> list) REQUIRES(g_receiveThread);
    void BuildDumpRequest() REQUIRES(m_requestLock);
    void BuildMode3Request() REQUIRES(g_receiveThread);
    int SendCommand(int code) REQUIRES(g_receiveThread);

    // The polling cycle (interp.cpp).
    int Interpret(const uint8_t* bytes, int count) REQUIRES(g_receiveThread);
    // When the bytes about to be interpreted were read, on the clock's
    // monotonic scale: the pause before the next request runs from there,
    // so the work on them does not lengthen it. Without it, from Interpret.
    void BytesReadAtUs(int64_t monotonicUs) REQUIRES(g_receiveThread) { m_bytesReadUs = monotonicUs; }
    // A frame stopped arriving part-way: give up the bytes held and make the
    // cycle resynchronise as after a failed check.
    int ReceiveTimeout(const uint8_t* held, int count) REQUIRES(g_receiveThread);
    // Once the tool has spoken, a second with neither a request written nor
    // a frame that passed its checks means the cycle is lost (the framing
    // lets a frame whose bytes are still coming end first): give up what is
    // held and restart with the mode-8 request.
    bool CycleStalled(int64_t nowUs) const REQUIRES(g_receiveThread);
    // When CycleStalled turns true; none before the tool has spoken.
    std::optional<int64_t> CycleStallsAtUs() const REQUIRES(g_receiveThread);
    int RestartStalledCycle(const uint8_t* held, int count) REQUIRES(g_receiveThread);
    // A new connection: the tool has not spoken on it yet, and nothing it
    // sent on the last one is awaited.
    void ForgetTheBus() REQUIRES(g_receiveThread);
    // The answer's bytes that follow the echo awaited now, for a wait that
    // takes both at once; 0 when no echo is awaited or the answer's length
    // is known only from it (a custom frame).
    int ReplyBytesAfterEcho() const REQUIRES(g_receiveThread);
    // Monotonic time of the last request written; 0 before the first.
    int64_t LastRequestUs() const REQUIRES(g_receiveThread) { return m_requestWrittenUs; }
    void AppendHex(const uint8_t* bytes, int count) REQUIRES(g_receiveThread);
    int NextDumpBlock() REQUIRES(g_receiveThread);

    // Requests from the window thread, taken up at the next cycle boundary.
    void RequestClearDtcs();
    void StartDump();
    void RequestCustom();
    void SetCustomRequest(std::span<const int32_t> values);  // the values, without -1
    void SetMonitorAddresses(const MonitorArray& addresses);
    MonitorArray MonitorAddresses() const;
    int32_t DumpAddress() const;

    LiveData Snapshot() const;
    // The readings as before any reply: a replay run that starts over shows
    // nothing from the run before it.
    void ForgetTheReadings() EXCLUDES(m_dataLock);

    uint8_t m_frame[kFrameCapacity] GUARDED_BY(g_receiveThread) = {};
    int32_t m_lastCode GUARDED_BY(g_receiveThread) = -1;
    bool m_echoAwaited GUARDED_BY(g_receiveThread) = false;  // of the request m_lastCode
    std::array<int32_t, 10> m_dumpRequest GUARDED_BY(m_requestLock){};
    std::array<int32_t, 30> m_mode3Request GUARDED_BY(g_receiveThread){};
    std::array<int32_t, 60> m_customRequest GUARDED_BY(m_requestLock){};
    MonitorArray m_monitorAddr GUARDED_BY(m_dataLock) = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x7C, 0x7F};
    static constexpr MonitorArray kMonitorValuesAtStart = {0, 0, 0, 0, 0, 0, 255, 90};
    MonitorArray m_monitorValue GUARDED_BY(m_dataLock) = kMonitorValuesAtStart;
    std::atomic<int32_t> m_clearDtcPending{0};
    std::atomic<int32_t> m_dumpPending{0};
    std::atomic<int32_t> m_customPending{0};
    int64_t m_lastRedraw GUARDED_BY(g_receiveThread);
    int32_t m_mode8EchoSeen GUARDED_BY(g_receiveThread) = 0;
    int32_t m_mode10EchoSeen GUARDED_BY(g_receiveThread) = 0;
    int32_t m_dumpAddr GUARDED_BY(m_requestLock) = 0;
    int32_t m_dumpBlockFailures GUARDED_BY(m_requestLock) = 0;  // of the block at m_dumpAddr
    std::string m_text GUARDED_BY(g_receiveThread);
    DataBlocks m_blocks GUARDED_BY(m_dataLock);

private:
    friend class CoreInternals;  // the tests' one way in

    struct Step {
        int32_t nextCode = kNoRequest;
        int result = kResultHunt;
        bool error = false;
    };

    bool Mode8RequestInFlight() const REQUIRES(g_receiveThread);
    int GiveUpHeldBytes(EventKind why, const uint8_t* held, int count, bool sendMode8) REQUIRES(g_receiveThread);
    bool CheckFrame(const uint8_t* bytes, int count) REQUIRES(g_receiveThread);
    Step Dispatch(const uint8_t* bytes, int count, int64_t now, bool checksPassed) REQUIRES(g_receiveThread);
    Step OnShortFrame(uint8_t mode) REQUIRES(g_receiveThread);
    Step OnMode1Echo(uint8_t message) REQUIRES(g_receiveThread);
    Step OnMsg6Reply(const uint8_t* bytes, int64_t now, bool store) REQUIRES(g_receiveThread);
    Step OnMsg4Reply(const uint8_t* bytes, bool store) REQUIRES(g_receiveThread);
    Step OnMode2Reply(bool passed) REQUIRES(g_receiveThread);
    // After a failed frame or a given-up one: a dump block asked for and
    // not read counts a failure, and past its retries it is given up.
    void CountDumpBlockFailure() REQUIRES(g_receiveThread);
    int32_t ChooseAtCycleBoundary() REQUIRES(g_receiveThread);
    int BuildRequest(int code) REQUIRES(g_receiveThread);
    int SendAfterFrame(int32_t code, bool error) REQUIRES(g_receiveThread);
    void ShowAndLogText(bool always) REQUIRES(g_receiveThread);
    template <size_t N>
    void StoreBlock(std::array<uint8_t, N> DataBlocks::*block, const uint8_t* frame) EXCLUDES(m_dataLock);
    void StoreMonitorValues(const uint8_t* frame) EXCLUDES(m_dataLock);

    Clock& m_clock;
    InterpHost& m_host;
    bool m_hasSpoken GUARDED_BY(g_receiveThread) = false;
    int64_t m_requestWrittenUs GUARDED_BY(g_receiveThread) = 0;
    int64_t m_goodFrameUs GUARDED_BY(g_receiveThread) = 0;  // the last frame that passed its checks
    std::optional<int64_t> m_bytesReadUs GUARDED_BY(g_receiveThread);
    // The frame or time-out being acted on: the pause runs from here.
    int64_t m_actingSinceUs GUARDED_BY(g_receiveThread) = 0;
    mutable Mutex m_requestLock;
    mutable Mutex m_dataLock;
};
