#include "cli/serving.h"

#include "cli/console_output.h"

std::unique_ptr<LiveServing> StartServing(const std::string& address, const std::string& token,
                                          const LinkStatistics& statistics, UnitSystem units, ConsoleOutput& console,
                                          std::string* error)
{
    ServeOptions options;
    if (!ParseServeAddress(address, &options.host, &options.port)) {
        *error = "--serve wants [ADDR:]PORT: " + address;
        return nullptr;
    }
    // Beyond this machine, nobody without the token sees the page.
    options.token = token.empty() && !IsLoopback(options.host) ? NewServeToken() : token;
    const bool tokenMade = token.empty() && !options.token.empty();
    const std::string host = options.host.find(':') == std::string::npos ? options.host : "[" + options.host + "]";
    auto serving = std::make_unique<LiveServing>(statistics, units, options);
    const int port = serving->Server().Start(error);
    if (port < 0) return nullptr;
    std::string url = "http://" + host + ":" + std::to_string(port) + "/";
    if (!options.token.empty()) url += "?token=" + options.token;
    console.WriteError("kestrane-log: serving the live page at " + url +
                       (tokenMade ? " (a token made for this run: give --serve-token to choose one)" : ""));
    return serving;
}
