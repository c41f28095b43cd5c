#include "serve/web_server.h"

#include <algorithm>
#include <random>
#include <vector>

#include "serve/net_socket.h"

namespace {

using Steady = std::chrono::steady_clock;

constexpr auto kKeepAliveEvery = std::chrono::seconds(2);
// Deadlines and keep-alives are checked after each wait, so on a quiet server they can run about
// this much late.
constexpr auto kLongestPoll = std::chrono::milliseconds(250);
constexpr const char* kTokenCookie = "kestrane_token";
// A client that leaves this much unread is not reading: it is dropped.
constexpr size_t kUnreadLimit = 1 << 20;
// What the system holds for a feed, minutes of messages for a phone: beyond
// it, a reader that stopped shows as a socket that takes nothing.
constexpr int kFeedSendBuffer = 64 << 10;

// The page's own files only; scripts and styles from this server, no inline code.
constexpr const char* kSafetyHeaders =
    "Content-Security-Policy: default-src 'none'; script-src 'self'; style-src 'self'; connect-src 'self'; "
    "img-src 'self'; base-uri 'none'; form-action 'none'; frame-ancestors 'none'\r\n"
    "X-Content-Type-Options: nosniff\r\n"
    "Referrer-Policy: no-referrer\r\n"
    "Cache-Control: no-store\r\n";

// A status missing here goes out as "Error", so a newly used one needs its own case.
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

// extra must consist of whole header lines, each ending in "\r\n", as it is pasted between the
// others. An empty type leaves out Content-Type, as for the 204.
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
    // A wrong length already decides the result, but the loop still runs over all of given. The
    // secret must not be empty, because its size is the divisor below; callers test for an empty
    // token first.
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
        // Matching only at the start of a pair keeps a longer name with the same ending from
        // passing. With name "t", "a=1; t=9" fails at 0, skips the space to 5 and returns "9".
        if (cookies.compare(start, key.size(), key) == 0)
            return cookies.substr(start + key.size(), end - start - key.size());
        start = end + 1;
    }
    return {};
}

// "127.0.0.1:8080", "localhost", "[::1]:8080": its name without the port.
std::string HostName(const std::string& host)
{
    // In "[::1]:8080" the ']' is at 4, so 3 characters from 1 give "::1". The colons inside the
    // brackets are why this form is handled first.
    if (!host.empty() && host.front() == '[') return host.substr(1, host.find(']') - 1);
    return host.substr(0, host.rfind(':') == std::string::npos ? host.size() : host.rfind(':'));
}

}  // namespace

// One client, from accept to close. A step that ends it closes the socket and sets it to
// kNoSocket; Serve then sees that and erases the entry, so no socket is closed twice.
struct WebServer::Connection {
    SocketHandle socket = kNoSocket;
    Steady::time_point acceptedAt;
    RequestHead head;
    std::string out;  // not yet sent
    // Stays false for a feed, whose out is often empty without the connection being finished.
    bool closeWhenSent = false;
    // Set only by a successful /feed request; it has to be unsubscribed from the hub before the
    // connection goes.
    std::shared_ptr<FeedClient> feed;
    Steady::time_point lastSent;
    Steady::time_point lastTaken;  // the socket took bytes, or had none to take
};

WebServer::WebServer(FeedHub& hub, ServeOptions options) : m_hub(hub), m_options(std::move(options)) {}

// Destroying a std::thread that is still joinable ends the program, so the thread is joined here
// if nobody called Stop.
WebServer::~WebServer() { Stop(); }

int WebServer::Start(std::string* error)
{
    m_listen = ListenOn(m_options.host, m_options.port, &m_port, error);
    if (m_listen == kNoSocket) {
        m_port = -1;
        return -1;
    }
    // The configured limit counts only as far as the process has descriptors for it.
    m_connectionLimit = std::min(m_options.connectionLimit, ConnectionsToSpare());
    m_wake = std::make_unique<SocketWake>();
    // The hub gets a raw pointer to the wake, so the wake must exist before this and outlive the
    // callback; Stop clears the callback first, then the wake.
    m_hub.OnPublish([wake = m_wake.get()] { wake->Signal(); });
    m_thread = std::thread([this] { Serve(); });
    return m_port;
}

void WebServer::Stop()
{
    // Makes a second call, or one after a failed Start, do nothing.
    if (!m_thread.joinable()) return;
    m_hub.CloseAll();
    // Set before the signal, so that the thread finds it true when it wakes.
    m_stopping = true;
    m_wake->Signal();
    m_thread.join();
    for (Connection& connection : m_connections) {
        if (connection.feed) m_hub.Unsubscribe(connection.feed);
        CloseSocket(connection.socket);
    }
    m_connections.clear();
    CloseSocket(m_listen);
    m_listen = kNoSocket;
    m_hub.OnPublish({});  // no publish reaches the wake after this
    m_wake.reset();
}

// Everything on this one thread: accept, read heads, answer, feed, write.
void WebServer::Serve()
{
    while (!m_stopping) {
        // Slot 0 is the wake and slot 1 the listener; connections follow from slot 2 in their own
        // order.
        std::vector<SocketWatch> watches = {{m_wake->Handle(), true}, {m_listen, true}};
        for (const Connection& connection : m_connections) {
            SocketWatch watch{connection.socket};
            // Reading stops once an answer or feed is under way. Writing is watched only with
            // bytes queued, since an idle socket is nearly always writable and would end each wait
            // at once.
            watch.wantRead = connection.out.empty() && !connection.feed;
            watch.wantWrite = !connection.out.empty();
            watches.push_back(watch);
        }
        WaitOnSockets(watches, kLongestPoll);
        if (m_stopping) break;
        // Drained before the feeds are read: a publish that comes later signals again and ends the
        // next wait, so its message is not left lying.
        m_wake->Drain();
        const Steady::time_point now = Steady::now();
        size_t index = 2;
        // index advances for erased connections too, because watches still has a slot for each one
        // that was there before the wait.
        for (auto it = m_connections.begin(); it != m_connections.end(); ++index) {
            Connection& connection = *it;
            const SocketWatch found = index < watches.size() ? watches[index] : SocketWatch{};
            // A client that sent its request and closed its side is still
            // answered; a feed whose reader left is over.
            bool gone = found.failed || (connection.feed && found.peerClosed);
            if (!gone && found.readable && !connection.feed) Read(connection);
            // Counted from the accept, not from the last byte, so a client sending one byte at a
            // time gains no extra time.
            if (!gone && connection.head.Progress() == RequestHead::State::kReading &&
                now - connection.acceptedAt > m_options.headDeadline) {
                Refuse(connection, 408);
            }
            // Feed comes before Write so that a new message goes out in the same round.
            if (!gone && connection.feed) Feed(connection, now);
            if (!gone && !connection.out.empty()) Write(connection, now);
            gone = gone || connection.socket == kNoSocket || (connection.closeWhenSent && connection.out.empty());
            if (!gone) {
                ++it;
                continue;
            }
            if (connection.feed) m_hub.Unsubscribe(connection.feed);
            if (connection.socket != kNoSocket) CloseSocket(connection.socket);
            it = m_connections.erase(it);
        }
        // Accepting comes last, because connections added earlier would have no slot in this
        // round's watches.
        if (watches[1].readable) Accept();
    }
}

void WebServer::Accept()
{
    for (;;) {
        const SocketHandle socket = AcceptWaiting(m_listen);
        if (socket == kNoSocket) return;  // none waiting, or no descriptor to be had: the next wait tries again
        // Closing one client that is still asking may make room; if all are feeds or answers, the
        // newcomer gets a 503.
        if (m_connections.size() >= m_connectionLimit) CloseOldestStillAsking();
        if (m_connections.size() >= m_connectionLimit) {
            const std::string busy = StatusResponse(503, "Retry-After: 10\r\n");
            // One attempt without waiting, its result ignored: this socket does not join the
            // connections, so nothing would send a remainder.
            SendSome(socket, busy.data(), busy.size());
            CloseSocket(socket);
            continue;
        }
        Connection connection;
        connection.socket = socket;
        connection.acceptedAt = Steady::now();
        connection.head = RequestHead(m_options.limits);
        m_connections.push_back(std::move(connection));
    }
}

// Slow or idle clients make way for a new one; feeds and answers under way stay.
void WebServer::CloseOldestStillAsking()
{
    // New connections are added at the end, so the first one still reading is the oldest. It has
    // no feed yet, so there is nothing to unsubscribe.
    const auto oldest = std::find_if(m_connections.begin(), m_connections.end(), [](const Connection& connection) {
        return connection.head.Progress() == RequestHead::State::kReading;
    });
    if (oldest == m_connections.end()) return;
    CloseSocket(oldest->socket);
    m_connections.erase(oldest);
}

void WebServer::Read(Connection& connection)
{
    char bytes[4096];
    const Transfer received = ReceiveSome(connection.socket, bytes, sizeof bytes);
    if (received.over) {
        CloseSocket(connection.socket);
        connection.socket = kNoSocket;
        return;
    }
    if (received.bytes == 0 || connection.head.Progress() != RequestHead::State::kReading) return;  // a body: not read
    connection.head.Take(bytes, received.bytes);
    if (TokenRefusedEarly(connection.head)) return Refuse(connection, 401);
    if (connection.head.Progress() == RequestHead::State::kRefused)
        return Refuse(connection, connection.head.RefusalStatus());
    if (connection.head.Progress() == RequestHead::State::kComplete) Answer(connection);
}

void WebServer::Refuse(Connection& connection, int status)
{
    // Replaces whatever was queued; the bytes leave with a later Write, and the connection closes
    // once they are out.
    connection.out = StatusResponse(status);
    connection.closeWhenSent = true;
    StopReading(connection.socket);
}

void WebServer::Answer(Connection& connection)
{
    const RequestHead& head = connection.head;
    if (!HostAllowed(head)) return Refuse(connection, 421);
    if (!Authorized(head)) return Refuse(connection, 401);
    const bool headOnly = head.Method() == "HEAD";
    if (head.Method() != "GET" && !headOnly) {
        connection.out = StatusResponse(405, "Allow: GET, HEAD\r\n");
        connection.closeWhenSent = true;
        StopReading(connection.socket);
        return;
    }
    connection.closeWhenSent = true;
    const std::string& path = head.Path();
    if (headOnly) {
        // The same head as a GET's, without its body; the feed's without a stream.
        AnswerGet(connection, path, false);
        connection.out.erase(connection.out.find("\r\n\r\n") + 4);
        return;
    }
    AnswerGet(connection, path, true);
}

void WebServer::AnswerGet(Connection& connection, const std::string& path, bool stream)
{
    if (path == "/") {
        connection.out = FileResponse(kServeIndexHtml, "text/html; charset=utf-8", true);
    } else if (path == "/app.js") {
        connection.out = FileResponse(kServeAppJs, "text/javascript; charset=utf-8", false);
    } else if (path == "/app.css") {
        connection.out = FileResponse(kServeAppCss, "text/css; charset=utf-8", false);
    } else if (path == "/favicon.ico") {
        connection.out = Response(204, "", "");
    } else if (path == "/feed" && !stream) {
        connection.out = FeedHead();
    } else if (path == "/feed") {
        connection.feed = m_hub.Subscribe();
        if (!connection.feed) {
            connection.out = StatusResponse(503, "Retry-After: 10\r\n");
            return;
        }
        connection.closeWhenSent = false;
        LimitSendBuffer(connection.socket, kFeedSendBuffer);
        connection.out = FeedHead();
        connection.lastSent = connection.lastTaken = Steady::now();
    } else {
        Refuse(connection, 404);
    }
}

std::string WebServer::FeedHead()
{
    return std::string("HTTP/1.1 200 OK\r\n") + kSafetyHeaders +
           "Content-Type: text/event-stream\r\nConnection: close\r\n\r\n";
}

std::string WebServer::FileResponse(const char* content, const char* type, bool page) const
{
    std::string cookie;
    // Only the page sets the cookie. The browser then sends it with the requests for script, style
    // and feed, so their addresses need no token.
    if (page && !m_options.token.empty()) {
        cookie = std::string("Set-Cookie: ") + kTokenCookie + "=" + m_options.token +
                 "; HttpOnly; SameSite=Strict; Path=/\r\n";
    }
    return Response(200, type, content, cookie);
}

// What the hub has for this client, or a keep-alive; a client that fell
// behind there, or here, or whose socket stopped taking, is dropped.
void WebServer::Feed(Connection& connection, Steady::time_point now)
{
    // With nothing left to send the socket cannot be behind, so the stall time starts anew;
    // otherwise a quiet feed would look stuck.
    if (connection.out.empty()) connection.lastTaken = now;
    bool open = true;
    // A wait of 0 takes what is queued without holding up the other connections on this thread.
    while (std::optional<std::string> message = connection.feed->Next(std::chrono::milliseconds(0), &open)) {
        // An event ends at the blank line, so a message must not contain line breaks itself.
        connection.out += "data: " + *message + "\n\n";
        connection.lastSent = now;
    }
    // A line starting with ':' is a comment in an event stream, which the browser ignores. It is
    // sent only after 2 seconds without a message and with nothing queued.
    if (open && connection.out.empty() && now - connection.lastSent >= kKeepAliveEvery) {
        connection.out = ": still here\n\n";
        connection.lastSent = now;
    }
    // Unsent bytes are discarded here. Serve unsubscribes the client in the same round, once it
    // sees kNoSocket.
    if (!open || connection.out.size() > kUnreadLimit || now - connection.lastTaken > m_options.feedStalledAfter) {
        CloseSocket(connection.socket);
        connection.socket = kNoSocket;
    }
}

void WebServer::Write(Connection& connection, Steady::time_point now)
{
    // Feed may have closed the socket earlier in the same round.
    if (connection.socket == kNoSocket) return;
    const Transfer sent = SendSome(connection.socket, connection.out.data(), connection.out.size());
    // Of 10000 queued bytes with 4000 taken, the last 6000 stay for when the socket is writable
    // again.
    connection.out.erase(0, sent.bytes);
    if (sent.bytes > 0) connection.lastTaken = now;
    if (sent.over) {
        CloseSocket(connection.socket);
        connection.socket = kNoSocket;
    }
}

bool WebServer::Authorized(const RequestHead& head) const
{
    const std::string& token = m_options.token;
    // With no token set everyone passes here, and HostAllowed is the check that limits access.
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
    // A token missing from the address is no refusal yet: it may still come in the Authorization
    // header or the cookie.
    if (m_options.token.empty() || !head.HasRequestLine()) return false;
    const std::string given = head.Query("token");
    return !given.empty() && !SameSecret(given, m_options.token);
}

// Without a token the page is this machine's alone: a page of another site
// whose name was made to point here still names that site in Host.
bool WebServer::HostAllowed(const RequestHead& head) const
{
    if (!m_options.token.empty()) return true;
    const std::string name = HostName(head.Host());
    return name == "localhost" || IsLoopback(name);
}

bool ParseServeAddress(const std::string& text, std::string* host, int* port)
{
    if (!text.empty() && text.find_first_not_of("0123456789") == std::string::npos) {
        return ParseServeAddress("127.0.0.1:" + text, host, port);  // a port alone: this machine only
    }
    // The last colon, since an IPv6 address has colons of its own. A bare "::1" splits into ":"
    // and "1" and fails the address test.
    const size_t colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 == text.size()) return false;
    std::string name = text.substr(0, colon);
    if (name.front() == '[' && name.back() == ']') name = name.substr(1, name.size() - 2);
    const std::string digits = text.substr(colon + 1);
    // At most five digits keep stoi within int: 99999 still converts and is then rejected as above
    // 65535. Port 0 passes, and ListenOn takes any free port for it.
    if (digits.find_first_not_of("0123456789") != std::string::npos || digits.size() > 5) return false;
    const int number = std::stoi(digits);
    if (number > 65535) return false;
    // Names such as "localhost" are rejected here, as ListenOn takes only numeric addresses.
    if (!Ipv4Address(name) && !IsIpv6Address(name)) return false;
    *host = name;
    *port = number;
    return true;
}

bool IsLoopback(const std::string& host)
{
    if (const std::optional<uint32_t> v4 = Ipv4Address(host)) return (*v4 >> 24) == 127;
    return host == "::1";
}

std::string NewServeToken()
{
    std::random_device entropy;
    std::string token;
    // Each digit carries 4 bits, 128 in all. 16 divides the generator's power-of-two range evenly,
    // so the remainder favours no digit.
    for (int i = 0; i < 32; ++i) token += "0123456789abcdef"[entropy() % 16];
    return token;
}
