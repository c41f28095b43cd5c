#pragma once
// A selected range of the charts read out: its length in time and cycles,
// and per reading its lowest, highest and mean value, of the drive shown
// and of one compared with it, in the units the charts show.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "data/units.h"
#include "view/chart_history.h"

struct ReadingFigures {
    size_t reading = 0;  // its place in the history
    Reading shownAs{};   // its name, unit and decimals, as the history gives them
    RangeStatistics shown;
    std::optional<RangeStatistics> compared;  // with a compared drive
};

struct RangeFigures {
    double from = 0, to = 0;
    size_t cycles = 0;
    std::optional<size_t> comparedCycles;
    std::vector<ReadingFigures> readings;  // those with a cycle in the range
};

// compared: a drive laid over the shown one, its moment t at t + shift; may be null.
RangeFigures FiguresOver(const ChartHistory& shown, const ChartHistory* compared, double shift,
                         const std::vector<size_t>& readings, double from, double to, UnitSystem units);

// "min 735, max 764, mean 749.5", or "no cycles".
std::string StatisticsText(const Reading& reading, const RangeStatistics& statistics, UnitSystem units);
// The reading's name with its unit: "Engine speed (rpm)".
std::string NameWithUnit(const Reading& reading, UnitSystem units);
// The shown mean less the compared one, signed: "+12.5".
std::string MeanDifferenceText(const Reading& reading, const ReadingFigures& figures, UnitSystem units);
// A line for the range, then one a reading, as a note or a message takes them.
std::string RangeFiguresText(const RangeFigures& figures, UnitSystem units);
