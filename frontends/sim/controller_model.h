#pragma once
// The engine and transmission controller as the bus sees it: answers to
// whole requests from an engine that warms up, idles and drives, with the
// fuel trim and knock of its drive,
// trouble-code bits a scenario sets, and a 64 KiB memory image.
#include <array>
#include <cstdint>
#include <vector>

#include "sim/fuel_trim.h"
#include "sim/sim_options.h"

using SimBytes = std::vector<uint8_t>;

class ControllerModel {
public:
    explicit ControllerModel(const SimOptions& options);

    // The answer to one intact request frame at the given second of the
    // simulation; empty when the controller has none.
    SimBytes Answer(const SimBytes& request, double now);
    // A frame of the traffic the bus carries while no tool talks.
    SimBytes IdleFrame(double now);

    uint8_t MemoryAt(uint16_t address) const { return m_memory[address]; }

private:
    SimBytes Message0(double now);
    SimBytes Message1() const;
    SimBytes Message2() const;
    SimBytes Message4() const;
    SimBytes Message6(double now) const;
    void RunEngine(double now);
    void ApplyDtcEvents(double now);
    void ClearDtcs();

    SimOptions m_options;
    std::array<uint8_t, 65536> m_memory{};
    std::array<std::array<uint8_t, 64>, 3> m_dtcBits{};  // by reply, by data byte
    std::vector<bool> m_eventApplied;
    EngineState m_engine{};
    FuelTrim m_left, m_right;
    uint16_t m_knockCount = 0;
    double m_lastKnockAt = -1e9;
};

// Device id, length byte, mode, data, checksum.
SimBytes MakeSimFrame(uint8_t id, uint8_t mode, const SimBytes& data);
