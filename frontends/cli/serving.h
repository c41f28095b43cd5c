#pragma once
// kestrane-log's live page: the feed fed by the session like a recorder,
// and the server, for as long as the run lasts.
#include <memory>
#include <string>

#include "serve/feed_hub.h"
#include "serve/live_feed.h"
#include "serve/web_server.h"

class ConsoleOutput;
class LinkStatistics;

class LiveServing {
public:
    LiveServing(const LinkStatistics& statistics, UnitSystem units, ServeOptions options)
        : m_hub(options.clientLimit), m_feed(m_hub, statistics, units), m_server(m_hub, std::move(options))
    {
    }
    Recorder& Feed() { return m_feed; }
    WebServer& Server() { return m_server; }

private:
    FeedHub m_hub;
    LiveFeed m_feed;
    WebServer m_server;
};

// From --serve ADDR:PORT and --serve-token: listening, its address (with
// the token) said on standard error; null with *error when it cannot be.
std::unique_ptr<LiveServing> StartServing(const std::string& address, const std::string& token,
                                          const LinkStatistics& statistics, UnitSystem units, ConsoleOutput& console,
                                          std::string* error);
