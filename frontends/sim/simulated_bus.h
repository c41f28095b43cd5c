#pragma once
// The single-wire bus as the tool sees it, on one time line: every byte the
// tool sends comes back as its echo, then the controller's answer; while no
// tool talks, other modules' traffic. Bytes arrive at their moments on the
// line (about 1.22 ms each at 8192 baud) or all at once at full speed.
// Not thread-safe: its owner serialises the calls.
#include <deque>
#include <utility>
#include <limits>
#include <random>

#include "sim/controller_model.h"

struct FaultCounts {
    uint64_t bitFlips = 0;
    uint64_t drops = 0;
    uint64_t garbageBursts = 0;
    uint64_t silencedAnswers = 0;
    uint64_t droppedMode8Echoes = 0;
    uint64_t lostMsg0EchoBytes = 0;
    uint64_t overflows = 0;  // bytes lost to a line booked too far ahead
    uint64_t pausedAnswers = 0;
};

class SimulatedBus {
public:
    explicit SimulatedBus(const SimOptions& options);

    // The tool puts bytes on the line at the given second.
    void ToolSends(const uint8_t* bytes, size_t count, double now);
    // Bytes that have reached the tool by now.
    size_t Available(double now);
    size_t Take(uint8_t* buffer, size_t count, double now);
    // When the next byte reaches the tool; infinity when none is on its way.
    double NextArrival() const;
    void Purge();
    // Whether the line is dead at that moment (a pulled adapter).
    bool HungUp(double now) const;

    const FaultCounts& Faults() const { return m_faults; }

private:
    void PutOnLine(uint8_t byte, double earliest);
    size_t Mode8EchoToDrop(const uint8_t* bytes, size_t count, double now);
    // Which bytes of this write's message-0 request lose their echo: [from, to).
    std::pair<size_t, size_t> Msg0EchoToLose(const uint8_t* bytes, size_t count);
    bool FaultsOn(double now) const { return now < m_options.faultsUntilSeconds; }
    void TakeRequestByte(uint8_t byte, double at);
    void TalkWhileIdle(double now);
    bool Silenced(double now) const;
    bool PauseThisAnswer();

    SimOptions m_options;
    uint64_t m_msg0Requests = 0;
    ControllerModel m_model;
    double m_byteSeconds;
    std::deque<std::pair<double, uint8_t>> m_toTool;  // arrival, byte; in time order
    double m_lineFreeAt = 0;
    SimBytes m_request;
    double m_lastRequestAt = -std::numeric_limits<double>::infinity();
    double m_nextIdleAt = 0;
    double m_nextGarbageAt;
    std::mt19937 m_random;
    FaultCounts m_faults;
    uint64_t m_answers = 0;
};
