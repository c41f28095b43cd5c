#pragma once
// One bank's fuel trim as its controller keeps it: a learned block-learn
// value per cell, moving toward the hidden map's while in closed loop with
// learning on, and the integrator holding what is not learned yet around the
// O2 sensor's switching about 450 mV.
#include <array>
#include <cstdint>

#include "sim/drive_model.h"
#include "sim/fuel_map.h"

class FuelTrim {
public:
    // bias: counts this bank reads apart from the map; phase: where its O2
    // switching starts, so the two banks do not switch together.
    FuelTrim(const FuelMap& map, int bias, double phase);

    // Runs the trim at a moment with the engine as it is there.
    void Run(const EngineState& engine, double now);

    uint8_t BlockLearn() const;
    uint8_t Integrator() const;
    double O2Millivolts() const { return m_o2; }

private:
    double Target() const;

    FuelMap m_map;
    int m_bias;
    double m_phase;
    std::array<std::array<double, FuelMap::kColumns>, FuelMap::kRows> m_learned;
    FuelMap::Cell m_cell{0, 0};
    double m_lastRunAt = -1;
    double m_integrator = 128;
    double m_o2 = 450;
};
