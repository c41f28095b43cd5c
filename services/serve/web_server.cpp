#include "serve/web_server.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <random>
#include <vector>

namespace {

using Steady = std::chrono::steady_clock;

constexpr auto kKeepAliveEvery = std::chrono::seconds(2);
constexpr auto kLongestPoll = std::chrono::milliseconds(250);
constexpr const char* kTokenCookie = "kestrane_token";
// A client that leaves this much unread is not reading: it is dropped.
constexpr size_t kUnreadLimit = 1 << 20;
// Descriptors left to the rest of the program (the port, the archive, logs).
constexpr rlim_t kDescriptorsKept = 64;

// The page's own files only; scripts and styles from this server, no inline code.
constexpr const char* kSafetyHeaders =
    "Content-Security-Policy: default-src 'none'; script-src 'self'; style-src 'self'; connect-src 'self'; "
    "img-src 'self'; base-uri 'none'; form-action 'none'; frame-ancestors 'none'\r\n"
    "X-Content-Type-Options: nosniff\r\n"
    "Referrer-Policy: no-referrer\r\n"
    "Cache-Control: no-store\r\n";

const char* Reason(int status)
{
    switch (status) {
        case 200: return "OK";
        case 204: return "No Content";
        case 400: return "Bad Request";
        case 401: return "Unauthorized";
        case 404: return "Not Found";
        case 405: return "Method Not Allowed";
        case 408: return "Request Timeout";
        case 414: return "URI Too Long";
        case 421: return "Misdirected Request";
        case 431: return "Request Header Fields Too Large";
        case 503: return "Service Unavailable";
        default: return "Error";
    }
}

std::string Response(int status, const std::string& type, const std::string& body, const std::string& extra = {})
{
    return "HTTP/1.1 " + std::to_string(status) + " " + Reason(status) + "\r\n" + kSafetyHeaders + extra +
           (type.empty() ? std::string() : "Content-Type: " + type + "\r\n") +
           "Content-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

std::string StatusResponse(int status, const std::string& extra = {})
{
    return Response(status, "text/plain", std::to_string(status) + " " + Reason(status) + "\n", extra);
}

// Compares without telling, by its time, how much of a guess was right.
bool SameSecret(const std::string& given, const std::string& secret)
{
    unsigned difference = given.size() == secret.size() ? 0 : 1;
    for (size_t i = 0; i < given.size(); ++i) {
        difference |= static_cast<unsigned char>(given[i]) ^ static_cast<unsigned char>(secret[i % secret.size()]);
    }
    return difference == 0;
}

std::string CookieValue(const std::string& cookies, const std::string& name)
{
    const std::string key = name + "=";
    for (size_t start = 0; start < cookies.size();) {
        while (start < cookies.size() && cookies[start] == ' ') ++start;
        const size_t end = std::min(cookies.find(';', start), cookies.size());
        if (cookies.compare(start, key.size(), key) == 0)
            return cookies.substr(start + key.size(), end - start - key.size());
        start = end + 1;
    }
    return {};
}

// "127.0.0.1:8080", "localhost", "[::1]:8080": its name without the port.
std::string HostName(const std::string& host)
{
    if (!host.empty() && host.front() == '[') return host.substr(1, host.find(']') - 1);
    return host.substr(0, host.rfind(':') == std::string::npos ? host.size() : host.rfind(':'));
}

}  // namespace

struct WebServer::Connection {
    int fd = -1;
    Steady::time_point acceptedAt;
    RequestHead head;
    std::string out;  // not yet sent
    bool closeWhenSent = false;
    std::shared_ptr<FeedClient> feed;
    Steady::time_point lastSent;
};

WebServer::WebServer(FeedHub& hub, ServeOptions options) : m_hub(hub), m_options(std::move(options)) {}

WebServer::~WebServer() { Stop(); }

int WebServer::Start(std::string* error)
{
    addrinfo hints{};
    hints.ai_flags = AI_NUMERICHOST | AI_PASSIVE;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(m_options.host.c_str(), std::to_string(m_options.port).c_str(), &hints, &found) != 0) {
        *error = "cannot listen on " + m_options.host + ": not an address";
        return -1;
    }
    m_listen = ::socket(found->ai_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    const int yes = 1;
    if (m_listen >= 0) ::setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    const bool listening =
        m_listen >= 0 && ::bind(m_listen, found->ai_addr, found->ai_addrlen) == 0 && ::listen(m_listen, 64) == 0;
    ::freeaddrinfo(found);
    if (!listening) {
        *error = "cannot listen on " + m_options.host + ":" + std::to_string(m_options.port) + ": " + std::strerror(errno);
        if (m_listen >= 0) ::close(m_listen);
        m_listen = -1;
        return -1;
    }
    sockaddr_storage bound{};
    socklen_t length = sizeof bound;
    ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&bound), &length);
    m_port = ntohs(bound.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port
                                                : reinterpret_cast<sockaddr_in*>(&bound)->sin_port);
    rlimit files{};
    ::getrlimit(RLIMIT_NOFILE, &files);
    const rlim_t spare = files.rlim_cur > 2 * kDescriptorsKept ? files.rlim_cur - kDescriptorsKept : kDescriptorsKept;
    m_connectionLimit = std::min<size_t>(m_options.connectionLimit, std::max<rlim_t>(spare / 2, 4));
    m_wake = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    m_hub.OnPublish([wake = m_wake] {
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t ignored = ::write(wake, &one, sizeof one);
    });
    m_thread = std::thread([this] { Serve(); });
    return m_port;
}

void WebServer::Stop()
{
    if (!m_thread.joinable()) return;
    m_hub.CloseAll();
    m_stopping = true;
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t ignored = ::write(m_wake, &one, sizeof one);
    m_thread.join();
    for (Connection& connection : m_connections) {
        if (connection.feed) m_hub.Unsubscribe(connection.feed);
        ::close(connection.fd);
    }
    m_connections.clear();
    ::close(m_listen);
    m_listen = -1;
    m_hub.OnPublish({});  // no publish reaches the descriptor after this
    ::close(m_wake);
    m_wake = -1;
}

// Everything on this one thread: accept, read heads, answer, feed, write.
void WebServer::Serve()
{
    while (!m_stopping) {
        std::vector<pollfd> fds = {{m_wake, POLLIN, 0}, {m_listen, POLLIN, 0}};
        for (const Connection& connection : m_connections) {
            const short wanted = connection.out.empty() ? (connection.feed ? 0 : POLLIN) : POLLOUT;
            fds.push_back({connection.fd, static_cast<short>(wanted | POLLRDHUP), 0});
        }
        ::poll(fds.data(), fds.size(), static_cast<int>(kLongestPoll.count()));
        if (m_stopping) break;
        uint64_t count = 0;
        while (::read(m_wake, &count, sizeof count) > 0) {
        }
        const Steady::time_point now = Steady::now();
        size_t index = 2;
        for (auto it = m_connections.begin(); it != m_connections.end(); ++index) {
            Connection& connection = *it;
            const short events = index < fds.size() ? fds[index].revents : 0;
            // A client that sent its request and closed its side is still
            // answered; a feed whose reader left is over.
            bool gone = (events & (POLLERR | POLLHUP)) != 0 || (connection.feed && (events & POLLRDHUP) != 0);
            if (!gone && (events & POLLIN) != 0 && !connection.feed) Read(connection);
            if (!gone && connection.head.Progress() == RequestHead::State::kReading &&
                now - connection.acceptedAt > m_options.headDeadline) {
                Refuse(connection, 408);
            }
            if (!gone && connection.feed) Feed(connection, now);
            if (!gone && !connection.out.empty()) Write(connection);
            gone = gone || connection.fd < 0 || (connection.closeWhenSent && connection.out.empty());
            if (!gone) {
                ++it;
                continue;
            }
            if (connection.feed) m_hub.Unsubscribe(connection.feed);
            if (connection.fd >= 0) ::close(connection.fd);
            it = m_connections.erase(it);
        }
        if ((fds[1].revents & POLLIN) != 0) Accept();
    }
}

void WebServer::Accept()
{
    for (;;) {
        const int fd = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) return;  // none waiting, or no descriptor to be had: the next poll tries again
        if (m_connections.size() >= m_connectionLimit) CloseOldestStillAsking();
        if (m_connections.size() >= m_connectionLimit) {
            const std::string busy = StatusResponse(503, "Retry-After: 10\r\n");
            [[maybe_unused]] const ssize_t ignored = ::send(fd, busy.data(), busy.size(), MSG_NOSIGNAL);
            ::close(fd);
            continue;
        }
        Connection connection;
        connection.fd = fd;
        connection.acceptedAt = Steady::now();
        connection.head = RequestHead(m_options.limits);
        m_connections.push_back(std::move(connection));
    }
}

// Slow or idle clients make way for a new one; feeds and answers under way stay.
void WebServer::CloseOldestStillAsking()
{
    const auto oldest = std::find_if(m_connections.begin(), m_connections.end(), [](const Connection& connection) {
        return connection.head.Progress() == RequestHead::State::kReading;
    });
    if (oldest == m_connections.end()) return;
    ::close(oldest->fd);
    m_connections.erase(oldest);
}

void WebServer::Read(Connection& connection)
{
    char bytes[4096];
    const ssize_t n = ::recv(connection.fd, bytes, sizeof bytes, 0);
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) {
        ::close(connection.fd);
        connection.fd = -1;
        return;
    }
    if (n < 0 || connection.head.Progress() != RequestHead::State::kReading) return;  // a body: not read
    connection.head.Take(bytes, static_cast<size_t>(n));
    if (TokenRefusedEarly(connection.head)) return Refuse(connection, 401);
    if (connection.head.Progress() == RequestHead::State::kRefused) return Refuse(connection, connection.head.RefusalStatus());
    if (connection.head.Progress() == RequestHead::State::kComplete) Answer(connection);
}

void WebServer::Refuse(Connection& connection, int status)
{
    connection.out = StatusResponse(status);
    connection.closeWhenSent = true;
    ::shutdown(connection.fd, SHUT_RD);
}

void WebServer::Answer(Connection& connection)
{
    const RequestHead& head = connection.head;
    if (!HostAllowed(head)) return Refuse(connection, 421);
    if (!Authorized(head)) return Refuse(connection, 401);
    if (head.Method() != "GET") return Refuse(connection, 405);
    connection.closeWhenSent = true;
    const std::string& path = head.Path();
    if (path == "/") {
        connection.out = FileResponse(kServeIndexHtml, "text/html; charset=utf-8", true);
    } else if (path == "/app.js") {
        connection.out = FileResponse(kServeAppJs, "text/javascript; charset=utf-8", false);
    } else if (path == "/app.css") {
        connection.out = FileResponse(kServeAppCss, "text/css; charset=utf-8", false);
    } else if (path == "/favicon.ico") {
        connection.out = Response(204, "", "");
    } else if (path == "/feed") {
        connection.feed = m_hub.Subscribe();
        if (!connection.feed) {
            connection.out = StatusResponse(503, "Retry-After: 10\r\n");
            return;
        }
        connection.closeWhenSent = false;
        connection.out = std::string("HTTP/1.1 200 OK\r\n") + kSafetyHeaders +
                         "Content-Type: text/event-stream\r\nConnection: close\r\n\r\n";
        connection.lastSent = Steady::now();
    } else {
        Refuse(connection, 404);
    }
}

std::string WebServer::FileResponse(const char* content, const char* type, bool page) const
{
    std::string cookie;
    if (page && !m_options.token.empty()) {
        cookie = std::string("Set-Cookie: ") + kTokenCookie + "=" + m_options.token +
                 "; HttpOnly; SameSite=Strict; Path=/\r\n";
    }
    return Response(200, type, content, cookie);
}

// What the hub has for this client, or a keep-alive; a client that fell
// behind there, or here, is dropped.
void WebServer::Feed(Connection& connection, Steady::time_point now)
{
    bool open = true;
    while (std::optional<std::string> message = connection.feed->Next(std::chrono::milliseconds(0), &open)) {
        connection.out += "data: " + *message + "\n\n";
        connection.lastSent = now;
    }
    if (open && connection.out.empty() && now - connection.lastSent >= kKeepAliveEvery) {
        connection.out = ": still here\n\n";
        connection.lastSent = now;
    }
    if (!open || connection.out.size() > kUnreadLimit) {
        ::close(connection.fd);
        connection.fd = -1;
    }
}

void WebServer::Write(Connection& connection)
{
    if (connection.fd < 0) return;
    const ssize_t n = ::send(connection.fd, connection.out.data(), connection.out.size(), MSG_NOSIGNAL);
    if (n > 0) connection.out.erase(0, static_cast<size_t>(n));
    if (n < 0 && errno != EAGAIN && errno != EINTR) {
        ::close(connection.fd);
        connection.fd = -1;
    }
}

bool WebServer::Authorized(const RequestHead& head) const
{
    const std::string& token = m_options.token;
    if (token.empty()) return true;
    if (SameSecret(head.Query("token"), token)) return true;
    const std::string bearer = "Bearer ";
    const std::string authorization = head.Header("Authorization");
    if (authorization.rfind(bearer, 0) == 0 && SameSecret(authorization.substr(bearer.size()), token)) return true;
    return SameSecret(CookieValue(head.Header("Cookie"), kTokenCookie), token);
}

// A wrong token in the address is refused on its request line, before any
// header is kept.
bool WebServer::TokenRefusedEarly(const RequestHead& head) const
{
    if (m_options.token.empty() || !head.HasRequestLine()) return false;
    const std::string given = head.Query("token");
    return !given.empty() && !SameSecret(given, m_options.token);
}

// Without a token the page is this machine's alone: a page of another site
// whose name was made to point here still names that site in Host.
bool WebServer::HostAllowed(const RequestHead& head) const
{
    if (!m_options.token.empty()) return true;
    const std::string name = HostName(head.Header("Host"));
    return name == "localhost" || IsLoopback(name);
}

bool ParseServeAddress(const std::string& text, std::string* host, int* port)
{
    if (!text.empty() && text.find_first_not_of("0123456789") == std::string::npos) {
        return ParseServeAddress("127.0.0.1:" + text, host, port);  // a port alone: this machine only
    }
    const size_t colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 == text.size()) return false;
    std::string name = text.substr(0, colon);
    if (name.front() == '[' && name.back() == ']') name = name.substr(1, name.size() - 2);
    const std::string digits = text.substr(colon + 1);
    if (digits.find_first_not_of("0123456789") != std::string::npos || digits.size() > 5) return false;
    const int number = std::stoi(digits);
    if (number > 65535) return false;
    in6_addr any{};
    if (inet_pton(AF_INET, name.c_str(), &any) != 1 && inet_pton(AF_INET6, name.c_str(), &any) != 1) return false;
    *host = name;
    *port = number;
    return true;
}

bool IsLoopback(const std::string& host)
{
    in_addr v4{};
    if (inet_pton(AF_INET, host.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
    return host == "::1";
}

std::string NewServeToken()
{
    std::random_device entropy;
    std::string token;
    for (int i = 0; i < 32; ++i) token += "0123456789abcdef"[entropy() % 16];
    return token;
}
