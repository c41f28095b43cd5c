#pragma once
// Where a plot's axis gets its ticks and grid lines: round values (1, 2 or
// 5 times a power of ten apart) inside [low, high], about as many as asked.
#include <vector>

std::vector<double> AxisTicks(double low, double high, int about);
