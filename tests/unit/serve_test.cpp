// The live page's feed and address rules: a client that falls behind is
// dropped without holding up the publisher, the client limit, the message
// of a cycle, and which addresses need a token.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <memory>
#include <vector>

#include "serve/feed_hub.h"
#include "serve/live_feed.h"
#include "serve/web_server.h"
#include "view/link_statistics.h"

namespace {

using namespace std::chrono_literals;

TEST(FeedHub, ASlowClientIsDroppedAndTheOthersGoOn)
{
    FeedHub hub(2);
    auto slow = hub.Subscribe();
    auto quick = hub.Subscribe();
    ASSERT_TRUE(slow && quick);
    EXPECT_EQ(hub.Subscribe(), nullptr);  // the limit
    bool open = true;
    for (size_t i = 0; i <= FeedClient::kQueueLimit; ++i) {
        hub.Publish("m" + std::to_string(i));
        EXPECT_EQ(quick->Next(0ms, &open), "m" + std::to_string(i));
    }
    EXPECT_EQ(slow->Next(0ms, &open), std::nullopt);
    EXPECT_FALSE(open);  // it fell behind
    hub.Unsubscribe(slow);
    auto late = hub.Subscribe();
    ASSERT_TRUE(late);
    EXPECT_EQ(late->Next(0ms, &open), "m" + std::to_string(FeedClient::kQueueLimit));  // the latest first
    EXPECT_EQ(quick->Next(0ms, &open), std::nullopt);
    EXPECT_TRUE(open);  // nothing new: a keep-alive
    hub.CloseAll();
    quick->Next(0ms, &open);
    EXPECT_FALSE(open);
}

TEST(LiveMessage, ReadingsCodesAndLink)
{
    LiveData data{};
    data.blocks = StartBlocks();
    data.blocks.Msg0Data[0] = 0x01;  // 86 LOW RATIO
    LinkFigures link;
    link.cyclesPerSecond = 2.2;
    link.lastGoodFrameAgeSeconds = 0.25;
    const auto message = nlohmann::json::parse(LiveMessage(1'500'000, data, true, link, UnitSystem::kUs));
    EXPECT_EQ(message["t"], 1.5);
    EXPECT_EQ(message["codes"], nlohmann::json::array({"86 LOW RATIO"}));
    EXPECT_EQ(message["link"]["cyclesPerSecond"], 2.2);
    EXPECT_EQ(message["link"]["lastGoodSeconds"], 0.25);
    const auto& first = message["readings"][0];
    EXPECT_TRUE(first.contains("name") && first.contains("unit") && first.contains("value"));
    // In metric, a temperature comes in C with a decimal more.
    const auto metric = nlohmann::json::parse(LiveMessage(1'500'000, data, true, link, UnitSystem::kMetric));
    for (size_t i = 0; i < message["readings"].size(); ++i) {
        if (message["readings"][i]["unit"] != "F") continue;
        EXPECT_EQ(metric["readings"][i]["unit"], "C");
        EXPECT_EQ(metric["readings"][i]["decimals"], 1);
        EXPECT_NEAR(metric["readings"][i]["value"].get<double>(),
                    (message["readings"][i]["value"].get<double>() - 32) * 5 / 9, 0.05);
    }
}

// A feed with a page subscribed, and an idle engine's cycle: 750 rpm at
// 2 g/s of airflow, the cell table's first cell.
class LiveFeedTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(client);
        idle.blocks = StartBlocks();
        idle.blocks.Msg0Data[21] = 30;  // 750 rpm
        idle.blocks.Msg0Data[45] = 1;   // airflow word 256: 2 g/s
    }
    // The client's next message, parsed; null when none is queued.
    static nlohmann::json Next(FeedClient& from)
    {
        bool open = true;
        return nlohmann::json::parse(from.Next(0ms, &open).value_or("null"));
    }
    // Every message queued for the client, parsed.
    std::vector<nlohmann::json> Sent()
    {
        std::vector<nlohmann::json> sent;
        for (auto next = Next(*client); !next.is_null(); next = Next(*client)) sent.push_back(next);
        return sent;
    }

    FeedHub hub{2};
    LinkStatistics statistics;
    LiveFeed feed{hub, statistics, UnitSystem::kUs};
    std::shared_ptr<FeedClient> client = hub.Subscribe();
    LiveData idle{};
};

// Every cycle counts in the page's cell table, not only those sent: a
// message carries the table as it stands.
TEST_F(LiveFeedTest, TheCellTableCountsEveryCycleAndTravelsWithTheMessages)
{
    idle.blocks.Msg0Data[37] = 131;  // Left O2 BLM
    for (const int64_t atUs : {0, 100'000, 300'000}) feed.CycleCompleted(atUs, idle, false);
    const std::vector<nlohmann::json> sent = Sent();
    ASSERT_FALSE(sent.empty());
    const auto cells = sent.back()["cells"];
    EXPECT_EQ(cells["value"], "Left O2 BLM");
    EXPECT_EQ(cells["neutral"], 128);
    EXPECT_EQ(cells["x"]["name"], "Engine speed (rpm)");
    EXPECT_EQ(cells["x"]["bounds"].size(), 12u);
    EXPECT_EQ(cells["cycles"][0][0], 3);  // three cycles, two of them sent
    EXPECT_EQ(cells["mean"][0][0], 131);
    EXPECT_TRUE(cells["mean"][0][1].is_null());
}

// A replay after the live session, in the same program, runs on a clock
// from its own start: the page starts again instead of waiting for the
// live session's time to come round.
TEST_F(LiveFeedTest, AClockGoneBackStartsThePageAgain)
{
    for (const int64_t atUs : {600'000'000, 600'500'000, 1'000'000, 1'500'000}) feed.CycleCompleted(atUs, idle, false);
    const std::vector<nlohmann::json> sent = Sent();
    ASSERT_EQ(sent.size(), 2u + 1 + 2) << "two live, the emptied history, two replayed";
    EXPECT_TRUE(sent[2]["history"]["points"].empty());
    EXPECT_EQ(sent[4]["cells"]["cycles"][0][0], 2) << "the table counts the replay's cycles alone";
}

// A paused replay sends no cycle: what the cycles come from is told when it
// changes, rides with every cycle, and reaches a page that opens later
// after the latest cycle, which it does not replace.
TEST_F(LiveFeedTest, WhatTheCyclesComeFromIsToldAndKeptForANewPage)
{
    feed.CycleCompleted(1'000'000, idle, false);
    feed.SetSource("replay, paused");
    feed.SetSource("replay, paused");  // the same: nothing new
    EXPECT_EQ(Next(*client)["source"], "live");
    EXPECT_EQ(Next(*client), nlohmann::json({{"source", "replay, paused"}}));
    EXPECT_TRUE(Next(*client).is_null());
    auto later = hub.Subscribe();
    ASSERT_TRUE(later);
    Next(*later);  // the history
    EXPECT_EQ(Next(*later)["t"], 1.0) << "the latest cycle, for its tiles";
    EXPECT_EQ(Next(*later)["source"], "replay, paused");
    feed.CycleCompleted(2'000'000, idle, false);
    EXPECT_EQ(Next(*client)["source"], "replay, paused");
}

TEST(ServeAddress, ParsedAndLoopbackKnown)
{
    struct Case {
        const char* text;
        bool parses;
        const char* host = "";
        int port = 0;
        bool loopback = false;
    };
    for (const Case& c :
         {Case{"127.0.0.1:8080", true, "127.0.0.1", 8080, true}, Case{"0.0.0.0:0", true, "0.0.0.0", 0, false},
          Case{"[::1]:80", true, "::1", 80, true}, Case{"192.168.1.5:8080", true, "192.168.1.5", 8080, false},
          Case{"localhost:80", false}, Case{"127.0.0.1", false}, Case{"127.0.0.1:99999", false}, Case{":80", false},
          Case{"127.0.0.1:8a", false}}) {
        std::string host;
        int port = -1;
        EXPECT_EQ(ParseServeAddress(c.text, &host, &port), c.parses) << c.text;
        if (!c.parses) continue;
        EXPECT_EQ(host, c.host) << c.text;
        EXPECT_EQ(port, c.port) << c.text;
        EXPECT_EQ(IsLoopback(host), c.loopback) << c.text;
    }
    EXPECT_EQ(NewServeToken().size(), 32u);
    EXPECT_NE(NewServeToken(), NewServeToken());
}

}  // namespace
