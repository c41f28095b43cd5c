// What kestrane-log puts on a terminal: bytes from the bus never reach it raw.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <chrono>
#include <csignal>
#include <string>
#include <thread>

#include "cli/console_output.h"

namespace {

TEST(EscapeForTerminal, OnlyPrintableAsciiPassesAsItIs)
{
    const struct {
        std::string text, shown;
    } cases[] = {
        {"VIN: 1G1KS2E56RK100042;", "VIN: 1G1KS2E56RK100042;"},
        {"\x1b]0;owned\x07", "\\x1B]0;owned\\x07"},  // a window title
        {"\x1b[2J", "\\x1B[2J"},                      // clear the screen
        {std::string("a\0b", 3), "a\\x00b"},
        {"\r\n\t\x7f", "\\x0D\\x0A\\x09\\x7F"},
        {"\xc3\xa9\xff", "\\xC3\\xA9\\xFF"},
    };
    for (const auto& c : cases) EXPECT_EQ(EscapeForTerminal(c.text), c.shown);
}

// Pipes that stall are made with POSIX calls.
#ifndef _WIN32
// Standard output piped into a reader that stopped must not silence
// standard error: the summary and the error lines still come out.
TEST(ConsoleOutput, AStalledStandardOutputLeavesStandardErrorFlowing)
{
    std::signal(SIGPIPE, SIG_IGN);  // as kestrane-log runs
    int out[2], error[2];
    ASSERT_EQ(::pipe2(out, O_CLOEXEC), 0);
    ASSERT_EQ(::pipe2(error, O_CLOEXEC | O_NONBLOCK), 0);
    ::fcntl(out[1], F_SETPIPE_SZ, 4096);
    {
        ConsoleOutput console(ConsoleOutput::Pace::kLive, out[1], error[1]);
        for (int i = 0; i < 200; ++i) console.WriteLine(std::string(100, 'x'));  // far more than the pipe holds
        console.WriteError("kestrane-log: link: the summary");
        pollfd ready{error[0], POLLIN, 0};
        ASSERT_EQ(::poll(&ready, 1, 2000), 1);
        char text[128] = {};
        ASSERT_GT(::read(error[0], text, sizeof text - 1), 0);
        EXPECT_EQ(std::string(text), "kestrane-log: link: the summary\n");
        ::close(out[0]);  // lets the stuck writer end
    }
    for (const int fd : {out[1], error[0], error[1]}) ::close(fd);
}

// Where nothing is live, a reader slower than the writer holds the writer
// back: every line comes out, in order, and none is counted as not shown.
TEST(ConsoleOutput, HeldBackEveryLineReachesASlowReader)
{
    int out[2];
    ASSERT_EQ(::pipe2(out, O_CLOEXEC), 0);
    ::fcntl(out[1], F_SETPIPE_SZ, 4096);
    std::string read;
    std::thread reader([&] {
        char chunk[512];
        for (ssize_t n; (n = ::read(out[0], chunk, sizeof chunk)) > 0;) {
            read.append(chunk, static_cast<size_t>(n));
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    const size_t lines = 3 * ConsoleOutput::kQueueLimit;
    {
        ConsoleOutput console(ConsoleOutput::Pace::kHoldBack, out[1], STDERR_FILENO);
        for (size_t i = 0; i < lines; ++i) console.WriteLine("line " + std::to_string(i));
        EXPECT_EQ(console.Dropped(), 0u);
    }
    ::close(out[1]);
    reader.join();
    ::close(out[0]);
    EXPECT_EQ(read.find("not shown"), std::string::npos);
    EXPECT_EQ(static_cast<size_t>(std::count(read.begin(), read.end(), '\n')), lines);
    EXPECT_EQ(read.substr(read.size() - 10), "line " + std::to_string(lines - 1) + "\n");
}

#endif

}  // namespace
