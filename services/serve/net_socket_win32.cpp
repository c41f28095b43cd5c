/*
 * Makes the same socket calls through Winsock, translating its handles, error codes and poll flags
 * into the shared types. Winsock must be started before other calls, so the functions that can
 * come first in a process go through StartWinsock. The listener is made non-blocking once and
 * accepted sockets follow it. SocketWake is a UDP socket connected to its own loopback address:
 * Signal sends it a datagram, the wait sees it readable, and Drain takes out what has piled up.
 */
#include "serve/net_socket.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include "platform/win32/system_message.h"

namespace {

// Winsock wants starting once per process, before any socket.
void StartWinsock()
{
    // A function-local static is initialised once even when several threads arrive together. The
    // result is not passed on: if starting fails, the socket calls after it fail and report that
    // themselves.
    static const bool started = [] {
        WSADATA data{};
        return ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    (void)started;
}

SOCKET Native(SocketHandle socket) { return static_cast<SOCKET>(socket); }

// Callers compare against kNoSocket alone, so INVALID_SOCKET must not pass beyond this point under
// its own name.
SocketHandle HandleOf(SOCKET socket) { return socket == INVALID_SOCKET ? kNoSocket : static_cast<SocketHandle>(socket); }

bool MakeNonBlocking(SOCKET socket)
{
    u_long yes = 1;
    return ::ioctlsocket(socket, FIONBIO, &yes) == 0;
}

// Holds only right after the failed call, because a later Winsock call on the thread may replace
// the error code.
bool WouldBlock() { return ::WSAGetLastError() == WSAEWOULDBLOCK; }

}  // namespace

SocketHandle ListenOn(const std::string& host, int port, int* boundPort, std::string* error)
{
    StartWinsock();
    addrinfo hints{};
    hints.ai_flags = AI_NUMERICHOST | AI_PASSIVE;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0) {
        *error = "cannot listen on " + host + ": not an address";
        return kNoSocket;
    }
    const SOCKET listener = ::socket(found->ai_family, SOCK_STREAM, IPPROTO_TCP);
    // Windows lets a second program take a port SO_REUSEADDR left open; this
    // one keeps it to itself.
    const BOOL yes = TRUE;
    // The option has to be set before bind to have effect.
    if (listener != INVALID_SOCKET)
        ::setsockopt(listener, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&yes), sizeof yes);
    const bool listening = listener != INVALID_SOCKET && MakeNonBlocking(listener) &&
                           ::bind(listener, found->ai_addr, static_cast<int>(found->ai_addrlen)) == 0 &&
                           ::listen(listener, 64) == 0;
    ::freeaddrinfo(found);
    if (!listening) {
        // Read before closesocket, which may replace the code.
        const auto code = static_cast<uint32_t>(::WSAGetLastError());
        *error = "cannot listen on " + host + ":" + std::to_string(port) + ": " + SystemMessage(code);
        if (listener != INVALID_SOCKET) ::closesocket(listener);
        return kNoSocket;
    }
    sockaddr_storage bound{};
    int length = sizeof bound;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&bound), &length);
    *boundPort = ntohs(bound.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port
                                                   : reinterpret_cast<sockaddr_in*>(&bound)->sin_port);
    return HandleOf(listener);
}

// An accepted socket inherits the listener's non-blocking mode.
SocketHandle AcceptWaiting(SocketHandle listener) { return HandleOf(::accept(Native(listener), nullptr, nullptr)); }

void CloseSocket(SocketHandle socket) { ::closesocket(Native(socket)); }

void StopReading(SocketHandle socket) { ::shutdown(Native(socket), SD_RECEIVE); }

void LimitSendBuffer(SocketHandle socket, int bytes)
{
    ::setsockopt(Native(socket), SOL_SOCKET, SO_SNDBUF, reinterpret_cast<const char*>(&bytes), sizeof bytes);
}

Transfer ReceiveSome(SocketHandle socket, char* buffer, size_t size)
{
    const int n = ::recv(Native(socket), buffer, static_cast<int>(size), 0);
    if (n > 0) return {static_cast<size_t>(n), false};
    // WouldBlock is asked only when n is negative; for n == 0, the peer's orderly end, there is no
    // error code to read.
    return {0, n == 0 || !WouldBlock()};
}

Transfer SendSome(SocketHandle socket, const char* bytes, size_t size)
{
    const int n = ::send(Native(socket), bytes, static_cast<int>(size), 0);
    // A send may take fewer bytes than offered; the caller keeps the rest and offers it again.
    if (n >= 0) return {static_cast<size_t>(n), false};
    return {0, !WouldBlock()};
}

// WSAPoll reports a peer's orderly close as POLLHUP, which on Linux is
// POLLRDHUP: the connection may still be answered.
void WaitOnSockets(std::vector<SocketWatch>& watches, std::chrono::milliseconds limit)
{
    std::vector<WSAPOLLFD> fds;
    fds.reserve(watches.size());
    for (const SocketWatch& watch : watches) {
        // Only the read and write flags may be asked for here; WSAPoll reports errors and hang-ups
        // by itself.
        const short wanted = (watch.wantRead ? POLLRDNORM : 0) | (watch.wantWrite ? POLLWRNORM : 0);
        fds.push_back({Native(watch.socket), wanted, 0});
    }
    ::WSAPoll(fds.data(), static_cast<ULONG>(fds.size()), static_cast<INT>(limit.count()));
    for (size_t i = 0; i < watches.size(); ++i) {
        const short events = fds[i].revents;
        watches[i].readable = (events & POLLRDNORM) != 0;
        watches[i].writable = (events & POLLWRNORM) != 0;
        watches[i].failed = (events & (POLLERR | POLLNVAL)) != 0;
        watches[i].peerClosed = (events & POLLHUP) != 0;
    }
}

// A datagram socket that sends to itself: Winsock waits only on sockets.
SocketWake::SocketWake()
{
    StartWinsock();
    // Binding to port 0 lets the system pick a port, getsockname writes it into loopback, and
    // connecting to that address makes a plain send come back to this same socket. Connecting also
    // keeps out datagrams from other senders.
    const SOCKET wake = ::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    sockaddr_in loopback{};
    loopback.sin_family = AF_INET;
    loopback.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int length = sizeof loopback;
    if (wake == INVALID_SOCKET || ::bind(wake, reinterpret_cast<sockaddr*>(&loopback), sizeof loopback) != 0 ||
        ::getsockname(wake, reinterpret_cast<sockaddr*>(&loopback), &length) != 0 ||
        ::connect(wake, reinterpret_cast<sockaddr*>(&loopback), sizeof loopback) != 0 || !MakeNonBlocking(wake)) {
        // Both handles stay kNoSocket, and Signal, Drain and the destructor then do nothing.
        if (wake != INVALID_SOCKET) ::closesocket(wake);
        return;  // the server still looks round every 250 ms
    }
    m_read = m_write = HandleOf(wake);
}

SocketWake::~SocketWake()
{
    // m_read and m_write are the same socket, so one close is enough.
    if (m_read != kNoSocket) ::closesocket(Native(m_read));
}

void SocketWake::Signal()
{
    if (m_write != kNoSocket) ::send(Native(m_write), "!", 1, 0);
}

void SocketWake::Drain()
{
    char bytes[64];
    if (m_read == kNoSocket) return;
    // Each signal is a datagram of its own, so ten signals take ten receives. The loop ends
    // because the socket is non-blocking and an empty one returns an error.
    while (::recv(Native(m_read), bytes, sizeof bytes, 0) > 0) {
    }
}

// Windows has no descriptor limit to speak of for sockets.
size_t ConnectionsToSpare() { return 1024; }

std::optional<uint32_t> Ipv4Address(const std::string& text)
{
    // Parsing an address can be the first Winsock call of the process, before ListenOn.
    // ParseServeAddress asks here before IsIpv6Address, so Winsock is started for both.
    StartWinsock();
    in_addr v4{};
    if (::inet_pton(AF_INET, text.c_str(), &v4) != 1) return std::nullopt;
    return ntohl(v4.s_addr);
}

bool IsIpv6Address(const std::string& text)
{
    in6_addr v6{};
    return ::inet_pton(AF_INET6, text.c_str(), &v6) == 1;
}

// The host name's addresses, as the system resolves its own name.
std::vector<std::string> ThisMachinesAddresses(bool ipv6)
{
    StartWinsock();
    std::vector<std::string> addresses;
    char name[256] = {};
    addrinfo hints{};
    hints.ai_family = ipv6 ? AF_INET6 : AF_INET;
    // Naming one socket type keeps getaddrinfo from listing an address again for each type.
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::gethostname(name, sizeof name) == 0 && ::getaddrinfo(name, nullptr, &hints, &found) == 0) {
        for (const addrinfo* a = found; a != nullptr; a = a->ai_next) {
            char text[NI_MAXHOST] = {};
            if (::getnameinfo(a->ai_addr, static_cast<int>(a->ai_addrlen), text, sizeof text, nullptr, 0,
                              NI_NUMERICHOST) == 0)
                addresses.push_back(text);
        }
        ::freeaddrinfo(found);
    }
    // Added by hand and last, so the list has the loopback address even when the host name cannot
    // be resolved.
    addresses.push_back(ipv6 ? "::1" : "127.0.0.1");
    return addresses;
}
