// What kestrane-log puts on a terminal: bytes from the bus never reach it raw.
#include <gtest/gtest.h>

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

}  // namespace
