#include "sim/drive_model.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>

namespace {

constexpr double kLoopSeconds = 64;
constexpr double kIdleSeconds = 6;
constexpr double kHoldSeconds = 3;
constexpr double kMoveSeconds = 0.6;  // from one hold to the next
constexpr double kIdleRpm = 750;

// Engine speed and the airflow (g/s) it is held at, each in a cell's middle.
struct Hold {
    double rpm, airflow;
};
constexpr std::array kHolds = {
    Hold{1000, 15}, Hold{1400, 25}, Hold{1800, 15}, Hold{1800, 35}, Hold{2200, 25}, Hold{2200, 45},
    Hold{2600, 35}, Hold{2600, 55}, Hold{3000, 25}, Hold{3000, 45}, Hold{3000, 65}, Hold{3400, 55},
    Hold{3400, 75}, Hold{3800, 45}, Hold{3800, 85}, Hold{4200, 65}, Hold{4200, 95}, Hold{4600, 105},
};
constexpr double kDriveEnd = kIdleSeconds + kHoldSeconds * std::size(kHolds);

// Airflow of a small V8: g/s at a speed and a load (0 shut to 1 wide open).
double AirflowAt(double rpm, double load) { return rpm / 1000 * (2.5 + 23 * load); }
double LoadFor(const Hold& hold) { return std::clamp((hold.airflow * 1000 / hold.rpm - 2.5) / 23, 0.0, 1.0); }

struct Point {
    double rpm, load;
};

Point DriveAt(double t)
{
    if (t < kIdleSeconds) return {kIdleRpm, 0};
    if (t >= kDriveEnd) {  // the coast: the last hold's speed falls to idle
        const double coast = (t - kDriveEnd) / (kLoopSeconds - kDriveEnd);
        return {kHolds.back().rpm + (kIdleRpm - kHolds.back().rpm) * coast, 0};
    }
    const auto index = static_cast<size_t>((t - kIdleSeconds) / kHoldSeconds);
    const Point to{kHolds[index].rpm, LoadFor(kHolds[index])};
    const Point from = index == 0 ? Point{kIdleRpm, 0} : Point{kHolds[index - 1].rpm, LoadFor(kHolds[index - 1])};
    const double move = std::min(1.0, (t - kIdleSeconds - kHoldSeconds * index) / kMoveSeconds);
    return {from.rpm + (to.rpm - from.rpm) * move, from.load + (to.load - from.load) * move};
}

// The holds are run in third, as on a dyno: road speed follows engine speed.
constexpr int kDriveGear = 3;
constexpr double kRpmPerMph = 45;

double CoolantF(double now, bool warmStart)
{
    const double from = warmStart ? 190 : 60;
    return 195 - (195 - from) * std::exp(-now / 20);
}

}  // namespace

EngineState EngineAt(double now, bool warmStart)
{
    const double t = std::fmod(now, kLoopSeconds);
    const Point point = DriveAt(t);
    const bool idling = t < kIdleSeconds;
    const double rpm = point.rpm + 15 * std::sin(now * 7.3);
    EngineState state{};
    state.rpm = rpm;
    state.throttle = 100 * point.load;
    state.airflow = AirflowAt(rpm, point.load);
    state.coolantF = CoolantF(now, warmStart);
    state.gear = idling ? 0 : kDriveGear;
    state.mph = idling ? 0 : rpm / kRpmPerMph;
    state.powerEnrichment = state.throttle > 90;
    state.fuelCut = !idling && point.load == 0 && rpm > 1200;
    state.closedLoop = state.coolantF > 150 && !state.powerEnrichment && !state.fuelCut;
    state.learning = state.closedLoop && state.coolantF > 170;
    state.sparkAdvance = std::clamp(10 + rpm / 150 - 12 * point.load, 5.0, 45.0);
    return state;
}
