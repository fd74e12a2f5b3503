// The POSIX side of the platform layer for TCP and UDP sockets: non-blocking, and never a SIGPIPE.

#include "platform/net_addresses.h"

#include <errno.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

// POSIX sockets need no starting.
bool StartSockets()
{
    return true;
}

Socket StartConnecting(const NetAddresses* addresses, size_t index)
{
    const addrinfo* address = AddressAt(addresses, index);
    if (!address)
        return kNoSocket;
    // SOCK_NONBLOCK makes connect return at once instead of waiting for the handshake, and
    // SOCK_CLOEXEC keeps the socket out of programs this one starts.
    int fd = socket(address->ai_family, address->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC,
                    address->ai_protocol);
    if (fd < 0)
        return kNoSocket;
    // EINPROGRESS means a TCP connection is still under way, and ConnectionState reports later how
    // it ended. A UDP socket's connect only records the peer, so it succeeds here.
    if (connect(fd, address->ai_addr, address->ai_addrlen) == 0 || errno == EINPROGRESS)
        return fd;
    close(fd);
    return kNoSocket;
}

int ConnectionState(Socket socket)
{
    // A zero timeout: when poll finds the socket not yet writable, the connection is still in
    // progress and the answer is 0.
    pollfd ready = {static_cast<int>(socket), POLLOUT, 0};
    if (poll(&ready, 1, 0) == 0)
        return 0;
    // When poll fails, revents stays 0, so this default makes the answer -1. Otherwise SO_ERROR
    // holds the connection's outcome, where 0 means connected.
    int error = ETIMEDOUT;
    socklen_t size = sizeof error;
    if (ready.revents)
        getsockopt(static_cast<int>(socket), SOL_SOCKET, SO_ERROR, &error, &size);
    return error == 0 ? 1 : -1;
}

long ReceiveNow(Socket socket, void* buffer, size_t size)
{
    for (;;) {
        ssize_t got = recv(static_cast<int>(socket), buffer, size, MSG_DONTWAIT);
        // A return of 0 (the peer ended the stream) falls through to -1, as does any error other
        // than the ones handled below.
        if (got > 0)
            return got;
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return 0;
        // A signal interrupted the call before any data came, so it is tried again.
        if (got < 0 && errno == EINTR)
            continue;
        return -1;
    }
}

long SendNow(Socket socket, const void* bytes, size_t size, std::string& error)
{
    for (;;) {
        // MSG_NOSIGNAL makes writing to a connection the peer has closed fail with EPIPE instead
        // of raising SIGPIPE, which would end the program by default.
        ssize_t sent = send(static_cast<int>(socket), bytes, size, MSG_DONTWAIT | MSG_NOSIGNAL);
        // A partial send returns fewer bytes than `size`; sending the rest is the caller's task.
        if (sent >= 0)
            return sent;
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            return 0;
        error = strerror(errno);
        return -1;
    }
}

void CloseSocket(Socket socket)
{
    // kNoSocket is passed over, so callers may close a socket that never opened.
    if (socket != kNoSocket)
        close(static_cast<int>(socket));
}

// A socket bound to `port` of family `family`'s every address; -1 with errno when it cannot be.
static int BoundDatagramSocket(int family, int port)
{
    int fd = socket(family, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_storage address = {};
    socklen_t size;
    if (family == AF_INET6) {
        int both = 0;
        // With IPV6_V6ONLY off, the IPv6 socket also takes IPv4 datagrams as mapped addresses, so
        // one socket serves both families.
        setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &both, sizeof both);
        auto* six = reinterpret_cast<sockaddr_in6*>(&address);
        six->sin6_family = AF_INET6;
        six->sin6_addr = in6addr_any;
        six->sin6_port = htons(static_cast<uint16_t>(port));
        size = sizeof *six;
    } else {
        auto* four = reinterpret_cast<sockaddr_in*>(&address);
        four->sin_family = AF_INET;
        four->sin_addr.s_addr = htonl(INADDR_ANY);
        four->sin_port = htons(static_cast<uint16_t>(port));
        size = sizeof *four;
    }
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), size) == 0)
        return fd;
    // close may change errno, so bind's reason is saved and restored for the caller.
    int failure = errno;
    close(fd);
    errno = failure;
    return -1;
}

Socket OpenDatagramPort(int port, std::string& error)
{
    int fd = BoundDatagramSocket(AF_INET6, port);
    // IPv4 is tried only when IPv6 itself failed. A port that is taken or forbidden would fail the
    // same way over IPv4, so that error is kept.
    if (fd < 0 && errno != EADDRINUSE && errno != EACCES)
        fd = BoundDatagramSocket(AF_INET, port);
    if (fd < 0) {
        error = strerror(errno);
        return kNoSocket;
    }
    // Room for a burst of datagrams between two frames.
    int room = 4 << 20;
    // 4 << 20 is 4 MiB. The result is not checked: when the system grants less, the socket keeps
    // the smaller buffer.
    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &room, sizeof room);
    return fd;
}
