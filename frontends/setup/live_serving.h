#pragma once
// The live page of a run, in any front-end: the feed fed by the session
// like a recorder, and the server, for as long as the run lasts.
#include <memory>
#include <string>

#include "serve/feed_hub.h"
#include "serve/live_feed.h"
#include "serve/web_server.h"

class LinkStatistics;

class LiveServing {
public:
    LiveServing(const LinkStatistics& statistics, UnitSystem units, ServeOptions options)
        : m_hub(options.clientLimit), m_feed(m_hub, statistics, units), m_server(m_hub, std::move(options))
    {
    }
    Recorder& Feed() { return m_feed; }
    void SetSource(const std::string& source) { m_feed.SetSource(source); }
    WebServer& Server() { return m_server; }

private:
    FeedHub m_hub;
    LiveFeed m_feed;
    WebServer m_server;
};
