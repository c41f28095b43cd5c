/*
 * Serves the embedded page and a live event feed over HTTP. Start binds the port, so that failure
 * can be returned, and then listens on a thread of its own; Route sets the handlers before that.
 * Each request first gets the security headers and the token check, and only then reaches a
 * handler. A feed request subscribes to the hub and keeps a pool thread until its client leaves or
 * the hub closes it. Stop therefore closes the feeds before it waits for the server.
 */
#include "serve/web_server.h"

#include <httplib.h>

#include <arpa/inet.h>

#include <random>

namespace {

// The longest silence on a feed. A write is also how a departed client is noticed, so this bounds
// how long an idle feed keeps its place after that.
constexpr auto kKeepAliveEvery = std::chrono::seconds(2);
constexpr const char* kTokenCookie = "kestrane_token";

// The page's own files only; scripts and styles from this server, no inline code.
void SetSafetyHeaders(httplib::Response& response)
{
    response.set_header("Content-Security-Policy",
                        "default-src 'none'; script-src 'self'; style-src 'self'; connect-src 'self'; "
                        "img-src 'self'; base-uri 'none'; form-action 'none'; frame-ancestors 'none'");
    response.set_header("X-Content-Type-Options", "nosniff");
    // The token may stand in the page's address, and this keeps the browser from passing that
    // address on as a referrer.
    response.set_header("Referrer-Policy", "no-referrer");
    response.set_header("Cache-Control", "no-store");
}

// Compares without telling, by its time, how much of a guess was right.
bool SameSecret(const std::string& given, const std::string& secret)
{
    // A difference in length is noted but does not end the comparison, and the loop always runs
    // over the whole of what was given. The secret must not be empty, as its size is the divisor
    // below; Authorized returns earlier in that case.
    unsigned difference = given.size() == secret.size() ? 0 : 1;
    for (size_t i = 0; i < given.size(); ++i) {
        difference |= static_cast<unsigned char>(given[i]) ^ static_cast<unsigned char>(secret[i % secret.size()]);
    }
    return difference == 0;
}

// For "a=1; kestrane_token=abc" the first part ends at 3, the search goes on at 4, skips the blank
// and finds the name at 5, giving "abc". A name that is absent gives an empty string, which does
// not match a token that is set.
std::string CookieValue(const std::string& cookies, const std::string& name)
{
    const std::string key = name + "=";
    for (size_t start = 0; start < cookies.size();) {
        while (start < cookies.size() && cookies[start] == ' ') ++start;
        const size_t end = std::min(cookies.find(';', start), cookies.size());
        // Compared at the start of a part only, so a cookie whose name merely ends in this one is
        // not taken for it.
        if (cookies.compare(start, key.size(), key) == 0)
            return cookies.substr(start + key.size(), end - start - key.size());
        start = end + 1;
    }
    return {};
}

}  // namespace

WebServer::WebServer(FeedHub& hub, ServeOptions options) : m_hub(hub), m_options(std::move(options)) {}

WebServer::~WebServer() { Stop(); }

bool WebServer::Authorized(const httplib::Request& request) const
{
    const std::string& token = m_options.token;
    if (token.empty()) return true;
    // A wrong token in the address does not refuse the request yet; the header and the cookie are
    // still tried.
    if (request.has_param("token") && SameSecret(request.get_param_value("token"), token)) return true;
    const std::string bearer = "Bearer ";
    const std::string authorization = request.get_header_value("Authorization");
    if (authorization.rfind(bearer, 0) == 0 && SameSecret(authorization.substr(bearer.size()), token)) return true;
    return SameSecret(CookieValue(request.get_header_value("Cookie"), kTokenCookie), token);
}

void WebServer::Route()
{
    httplib::Server& server = *m_server;
    // Every request passes here first: without the token, 401 and nothing else.
    server.set_pre_routing_handler([this](const httplib::Request& request, httplib::Response& response) {
        // Set before the check, so that the 401 carries these headers too.
        SetSafetyHeaders(response);
        if (Authorized(request)) return httplib::Server::HandlerResponse::Unhandled;
        response.status = 401;
        response.set_content("401 Unauthorized\n", "text/plain");
        return httplib::Server::HandlerResponse::Handled;
    });
    // Makes a handler for one embedded file. The handlers outlive this function, so they capture
    // their values by copy; the content pointers refer to the embedded strings.
    const auto file = [this](const char* content, const char* type, bool page) {
        return [this, content, type, page](const httplib::Request&, httplib::Response& response) {
            // Only the page hands out the cookie. The browser then sends it with the page's
            // requests for the script, the style and the feed, whose addresses need no token.
            if (page && !m_options.token.empty()) {
                response.set_header("Set-Cookie", std::string(kTokenCookie) + "=" + m_options.token +
                                                      "; HttpOnly; SameSite=Strict; Path=/");
            }
            response.set_content(content, type);
        };
    };
    server.Get("/", file(kServeIndexHtml, "text/html; charset=utf-8", true));
    server.Get("/app.js", file(kServeAppJs, "text/javascript; charset=utf-8", false));
    server.Get("/app.css", file(kServeAppCss, "text/css; charset=utf-8", false));
    server.Get("/favicon.ico", [](const httplib::Request&, httplib::Response& response) { response.status = 204; });
    server.Get("/feed", [this](const httplib::Request&, httplib::Response& response) {
        // Each feed has its own subscription, given back by the last callback below when the
        // response is over. No subscription means no free place, hence the 503 with a time to
        // retry.
        std::shared_ptr<FeedClient> client = m_hub.Subscribe();
        if (!client) {
            response.status = 503;
            response.set_header("Retry-After", "10");
            response.set_content("503 Too many clients\n", "text/plain");
            return;
        }
        response.set_chunked_content_provider(
            "text/event-stream",
            [client](size_t, httplib::DataSink& sink) {
                bool open = true;
                // Waits up to kKeepAliveEvery for a message. Returning false, because the hub
                // closed the client or the write failed, ends the response.
                const std::optional<std::string> message = client->Next(kKeepAliveEvery, &open);
                if (!open) return false;
                // A line that begins with a colon is a comment in an event stream: it keeps the
                // connection busy without raising an event in the page.
                const std::string event = message ? "data: " + *message + "\n\n" : std::string(": still here\n\n");
                return sink.write(event.data(), event.size());
            },
            [this, client](bool) { m_hub.Unsubscribe(client); });
    });
}

int WebServer::Start(std::string* error)
{
    m_server = std::make_unique<httplib::Server>();
    // With 16 clients the pool has 20 threads, so four remain for the page and its files when
    // every feed is taken.
    const size_t threads = m_options.clientLimit + 4;  // a feed holds its thread
    m_server->new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
    Route();
    // Both ways end in the port number or -1; with port 0 it is the one the system picked.
    const int port = m_options.port == 0
                         ? m_server->bind_to_any_port(m_options.host)
                         : (m_server->bind_to_port(m_options.host, m_options.port) ? m_options.port : -1);
    if (port < 0) {
        *error = "cannot listen on " + m_options.host + ":" + std::to_string(m_options.port);
        m_server.reset();
        return -1;
    }
    m_thread = std::thread([this] { m_server->listen_after_bind(); });
    return port;
}

void WebServer::Stop()
{
    if (!m_server) return;
    // The order matters: the join waits for the pool's threads, and a feed would hold its thread
    // for as long as its client stayed. A second call finds no server and returns, so the
    // destructor may follow an explicit Stop.
    m_hub.CloseAll();
    m_server->stop();
    if (m_thread.joinable()) m_thread.join();
    m_server.reset();
}

bool ParseServeAddress(const std::string& text, std::string* host, int* port)
{
    if (!text.empty() && text.find_first_not_of("0123456789") == std::string::npos) {
        // The text now has a colon, so this goes one level deep at most.
        return ParseServeAddress("127.0.0.1:" + text, host, port);  // a port alone: this machine only
    }
    // The last colon separates the port, since an IPv6 address has colons of its own: "[::1]:8080"
    // gives "[::1]" and "8080", and the brackets are then removed.
    const size_t colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 == text.size()) return false;
    std::string name = text.substr(0, colon);
    if (name.front() == '[' && name.back() == ']') name = name.substr(1, name.size() - 2);
    const std::string digits = text.substr(colon + 1);
    // Five digits at most keep stoi within range; 99999 still gets through here and is refused by
    // the next check.
    if (digits.find_first_not_of("0123456789") != std::string::npos || digits.size() > 5) return false;
    const int number = std::stoi(digits);
    if (number > 65535) return false;
    in6_addr any{};
    // Numeric addresses only: a host name such as "localhost" is refused. The outputs are written
    // after this last check, so a refusal leaves them as they were.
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
    // Each character is one of 16, so 32 of them carry up to 128 bits; hexadecimal digits need no
    // escaping in an address or a cookie.
    for (int i = 0; i < 32; ++i) token += "0123456789abcdef"[entropy() % 16];
    return token;
}
