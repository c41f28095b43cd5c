// The live page's server under what a careless or hostile client sends: a
// head past its bounds, one that never ends, more connections than it keeps,
// a Host that is not this machine's, a wrong token; and the history a page
// gets first when it connects.
#include <gtest/gtest.h>

#include <tuple>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "serve/feed_hub.h"
#include "serve/request_head.h"
#include "serve/web_server.h"

namespace {

using namespace std::chrono_literals;

TEST(RequestHead, TakesAHeadWithinItsBoundsAndRefusesPastThem)
{
    struct Case {
        std::string head;
        RequestHead::State state;
        int status = 0;
    };
    const std::string many(64 * 12, 'x');
    std::string manyHeaders = "GET / HTTP/1.1\r\n";
    for (int i = 0; i < 65; ++i) manyHeaders += "X-" + std::to_string(i) + ": 1\r\n";
    std::string bigHead = "GET / HTTP/1.1\r\n";
    for (int i = 0; i < 20; ++i) bigHead += "X-" + std::to_string(i) + ": " + std::string(1000, 'v') + "\r\n";
    for (const Case& c : {
             Case{"GET /feed?token=abc HTTP/1.1\r\nHost: 127.0.0.1:80\r\n\r\n", RequestHead::State::kComplete},
             Case{"GET / HTTP/1.0\n\n", RequestHead::State::kComplete},
             Case{"GET / HTTP/1.1\r\nHost: x\r\n", RequestHead::State::kReading},
             Case{"GET /" + std::string(3000, 'a') + " HTTP/1.1\r\n", RequestHead::State::kRefused, 414},
             Case{"GET / HTTP/1.1\r\nX: " + std::string(3000, 'a') + "\r\n", RequestHead::State::kRefused, 431},
             Case{manyHeaders, RequestHead::State::kRefused, 431},
             Case{bigHead, RequestHead::State::kRefused, 431},
             Case{"GET /\r\n", RequestHead::State::kRefused, 400},
             Case{"GET example.com HTTP/1.1\r\n", RequestHead::State::kRefused, 400},
             Case{"GET / HTTP/1.1\r\n no colon\r\n", RequestHead::State::kRefused, 400},
             Case{"GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nhost: attacker.example\r\n", RequestHead::State::kRefused, 400},
             Case{"GET http:///feed HTTP/1.1\r\n", RequestHead::State::kRefused, 400},
         }) {
        RequestHead head;
        head.Take(c.head.data(), c.head.size());
        EXPECT_EQ(head.Progress(), c.state) << c.head.substr(0, 60);
        EXPECT_EQ(head.RefusalStatus(), c.status) << c.head.substr(0, 60);
    }
    RequestHead head;
    const std::string text = "GET /feed?a=1&token=abc HTTP/1.1\r\nhOsT: 127.0.0.1:80\r\n\r\nbody";
    EXPECT_EQ(head.Take(text.data(), text.size()), text.size() - 4);  // the body is not taken
    EXPECT_EQ(head.Path(), "/feed");
    EXPECT_EQ(head.Query("token"), "abc");
    EXPECT_EQ(head.Header("Host"), "127.0.0.1:80");
    EXPECT_EQ(head.Host(), "127.0.0.1:80");
    // The absolute form: its authority is the host, its path and query as ever.
    for (const auto& [line, path, host] :
         {std::tuple{"GET HTTP://127.0.0.1:8080/feed?token=abc HTTP/1.1", "/feed", "127.0.0.1:8080"},
          std::tuple{"GET http://localhost HTTP/1.1", "/", "localhost"},
          std::tuple{"GET http://localhost?token=abc HTTP/1.1", "/", "localhost"}}) {
        RequestHead absolute;
        const std::string text = std::string(line) + "\r\nHost: attacker.example\r\n\r\n";
        absolute.Take(text.data(), text.size());
        ASSERT_EQ(absolute.Progress(), RequestHead::State::kComplete) << line;
        EXPECT_EQ(absolute.Path(), path) << line;
        EXPECT_EQ(absolute.Host(), host) << line;
    }
}

class WebServerTest : public ::testing::Test {
protected:
    void Start(ServeOptions options)
    {
        // Port 0 lets the system pick a free one, so tests do not collide with each other or with
        // a running program. Start returns the port actually in use.
        options.port = 0;
        server.emplace(hub, std::move(options));
        std::string error;
        port = server->Start(&error);
        // A fatal assertion leaves only this helper; the calling test goes on.
        ASSERT_GT(port, 0) << error;
    }

    int Connect() const
    {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a
        // value. The descriptor passes to the caller, and Answer closes it.
        EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        return fd;
    }

    // The server may already have closed the connection, as it does during the header flood.
    // MSG_NOSIGNAL turns that into a failed send, which is ignored, instead of a SIGPIPE that
    // would end the test program.
    static void Send(int fd, const std::string& text) { ::send(fd, text.data(), text.size(), MSG_NOSIGNAL); }

    // What the server sends until it closes, or sends `until`, or until the wait ends.
    static std::string Answer(int fd, std::chrono::milliseconds wait = 3000ms, const std::string& until = {})
    {
        std::string answer;
        const auto end = std::chrono::steady_clock::now() + wait;
        for (;;) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            pollfd ready{fd, POLLIN, 0};
            if (left.count() <= 0 || ::poll(&ready, 1, static_cast<int>(left.count())) <= 0) break;
            char bytes[4096];
            const ssize_t n = ::recv(fd, bytes, sizeof bytes, 0);
            if (n <= 0) break;
            answer.append(bytes, static_cast<size_t>(n));
            if (!until.empty() && answer.find(until) != std::string::npos) break;
        }
        ::close(fd);
        return answer;
    }

    std::string Get(const std::string& target, const std::string& host = "127.0.0.1")
    {
        const int fd = Connect();
        Send(fd, "GET " + target + " HTTP/1.1\r\nHost: " + host + "\r\n\r\n");
        return Answer(fd);
    }

    // An answer with no line end comes back whole, so a connection closed in silence gives an
    // empty status.
    static std::string Status(const std::string& answer) { return answer.substr(0, answer.find("\r\n")); }

    FeedHub hub{4};
    std::optional<WebServer> server;
    int port = 0;
};

TEST_F(WebServerTest, AFloodOfHeadersIsRefusedWithoutBeingKept)
{
    Start({});
    const int fd = Connect();
    Send(fd, "GET / HTTP/1.1\r\n");
    // The refusal falls somewhere inside this loop and the remaining sends go nowhere. The plain
    // request afterwards shows that the server still serves others.
    for (int i = 0; i < 2000; ++i) Send(fd, "X-Flood-" + std::to_string(i) + ": 1\r\n");
    EXPECT_EQ(Status(Answer(fd)), "HTTP/1.1 431 Request Header Fields Too Large");
    EXPECT_EQ(Status(Get("/")), "HTTP/1.1 200 OK");
}

TEST_F(WebServerTest, SlowClientsNeitherHoldTheirPlaceNorKeepOthersOut)
{
    ServeOptions options;
    options.connectionLimit = 6;
    options.headDeadline = 400ms;
    Start(options);
    std::vector<int> slow;
    // Ten connections against a limit of six, each with an unfinished request line, so places must
    // be freed before the request below can be served.
    for (int i = 0; i < 10; ++i) {
        slow.push_back(Connect());
        Send(slow.back(), "G");  // and no more
    }
    EXPECT_EQ(Status(Get("/app.js")), "HTTP/1.1 200 OK");  // the oldest slow ones made way
    // Waiting 2000 ms against a 400 ms deadline leaves ample time for the 408 to arrive.
    const std::string last = Answer(slow.back(), 2000ms);  // the newest is still there until its deadline
    EXPECT_EQ(Status(last), "HTTP/1.1 408 Request Timeout");
    // Stops before the last descriptor, which Answer has already closed; closing it again could
    // hit a reused number.
    for (size_t i = 0; i + 1 < slow.size(); ++i) Answer(slow[i], 100ms);
}

TEST_F(WebServerTest, WithoutATokenOnlyThisMachineIsServed)
{
    Start({});
    EXPECT_EQ(Status(Get("/", "127.0.0.1:8080")), "HTTP/1.1 200 OK");
    EXPECT_EQ(Status(Get("/", "localhost:8080")), "HTTP/1.1 200 OK");
    EXPECT_EQ(Status(Get("/", "[::1]:8080")), "HTTP/1.1 200 OK");
    EXPECT_EQ(Status(Get("/", "attacker.example:8080")), "HTTP/1.1 421 Misdirected Request");
    EXPECT_EQ(Status(Get("/feed", "127.0.0.1.attacker.example")), "HTTP/1.1 421 Misdirected Request");
    EXPECT_EQ(Status(Get("/nothing-here")), "HTTP/1.1 404 Not Found");
    // An absolute-form request line names the host, checked as the Host line is.
    EXPECT_EQ(Status(Get("http://attacker.example/", "127.0.0.1")), "HTTP/1.1 421 Misdirected Request");
    EXPECT_EQ(Status(Get("http://127.0.0.1:8080/app.js", "attacker.example")), "HTTP/1.1 200 OK");
    const int twice = Connect();
    Send(twice, "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nHost: attacker.example\r\n\r\n");
    EXPECT_EQ(Status(Answer(twice)), "HTTP/1.1 400 Bad Request");
}

// HEAD is a GET's head without its body, the feed's without a stream; other methods are told which are allowed.
TEST_F(WebServerTest, HeadAnswersAsGetWithoutTheBody)
{
    Start({});
    // A feed's GET never ends: its head is enough.
    const auto ask = [this](const std::string& method, const std::string& target) {
        const int fd = Connect();
        Send(fd, method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
        return Answer(fd, 3000ms, method == "GET" && std::string(target) == "/feed" ? "\r\n\r\n" : "");
    };
    for (const char* target : {"/", "/app.js", "/feed"}) {
        const std::string got = ask("GET", target), head = ask("HEAD", target);
        const size_t end = head.find("\r\n\r\n");
        ASSERT_NE(end, std::string::npos) << target;
        EXPECT_EQ(end + 4, head.size()) << target << ": a body after the head";
        EXPECT_EQ(head, got.substr(0, end + 4)) << target;
    }
    EXPECT_EQ(Status(ask("HEAD", "/nothing-here")), "HTTP/1.1 404 Not Found");
    const std::string post = ask("POST", "/");
    EXPECT_EQ(Status(post), "HTTP/1.1 405 Method Not Allowed");
    EXPECT_NE(post.find("\r\nAllow: GET, HEAD\r\n"), std::string::npos) << post;
}

TEST_F(WebServerTest, AWrongTokenIsRefusedOnItsRequestLine)
{
    ServeOptions options;
    options.token = "0123456789abcdef";
    Start(options);
    const int fd = Connect();
    Send(fd, "GET /?token=guess HTTP/1.1\r\n");  // no headers yet
    EXPECT_EQ(Status(Answer(fd)), "HTTP/1.1 401 Unauthorized");
    // With the right token any Host is accepted; without one, even /feed is refused.
    EXPECT_EQ(Status(Get("/?token=0123456789abcdef", "anything")), "HTTP/1.1 200 OK");
    EXPECT_EQ(Status(Get("/feed", "anything")), "HTTP/1.1 401 Unauthorized");
}

TEST_F(WebServerTest, AFeedOpensWithTheHistoryThenTheLatest)
{
    Start({});
    hub.SetHistoryHeader("[\"Engine speed\"]");
    // Both messages are published before anyone connects. The first then survives only as its
    // history point [1,700], while the second is also sent in full as the latest.
    hub.Publish("{\"t\":1}", "[1,700]");
    hub.Publish("{\"t\":2}", "[2,710]");
    const int fd = Connect();
    Send(fd, "GET /feed HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    // A feed stays open, so this reads for the full 500 ms rather than until a close.
    const std::string answer = Answer(fd, 500ms);
    EXPECT_NE(answer.find("\r\n\r\ndata: {\"history\":{\"header\":[\"Engine speed\"],\"points\":[[1,700],[2,710]]}}\n\n"
                          "data: {\"t\":2}\n\n"),
              std::string::npos)
        << answer;
}

// Readers that stop reading give up their feed slots once their sockets
// have taken nothing for a while: a reload then gets a feed within seconds,
// not when the stalled ones have been sent a megabyte each.
TEST_F(WebServerTest, FeedsWhoseReadersStoppedGiveUpTheirSlots)
{
    ServeOptions options;
    options.feedStalledAfter = 300ms;
    Start(options);
    std::vector<int> stalled;  // as many as the hub feeds
    for (int i = 0; i < 4; ++i) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // Set before connecting so that little fits on the reader's side and the server's sends
        // soon stall.
        const int small = 4096;
        ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        Send(fd, "GET /feed HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
        stalled.push_back(fd);
    }
    // Well short of the megabyte left unread that drops a reader anyway.
    const std::string message(8000, 'x');
    std::string status;
    const auto giveUpAt = std::chrono::steady_clock::now() + 10s;
    for (int i = 0; status != "HTTP/1.1 200 OK" && std::chrono::steady_clock::now() < giveUpAt; ++i) {
        // At most 60 messages of 8002 bytes, about 480 KB per reader, so a freed slot must come
        // from the 300 ms stall rule. Later rounds only retry, until a feed opens or ten seconds
        // pass.
        if (i < 60) hub.Publish("\"" + message + "\"", "[0]");
        const int fd = Connect();
        Send(fd, "GET /feed HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
        status = Status(Answer(fd, 100ms));
    }
    EXPECT_EQ(status, "HTTP/1.1 200 OK");
    // Kept open until now, since closing them earlier would free the slots by itself and prove
    // nothing.
    for (const int fd : stalled) ::close(fd);
}

}  // namespace
