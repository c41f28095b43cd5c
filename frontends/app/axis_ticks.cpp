#include "app/axis_ticks.h"

#include <cmath>

std::vector<double> AxisTicks(double low, double high, int about)
{
    std::vector<double> ticks;
    if (!(high > low) || about < 1 || !std::isfinite(low) || !std::isfinite(high)) return ticks;
    const double rough = (high - low) / about;
    const double power = std::pow(10.0, std::floor(std::log10(rough)));
    double step = power * 10;
    for (const double factor : {1.0, 2.0, 5.0}) {
        if (power * factor >= rough) {
            step = power * factor;
            break;
        }
    }
    // Counted in steps, so that 0.1 + 0.2 never lands beside a tick; a few
    // more than asked at most, even where the steps are too fine for a double.
    const int most = 3 * about + 2;
    for (double n = std::ceil(low / step); n * step <= high && static_cast<int>(ticks.size()) < most; ++n)
        ticks.push_back(n * step == 0 ? 0 : n * step);
    return ticks;
}
