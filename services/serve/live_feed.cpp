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
    const double scale = std::pow(10.0, DecimalsIn(reading, units));
    return std::round(ValueIn(reading, reading.value(data.blocks, filtered), units) * scale) / scale;
}

}  // namespace

std::string LiveMessage(int64_t atUs, const LiveData& data, bool filtered, const LinkFigures& link, UnitSystem units)
{
    nlohmann::json readings = nlohmann::json::array();
    for (const Reading& reading : Readings()) {
        readings.push_back({{"name", reading.name},
                            {"unit", UnitIn(reading, units)},
                            {"decimals", DecimalsIn(reading, units)},
                            {"value", Shown(reading, data, filtered, units)}});
    }
    const nlohmann::json message = {
        {"t", static_cast<double>(atUs) / kSecondUs},
        {"readings", readings},
        {"codes", SetTroubleCodeTexts(data.blocks)},
        {"link",
         {{"cyclesPerSecond", link.cyclesPerSecond},
          {"limitPerSecond", link.limitPerSecond},
          {"failedLastMinute", link.failedLastMinute},
          {"lastGoodSeconds", link.lastGoodFrameAgeSeconds}}},
    };
    return message.dump();
}

std::string HistoryHeader()
{
    nlohmann::json names = nlohmann::json::array();
    for (const Reading& reading : Readings()) names.push_back(reading.name);
    return names.dump();
}

std::string HistoryPoint(int64_t atUs, const LiveData& data, bool filtered, UnitSystem units)
{
    nlohmann::json point = nlohmann::json::array({static_cast<double>(atUs) / kSecondUs});
    for (const Reading& reading : Readings()) point.push_back(Shown(reading, data, filtered, units));
    return point.dump();
}

LiveFeed::LiveFeed(FeedHub& hub, const LinkStatistics& statistics, UnitSystem units)
    : m_hub(hub), m_statistics(statistics), m_units(units)
{
    m_hub.SetHistoryHeader(HistoryHeader());
}

void LiveFeed::CycleCompleted(int64_t atUs, const LiveData& data, bool filtered)
{
    if (m_lastSentUs >= 0 && atUs - m_lastSentUs < kSecondUs / kPerSecond) return;
    m_lastSentUs = atUs;
    m_hub.Publish(LiveMessage(atUs, data, filtered, m_statistics.Figures(atUs), m_units),
                  HistoryPoint(atUs, data, filtered, m_units));
}
