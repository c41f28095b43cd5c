#pragma once
// The live page's server: its own embedded page, and the feed as
// Server-Sent Events, on one thread of its own that polls every connection.
// Read-only: there is nothing a request can change. With a token, every
// request must carry it (in the address as ?token=, in a cookie the page
// gets, or as a bearer token) or it gets 401 and nothing else; without one
// (loopback), the Host must name this machine.
//
// Whatever clients send, what it holds stays bounded: a request's head has
// limits (431 past them) and a few seconds to arrive; past the connection
// limit the oldest connection still sending its head is closed; a client
// that does not read what it is sent is dropped; and its descriptors stay
// well inside the process's limit, so the port and the archive always find
// one.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <thread>

#include "serve/feed_hub.h"
#include "serve/net_socket.h"
#include "serve/request_head.h"

struct ServeOptions {
    std::string host = "127.0.0.1";
    int port = 0;                 // 0: the system picks one
    std::string token;            // empty: none asked for (loopback only)
    size_t clientLimit = 16;      // feeds at once
    size_t connectionLimit = 48;  // connections of any kind at once
    std::chrono::milliseconds headDeadline{5000};
    // A feed whose socket takes nothing for this long while it has
    // something to take is a reader that stopped: its slot is given up.
    std::chrono::milliseconds feedStalledAfter{10000};
    RequestLimits limits;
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
    struct Connection;

    void Serve();
    void Accept();
    void Read(Connection& connection);
    void Answer(Connection& connection);
    // A GET's answer; stream false: the feed's head alone (for a HEAD).
    void AnswerGet(Connection& connection, const std::string& path, bool stream);
    static std::string FeedHead();
    void Refuse(Connection& connection, int status);
    void Feed(Connection& connection, std::chrono::steady_clock::time_point now);
    void Write(Connection& connection, std::chrono::steady_clock::time_point now);
    void CloseOldestStillAsking();
    bool Authorized(const RequestHead& head) const;
    bool TokenRefusedEarly(const RequestHead& head) const;
    bool HostAllowed(const RequestHead& head) const;
    std::string FileResponse(const char* content, const char* type, bool page) const;

    FeedHub& m_hub;
    ServeOptions m_options;
    size_t m_connectionLimit = 0;
    int m_port = -1;
    SocketHandle m_listen = kNoSocket;
    std::unique_ptr<SocketWake> m_wake;  // the hub published, or Stop
    std::atomic<bool> m_stopping{false};
    std::list<Connection> m_connections;  // oldest first; the serving thread's own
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
