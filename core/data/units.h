#pragma once
// The units readings are shown and written in: US, as the controller and
// the panel give them, or metric (temperatures in C, speeds in km/h). The
// archive keeps US; the charts, the exports and the live page convert.
#include <optional>
#include <string>

#include "data/readings.h"

enum class UnitSystem { kUs, kMetric };

// "us" or "metric", as options and settings spell them.
const char* UnitSystemName(UnitSystem units);
std::optional<UnitSystem> ParseUnitSystem(const std::string& name);

// The reading's unit, decimals and value in the units: a converted one
// takes a decimal more where the conversion needs it (22.8 C from 73 F).
const char* UnitIn(const Reading& reading, UnitSystem units);
int DecimalsIn(const Reading& reading, UnitSystem units);
double ValueIn(const Reading& reading, double usValue, UnitSystem units);
