/*
 * Turns the serve address and token into a running server and prints where to find it. The address
 * is parsed first, then the token settled, then the server started, since the URLs need the port
 * that Start returns. A failure to parse or start returns null.
 */
#include "cli/serving.h"

#include "cli/console_output.h"
#include "serve/net_socket.h"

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
    // True only when the token came from NewServeToken; one given by the caller, or none on
    // loopback, gets no note.
    const bool tokenMade = token.empty() && !options.token.empty();
    // Passed as a copy, as the host and token are read again below.
    auto serving = std::make_unique<LiveServing>(statistics, units, options);
    const int port = serving->Server().Start(error);
    if (port < 0) return nullptr;
    // Listening on every address, the page is at each of this machine's:
    // a phone wants one of them, not 0.0.0.0.
    const bool everyAddress = options.host == "0.0.0.0" || options.host == "::";
    const std::vector<std::string> hosts =
        everyAddress ? ThisMachinesAddresses(options.host == "::") : std::vector<std::string>{options.host};
    for (size_t i = 0; i < hosts.size(); ++i) {
        const std::string& host = hosts[i];
        // A colon means an IPv6 host, bracketed to keep its colons apart from the port's: ::1
        // becomes [::1].
        std::string url = "http://" + (host.find(':') == std::string::npos ? host : "[" + host + "]") + ":" +
                          std::to_string(port) + "/";
        if (!options.token.empty()) url += "?token=" + options.token;
        console.WriteError("kestrane-log: serving the live page at " + url +
                           (tokenMade && i == 0 ? " (a token made for this run: give --serve-token to choose one)" : ""));
    }
    return serving;
}
