#pragma once
// The live page's server: its own embedded page, and the feed as
// Server-Sent Events, on its own threads. Read-only: there is nothing a
// request can change. With a token, every request must carry it (in the
// address as ?token=, in a cookie the page gets, or as a bearer token) or
// it gets 401 and nothing else.
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

#include "serve/feed_hub.h"

namespace httplib {
class Server;
struct Request;
}  // namespace httplib

struct ServeOptions {
    std::string host = "127.0.0.1";
    int port = 0;       // 0: the system picks one
    std::string token;  // empty: none asked for (loopback only)
    size_t clientLimit = 16;
};

class WebServer {
public:
    WebServer(FeedHub& hub, ServeOptions options);
    ~WebServer();
    WebServer(const WebServer&) = delete;
    WebServer& operator=(const WebServer&) = delete;

    // Listens and serves on a thread of its own; the port it listens on, or
    // -1 with *error when it cannot.
    int Start(std::string* error);
    void Stop();

private:
    bool Authorized(const httplib::Request& request) const;
    void Route();

    FeedHub& m_hub;
    ServeOptions m_options;
    std::unique_ptr<httplib::Server> m_server;
    std::thread m_thread;
};

// "ADDR:PORT" ("127.0.0.1:8080", "0.0.0.0:0", "[::1]:8080"), or "PORT" for
// 127.0.0.1:PORT; false when it is neither.
bool ParseServeAddress(const std::string& text, std::string* host, int* port);
bool IsLoopback(const std::string& host);
// A random token for a server reachable beyond this machine.
std::string NewServeToken();

// The embedded page (serve_page.cpp, made at build time from serve/page).
extern const char* const kServeIndexHtml;
extern const char* const kServeAppJs;
extern const char* const kServeAppCss;
