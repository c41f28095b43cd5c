#include "serve/live_feed.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "data/dtc_monitor.h"
#include "data/readings.h"
#include "data/units.h"
#include "view/link_statistics.h"

namespace {

constexpr int64_t kSecondUs = 1'000'000;

// Rounded to the decimals shown, so the page gets no float noise.
double Shown(const Reading& reading, const LiveData& data, bool filtered, UnitSystem units)
{
    // With one decimal the scale is 10: 12.34 becomes 123.4, rounds to 123 and is sent as 12.3.
    const double scale = std::pow(10.0, DecimalsIn(reading, units));
    return std::round(ValueIn(reading, reading.value(data.blocks, filtered), units) * scale) / scale;
}

nlohmann::json CellsJson(const CellTable& table, const CycleValues& values)
{
    // Both grids are arrays of rows, outer index y and inner index x, so a reader takes
    // mean[y][x].
    nlohmann::json means = nlohmann::json::array(), cycles = nlohmann::json::array();
    for (size_t y = 0; y < table.Y().Cells(); ++y) {
        nlohmann::json meanRow = nlohmann::json::array(), cycleRow = nlohmann::json::array();
        for (size_t x = 0; x < table.X().Cells(); ++x) {
            const Cell& cell = table.At(x, y);
            // A cell no cycle has fallen into has no mean and is sent as null, which keeps it
            // apart from a true mean of zero. Others are rounded to tenths: 14.26 goes out as
            // 14.3.
            meanRow.push_back(cell.cycles ? nlohmann::json(std::round(cell.Mean() * 10) / 10) : nlohmann::json());
            cycleRow.push_back(cell.cycles);
        }
        means.push_back(meanRow);
        cycles.push_back(cycleRow);
    }
    const std::string& value = values.Names()[table.Value()];
    const std::optional<double> neutral = NeutralOf(value);
    return {{"value", value},
            {"neutral", neutral ? nlohmann::json(*neutral) : nlohmann::json()},
            {"x", {{"name", values.NameWithUnit(table.X().reading)}, {"bounds", table.X().breakpoints}}},
            {"y", {{"name", values.NameWithUnit(table.Y().reading)}, {"bounds", table.Y().breakpoints}}},
            {"mean", means},
            {"cycles", cycles}};
}

nlohmann::json LiveJson(int64_t atUs, const LiveData& data, bool filtered, const LinkFigures& link, UnitSystem units)
{
    nlohmann::json readings = nlohmann::json::array();
    for (const Reading& reading : Readings()) {
        readings.push_back({{"name", reading.name},
                            {"unit", UnitIn(reading, units)},
                            {"decimals", DecimalsIn(reading, units)},
                            {"value", Shown(reading, data, filtered, units)}});
    }
    // The time is converted to double before dividing, so parts of a second survive: 2,500,000 us
    // is sent as 2.5.
    return {
        {"t", static_cast<double>(atUs) / kSecondUs},
        {"readings", readings},
        {"codes", SetTroubleCodeTexts(data.blocks)},
        {"link",
         {{"cyclesPerSecond", link.cyclesPerSecond},
          {"limitPerSecond", link.limitPerSecond},
          {"failedLastMinute", link.failedLastMinute},
          {"lastGoodSeconds", link.lastGoodFrameAgeSeconds}}},
    };
}

// The default table's parts; its texts are the program's own, so they build.
CellParts DefaultCells(UnitSystem units)
{
    CellSetupError unused;
    return *BuildCells(DefaultCellSpec(), units, &unused);
}

}  // namespace

std::string LiveMessage(int64_t atUs, const LiveData& data, bool filtered, const LinkFigures& link, UnitSystem units)
{
    return LiveJson(atUs, data, filtered, link, units).dump();
}

std::string HistoryHeader()
{
    nlohmann::json names = nlohmann::json::array();
    for (const Reading& reading : Readings()) names.push_back(reading.name);
    return names.dump();
}

std::string HistoryPoint(int64_t atUs, const LiveData& data, bool filtered, UnitSystem units)
{
    // The time comes first and has no name in the header, so name i belongs to element i + 1 of
    // the point.
    nlohmann::json point = nlohmann::json::array({static_cast<double>(atUs) / kSecondUs});
    for (const Reading& reading : Readings()) point.push_back(Shown(reading, data, filtered, units));
    return point.dump();
}

LiveFeed::LiveFeed(FeedHub& hub, const LinkStatistics& statistics, UnitSystem units)
    : m_hub(hub), m_statistics(statistics), m_units(units), m_cells(DefaultCells(units))
{
    m_hub.SetHistoryHeader(HistoryHeader());
}

void LiveFeed::CycleCompleted(int64_t atUs, const LiveData& data, bool filtered)
{
    // A clock gone back is a new run's (a replay after the live session in
    // the same program): its page starts again, charts and table.
    if (atUs < m_lastSentUs) {
        m_lastSentUs = -1;
        m_cells = DefaultCells(m_units);
        m_hub.StartAgain();
    }
    m_cells.values.Take(static_cast<double>(atUs) / kSecondUs, data.blocks, filtered);
    CountCycle(m_cells);
    if (m_lastSentUs >= 0 && atUs - m_lastSentUs < kSecondUs / kPerSecond) return;
    m_lastSentUs = atUs;
    nlohmann::json message = LiveJson(atUs, data, filtered, m_statistics.Figures(atUs), m_units);
    message["cells"] = CellsJson(m_cells.table, m_cells.values);
    {
        std::lock_guard lock(m_sourceLock);
        message["source"] = m_source;
    }
    m_hub.Publish(message.dump(), HistoryPoint(atUs, data, filtered, m_units));
}

void LiveFeed::SetSource(const std::string& source)
{
    {
        std::lock_guard lock(m_sourceLock);
        if (source == m_source) return;
        m_source = source;
    }
    m_hub.PublishState(nlohmann::json{{"source", source}}.dump());
}
