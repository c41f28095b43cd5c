#include <gtest/gtest.h>

#include "sim/simulated_bus.h"

// Garbage faster than the line carries it, and a tool that reads nothing:
// the bytes booked on the line stay bounded and the excess is counted.
TEST(SimulatedBus, ALineBookedFarAheadLosesWhatComesNextInsteadOfGrowing)
{
    SimOptions options;
    options.garbageEverySeconds = 0.001;  // 12 000 bytes a second on an 819-byte-a-second line
    SimulatedBus bus(options);
    for (double now = 0; now < 60; now += 0.001) bus.Available(now);

    EXPECT_LE(bus.Available(1e9), 8192u);
    EXPECT_GT(bus.Faults().overflows, 0u);
}
