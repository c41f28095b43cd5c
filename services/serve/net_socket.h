#pragma once
// The few socket calls the live page's server makes, over BSD sockets on
// Linux and Winsock on Windows: every socket non-blocking, and one wait
// over many of them.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

using SocketHandle = intptr_t;
inline constexpr SocketHandle kNoSocket = -1;

// A socket listening on a numeric address; kNoSocket with *error for a
// person. *boundPort is the port it got (port 0: any free one).
SocketHandle ListenOn(const std::string& host, int port, int* boundPort, std::string* error);
// A connection waiting on the listener, or kNoSocket when none is.
SocketHandle AcceptWaiting(SocketHandle listener);
void CloseSocket(SocketHandle socket);
// Nothing more will be read from it.
void StopReading(SocketHandle socket);
// The system holds at most about this much unsent for the socket, instead
// of growing its buffer to megabytes for a reader that stopped.
void LimitSendBuffer(SocketHandle socket, int bytes);

// What a send or a receive did: bytes moved, none for now, or the
// connection is over (closed by the peer, or failed).
struct Transfer {
    size_t bytes = 0;
    bool over = false;
};
Transfer ReceiveSome(SocketHandle socket, char* buffer, size_t size);
Transfer SendSome(SocketHandle socket, const char* bytes, size_t size);

// What a wait watches on a socket, and what it found.
struct SocketWatch {
    SocketHandle socket = kNoSocket;
    bool wantRead = false, wantWrite = false;
    bool readable = false, writable = false;
    bool failed = false;      // an error or a reset: the connection is over
    bool peerClosed = false;  // the peer will send no more
};
void WaitOnSockets(std::vector<SocketWatch>& watches, std::chrono::milliseconds limit);

// Wakes a WaitOnSockets from another thread: its socket is watched for reading.
class SocketWake {
public:
    SocketWake();
    ~SocketWake();
    SocketWake(const SocketWake&) = delete;
    SocketWake& operator=(const SocketWake&) = delete;
    void Signal();
    void Drain();
    SocketHandle Handle() const { return m_read; }

private:
    SocketHandle m_read = kNoSocket;
    SocketHandle m_write = kNoSocket;
};

// How many connections the process can hold open besides what the rest of
// the program needs (the port, the archive, the logs).
size_t ConnectionsToSpare();

// The addresses others reach this machine at, for a server listening on
// every address (0.0.0.0 or ::): those of its own family, loopback last.
std::vector<std::string> ThisMachinesAddresses(bool ipv6);

// An IPv4 address's value, or nothing when the text is not one.
std::optional<uint32_t> Ipv4Address(const std::string& text);
bool IsIpv6Address(const std::string& text);
