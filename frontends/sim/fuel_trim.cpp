#include "sim/fuel_trim.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kLearnPerSecond = 16;  // counts a cell's value moves in a second
constexpr double kCountsPerStep = 3;    // the integrator's counts for a block-learn count not learned
constexpr double kSwitchHz = 1.6;
constexpr double kPi = 3.14159265358979323846;

uint8_t Byte(double value) { return static_cast<uint8_t>(std::clamp(std::lround(value), 0L, 255L)); }

}  // namespace

FuelTrim::FuelTrim(const FuelMap& map, int bias, double phase) : m_map(map), m_bias(bias), m_phase(phase)
{
    for (auto& row : m_learned) row.fill(128);
}

double FuelTrim::Target() const { return std::clamp(m_map.Target(m_cell) + m_bias, 0, 255); }

void FuelTrim::Run(const EngineState& engine, double now)
{
    const double seconds = m_lastRunAt < 0 ? 0 : std::clamp(now - m_lastRunAt, 0.0, 0.5);
    m_lastRunAt = now;
    // The cell as the controller reports its speed and airflow.
    m_cell = FuelMap::CellOf(static_cast<int>(engine.rpm), static_cast<int>(std::lround(engine.airflow)));
    double& learned = m_learned[m_cell.row][m_cell.column];
    if (engine.learning) {
        const double step = kLearnPerSecond * seconds;
        learned += std::clamp(Target() - learned, -step, step);
    }
    if (!engine.closedLoop) {
        m_integrator = 128;
        m_o2 = engine.powerEnrichment ? 870 : engine.fuelCut ? 90 : 450;  // a cold sensor sits at 450
        return;
    }
    // Lean while the switching's sine is above zero; the integrator climbs
    // then, by the part of the error not learned on top.
    const double angle = 2 * kPi * kSwitchHz * now + m_phase;
    m_o2 = 450 - 380 * std::tanh(2.5 * std::sin(angle));
    const double unlearned = std::clamp(Target() - std::round(learned), -12.0, 12.0);
    m_integrator = 128 + kCountsPerStep * unlearned - 2 * std::cos(angle);
}

uint8_t FuelTrim::BlockLearn() const { return Byte(m_learned[m_cell.row][m_cell.column]); }

uint8_t FuelTrim::Integrator() const { return Byte(m_integrator); }
