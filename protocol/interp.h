#pragma once
// CInterp, the protocol engine: checks each frame the framing cuts, stores
// the data of good replies, chooses the next request of the polling cycle,
// sends it after a 5 ms pause and says how long the next frame will be.
// Runs on the receive thread; the request operations are called from the
// window thread.
#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <span>
#include <string>

#include "data/data_blocks.h"
#include "protocol/frame.h"

class Clock;

class CInterp {
public:
    explicit CInterp(Clock& clock);
    virtual ~CInterp() = default;
    CInterp(const CInterp&) = delete;
    CInterp& operator=(const CInterp&) = delete;

    // Frames (frame.cpp).
    int FrameSum(const uint8_t* bytes, int count) const;
    int BuildCommand(std::span<const int32_t> list);
    int BuildCustomCommand(std::span<const int32_t> list);
    void BuildDumpRequest();  // caller holds m_requestLock
    void BuildMode3Request();
    int SendCommand(int code);

    // The polling cycle (interp.cpp).
    int Interpret(const uint8_t* bytes, int count);
    // A frame stopped arriving part-way: give up the bytes held and make the
    // cycle resynchronise as after a failed check.
    int ReceiveTimeout(const uint8_t* held, int count);
    // Once the tool has spoken, a second with neither a request written nor
    // a frame that passed its checks means the cycle is lost, whatever the
    // framing awaits: give up what is held and restart with the mode-8 request.
    bool CycleStalled(int64_t nowMs) const;
    int RestartStalledCycle(const uint8_t* held, int count);
    // A new connection: the tool has not spoken on it yet, and nothing it
    // sent on the last one is awaited.
    void ForgetTheBus();
    // Monotonic time of the last request written; 0 before the first.
    int64_t LastRequestMs() const { return m_requestWrittenMs; }
    void AppendHex(const uint8_t* bytes, int count);
    int NextDumpBlock();

    // Requests from the window thread, taken up at the next cycle boundary.
    void RequestClearDtcs();
    void StartDump();
    void RequestCustom();
    void SetCustomRequest(std::span<const int32_t> values);  // the values, without -1
    void SetMonitorAddresses(const MonitorArray& addresses);
    MonitorArray MonitorAddresses() const;
    int32_t DumpAddress() const;

    LiveData Snapshot() const;

    uint8_t m_frame[kFrameCapacity] = {};
    int32_t m_lastCode = -1;
    std::array<int32_t, 10> m_dumpRequest{};  // guarded by m_requestLock
    std::array<int32_t, 30> m_mode3Request{};
    std::array<int32_t, 60> m_customRequest{};                                      // guarded by m_requestLock
    MonitorArray m_monitorAddr = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x7C, 0x7F};  // m_dataLock
    MonitorArray m_monitorValue = {0, 0, 0, 0, 0, 0, 255, 90};                      // m_dataLock
    std::atomic<int32_t> m_clearDtcPending{0};
    std::atomic<int32_t> m_dumpPending{0};
    std::atomic<int32_t> m_customPending{0};
    int64_t m_lastRedraw;
    int32_t m_mode8EchoSeen = 0;
    int32_t m_mode10EchoSeen = 0;
    int32_t m_dumpAddr = 0;  // guarded by m_requestLock
    std::string m_text;
    DataBlocks m_blocks;  // guarded by m_dataLock

private:
    struct Step {
        int32_t nextCode = kNoRequest;
        int result = 200;
        bool error = false;
    };

    bool Mode8RequestInFlight() const;
    int GiveUpHeldBytes(const char* why, const uint8_t* held, int count, bool sendMode8);
    bool CheckFrame(const uint8_t* bytes, int count);
    Step Dispatch(const uint8_t* bytes, int count, int64_t now, bool checksPassed);
    Step OnShortFrame(uint8_t mode);
    Step OnMode1Echo(uint8_t message);
    Step OnMsg6Reply(const uint8_t* bytes, int64_t now, bool store);
    Step OnMsg4Reply(const uint8_t* bytes, bool store);
    Step OnMode2Reply();
    int32_t ChooseAtCycleBoundary();
    int BuildRequest(int code);
    int SendAfterFrame(int32_t code, bool error);
    void ShowAndLogText(bool always);
    void StoreBlock(std::span<uint8_t> block, const uint8_t* frame);
    void StoreMonitorValues(const uint8_t* frame);

    Clock& m_clock;
    bool m_hasSpoken = false;
    int64_t m_requestWrittenMs = 0;
    int64_t m_goodFrameMs = 0;  // the last frame that passed its checks
    mutable std::mutex m_requestLock;
    mutable std::mutex m_dataLock;
};
