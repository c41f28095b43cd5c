/*
 * Makes the socket calls with Linux system calls, holding no state beyond the eventfd in
 * SocketWake. Listener, accepted sockets and eventfd are created non-blocking, so the poll in
 * WaitOnSockets is where a thread sleeps. A failed accept, receive or send comes back as kNoSocket
 * or a Transfer, so callers need not read errno. A wake runs from Signal through the eventfd to
 * the poll, and Drain must then empty it, or the next wait returns at once.
 */
#include "serve/net_socket.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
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

namespace {
// Descriptors left to the rest of the program (the port, the archive, logs).
constexpr rlim_t kDescriptorsKept = 64;
}  // namespace

SocketHandle ListenOn(const std::string& host, int port, int* boundPort, std::string* error)
{
    addrinfo hints{};
    // AI_NUMERICHOST keeps getaddrinfo from resolving names, so "localhost" fails here as not an
    // address.
    hints.ai_flags = AI_NUMERICHOST | AI_PASSIVE;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0) {
        *error = "cannot listen on " + host + ": not an address";
        return kNoSocket;
    }
    const int listener = ::socket(found->ai_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    const int yes = 1;
    // Without this, bind can fail after a restart while old connections on the port are still in
    // TIME_WAIT.
    if (listener >= 0) ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    const bool listening =
        listener >= 0 && ::bind(listener, found->ai_addr, found->ai_addrlen) == 0 && ::listen(listener, 64) == 0;
    ::freeaddrinfo(found);
    if (!listening) {
        *error = "cannot listen on " + host + ":" + std::to_string(port) + ": " + std::strerror(errno);
        // Closed only after the message is built, since close can change errno.
        if (listener >= 0) ::close(listener);
        return kNoSocket;
    }
    // Room for either family. The port is read back because port 0 lets the system choose one.
    sockaddr_storage bound{};
    socklen_t length = sizeof bound;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&bound), &length);
    *boundPort = ntohs(bound.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port
                                                   : reinterpret_cast<sockaddr_in*>(&bound)->sin_port);
    return listener;
}

SocketHandle AcceptWaiting(SocketHandle listener)
{
    // Linux does not pass on the listener's non-blocking mode, so accept4 sets it anew.
    const int fd = ::accept4(static_cast<int>(listener), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    return fd < 0 ? kNoSocket : fd;
}

void CloseSocket(SocketHandle socket) { ::close(static_cast<int>(socket)); }

void StopReading(SocketHandle socket) { ::shutdown(static_cast<int>(socket), SHUT_RD); }

void LimitSendBuffer(SocketHandle socket, int bytes)
{
    ::setsockopt(static_cast<int>(socket), SOL_SOCKET, SO_SNDBUF, &bytes, sizeof bytes);
}

Transfer ReceiveSome(SocketHandle socket, char* buffer, size_t size)
{
    const ssize_t n = ::recv(static_cast<int>(socket), buffer, size, 0);
    if (n > 0) return {static_cast<size_t>(n), false};
    // Zero bytes is the peer's orderly end, so size must not be 0. EAGAIN and EINTR only mean
    // nothing came this time.
    return {0, n == 0 || (errno != EAGAIN && errno != EINTR)};
}

Transfer SendSome(SocketHandle socket, const char* bytes, size_t size)
{
    // Without MSG_NOSIGNAL, writing to a connection the peer has closed would raise SIGPIPE, which
    // by default ends the process.
    const ssize_t n = ::send(static_cast<int>(socket), bytes, size, MSG_NOSIGNAL);
    if (n >= 0) return {static_cast<size_t>(n), false};
    return {0, errno != EAGAIN && errno != EINTR};
}

void WaitOnSockets(std::vector<SocketWatch>& watches, std::chrono::milliseconds limit)
{
    std::vector<pollfd> fds;
    fds.reserve(watches.size());
    for (const SocketWatch& watch : watches) {
        const short wanted = (watch.wantRead ? POLLIN : 0) | (watch.wantWrite ? POLLOUT : 0);
        // poll reports errors and hang-ups unasked, but POLLRDHUP must be requested. fds keeps the
        // order of watches, so index i means the same socket in both.
        fds.push_back({static_cast<int>(watch.socket), static_cast<short>(wanted | POLLRDHUP), 0});
    }
    ::poll(fds.data(), fds.size(), static_cast<int>(limit.count()));
    for (size_t i = 0; i < watches.size(); ++i) {
        const short events = fds[i].revents;
        watches[i].readable = (events & POLLIN) != 0;
        watches[i].writable = (events & POLLOUT) != 0;
        watches[i].failed = (events & (POLLERR | POLLHUP | POLLNVAL)) != 0;
        watches[i].peerClosed = (events & POLLRDHUP) != 0;
    }
}

SocketWake::SocketWake()
{
    m_read = m_write = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
}

SocketWake::~SocketWake() { ::close(static_cast<int>(m_read)); }

void SocketWake::Signal()
{
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t ignored = ::write(static_cast<int>(m_write), &one, sizeof one);
}

void SocketWake::Drain()
{
    uint64_t count = 0;
    // A read takes the whole count and resets it to 0, so several signals need one read; the next
    // fails with EAGAIN and ends the loop.
    while (::read(static_cast<int>(m_read), &count, sizeof count) > 0) {
    }
}

size_t ConnectionsToSpare()
{
    rlimit files{};
    ::getrlimit(RLIMIT_NOFILE, &files);
    // A limit of 1024 leaves 960 and gives 480 connections. At 128 or less, 64 gives 32.
    const rlim_t spare = files.rlim_cur > 2 * kDescriptorsKept ? files.rlim_cur - kDescriptorsKept : kDescriptorsKept;
    return std::max<rlim_t>(spare / 2, 4);
}

std::optional<uint32_t> Ipv4Address(const std::string& text)
{
    in_addr v4{};
    if (inet_pton(AF_INET, text.c_str(), &v4) != 1) return std::nullopt;
    return ntohl(v4.s_addr);
}

bool IsIpv6Address(const std::string& text)
{
    in6_addr v6{};
    return inet_pton(AF_INET6, text.c_str(), &v6) == 1;
}

std::vector<std::string> ThisMachinesAddresses(bool ipv6)
{
    std::vector<std::string> addresses, loopback;
    ifaddrs* interfaces = nullptr;
    if (::getifaddrs(&interfaces) != 0) return addresses;
    for (const ifaddrs* i = interfaces; i != nullptr; i = i->ifa_next) {
        if (i->ifa_addr == nullptr || i->ifa_addr->sa_family != (ipv6 ? AF_INET6 : AF_INET)) continue;
        char text[INET6_ADDRSTRLEN] = {};
        const void* address = ipv6 ? static_cast<const void*>(&reinterpret_cast<const sockaddr_in6*>(i->ifa_addr)->sin6_addr)
                                   : static_cast<const void*>(&reinterpret_cast<const sockaddr_in*>(i->ifa_addr)->sin_addr);
        if (::inet_ntop(i->ifa_addr->sa_family, address, text, sizeof text) == nullptr) continue;
        ((i->ifa_flags & IFF_LOOPBACK) != 0 ? loopback : addresses).push_back(text);
    }
    ::freeifaddrs(interfaces);
    addresses.insert(addresses.end(), loopback.begin(), loopback.end());
    return addresses;
}
