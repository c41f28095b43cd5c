#include "view/range_figures.h"

#include <cstdio>

namespace {

// The statistics of US values in the units; every conversion rises, so the
// lowest stays lowest, and the mean of converted values is the converted mean.
RangeStatistics InUnits(const Reading& reading, RangeStatistics statistics, UnitSystem units)
{
    statistics.low = static_cast<float>(ValueIn(reading, statistics.low, units));
    statistics.high = static_cast<float>(ValueIn(reading, statistics.high, units));
    statistics.mean = ValueIn(reading, statistics.mean, units);
    return statistics;
}

std::string Number(double value, int decimals)
{
    char text[48];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

}  // namespace

RangeFigures FiguresOver(const ChartHistory& shown, const ChartHistory* compared, double shift,
                         const std::vector<size_t>& readings, double from, double to, UnitSystem units)
{
    RangeFigures figures{from, to, shown.CyclesIn(from, to), std::nullopt, {}};
    if (compared) figures.comparedCycles = compared->CyclesIn(from - shift, to - shift);
    for (const size_t reading : readings) {
        const Reading r = shown.ReadingAt(reading);
        ReadingFigures row{reading, r, InUnits(r, shown.Statistics(reading, from, to), units), std::nullopt};
        if (compared) row.compared = InUnits(r, compared->Statistics(reading, from - shift, to - shift), units);
        if (row.shown.cycles > 0 || (row.compared && row.compared->cycles > 0)) figures.readings.push_back(row);
    }
    return figures;
}

std::string StatisticsText(const Reading& reading, const RangeStatistics& statistics, UnitSystem units)
{
    if (statistics.cycles == 0) return "no cycles";
    const int decimals = DecimalsIn(reading, units);
    // The mean gets one decimal more than the reading: 735 and 764 beside 749.5.
    return "min " + Number(statistics.low, decimals) + ", max " + Number(statistics.high, decimals) + ", mean " +
           Number(statistics.mean, decimals + 1);
}

std::string NameWithUnit(const Reading& reading, UnitSystem units)
{
    const char* unit = UnitIn(reading, units);
    // A reading with an empty unit gets its bare name, without empty brackets.
    return *unit ? std::string(reading.name) + " (" + unit + ")" : reading.name;
}

std::string MeanDifferenceText(const Reading& reading, const ReadingFigures& figures, UnitSystem units)
{
    // Without cycles on both sides there is no difference to give; the empty text tells
    // RangeFiguresText to leave that part out.
    if (!figures.compared || figures.compared->cycles == 0 || figures.shown.cycles == 0) return {};
    char text[48];
    std::snprintf(text, sizeof text, "%+.*f", DecimalsIn(reading, units) + 1,
                  figures.shown.mean - figures.compared->mean);
    return text;
}

std::string RangeFiguresText(const RangeFigures& figures, UnitSystem units)
{
    char head[160];
    std::snprintf(head, sizeof head, "%.1f s to %.1f s: %.1f s, %zu cycles", figures.from, figures.to,
                  figures.to - figures.from, figures.cycles);
    std::string text = head;
    if (figures.comparedCycles)
        text += "; " + std::to_string(*figures.comparedCycles) + " cycles of the compared drive";
    for (const ReadingFigures& row : figures.readings) {
        const Reading& r = row.shownAs;
        text += "\n" + NameWithUnit(r, units) + ": " + StatisticsText(r, row.shown, units);
        if (!row.compared) continue;
        text += "; compared: " + StatisticsText(r, *row.compared, units);
        if (const std::string difference = MeanDifferenceText(r, row, units); !difference.empty())
            text += "; mean difference " + difference;
    }
    return text;
}
