#include "serve/live_feed.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "data/dtc_monitor.h"
#include "data/readings.h"
#include "view/link_statistics.h"

namespace {
constexpr int64_t kSecondUs = 1'000'000;
}

std::string LiveMessage(int64_t atUs, const LiveData& data, bool filtered, const LinkFigures& link)
{
    nlohmann::json readings = nlohmann::json::array();
    for (const Reading& reading : Readings()) {
        const double scale = std::pow(10.0, reading.decimals);
        const double value = std::round(reading.value(data.blocks, filtered) * scale) / scale;
        readings.push_back(
            {{"name", reading.name}, {"unit", reading.unit}, {"decimals", reading.decimals}, {"value", value}});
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

std::string HistoryPoint(int64_t atUs, const LiveData& data, bool filtered)
{
    nlohmann::json point = nlohmann::json::array({static_cast<double>(atUs) / kSecondUs});
    for (const Reading& reading : Readings()) {
        const double scale = std::pow(10.0, reading.decimals);
        point.push_back(std::round(reading.value(data.blocks, filtered) * scale) / scale);
    }
    return point.dump();
}

LiveFeed::LiveFeed(FeedHub& hub, const LinkStatistics& statistics) : m_hub(hub), m_statistics(statistics)
{
    m_hub.SetHistoryHeader(HistoryHeader());
}

void LiveFeed::CycleCompleted(int64_t atUs, const LiveData& data, bool filtered)
{
    if (m_lastSentUs >= 0 && atUs - m_lastSentUs < kSecondUs / kPerSecond) return;
    m_lastSentUs = atUs;
    m_hub.Publish(LiveMessage(atUs, data, filtered, m_statistics.Figures(atUs)), HistoryPoint(atUs, data, filtered));
}
