// The Windows side of the platform layer for TCP and UDP sockets: Winsock, non-blocking.

#include "platform/net_addresses.h"

#include <winsock2.h>
#include <ws2tcpip.h>

// Winsock starts once, before the first look-up, and stays for the process.
static struct {
    bool tried = false;
    bool started = false;
} winsock;

// The first call starts Winsock 2.2, and `tried` makes every later call return that first outcome,
// even a failure, without starting it again.
bool StartSockets()
{
    if (!winsock.tried) {
        WSADATA data;
        winsock.started = WSAStartup(MAKEWORD(2, 2), &data) == 0;
        winsock.tried = true;
    }
    return winsock.started;
}

// The system's words for Winsock error `code`, without the closing full stop.
static std::string ErrorText(int code)
{
    // The text starts empty, so a code FormatMessageA cannot describe gives an empty string.
    char text[256] = "";
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                   static_cast<DWORD>(code), 0, text, sizeof text, nullptr);
    std::string error = text;
    // A system message ending in ".\r\n" loses all three characters here.
    while (!error.empty() && (error.back() == '\n' || error.back() == '\r' || error.back() == '.'))
        error.pop_back();
    return error;
}

// Returns a non-blocking socket whose connect has either finished or is still under way
// (WSAEWOULDBLOCK); ConnectionState tells when it is done. It returns kNoSocket when `index` has
// no address or any step fails, and closes the socket it made in that case.
Socket StartConnecting(const NetAddresses* addresses, size_t index)
{
    const addrinfo* address = AddressAt(addresses, index);
    if (!address)
        return kNoSocket;
    SOCKET s = socket(address->ai_family, address->ai_socktype, address->ai_protocol);
    if (s == INVALID_SOCKET)
        return kNoSocket;
    u_long non_blocking = 1;
    if (ioctlsocket(s, FIONBIO, &non_blocking) == 0 &&
        (connect(s, address->ai_addr, static_cast<int>(address->ai_addrlen)) == 0 ||
         WSAGetLastError() == WSAEWOULDBLOCK))
        return static_cast<Socket>(s);
    closesocket(s);
    return kNoSocket;
}

// Returns 1 once connected, 0 while still pending and -1 on failure. It polls for writability
// without waiting, and a socket that is ready reports how its connect went through SO_ERROR.
int ConnectionState(Socket socket)
{
    WSAPOLLFD ready = {static_cast<SOCKET>(socket), POLLOUT, 0};
    if (WSAPoll(&ready, 1, 0) == 0)
        return 0;
    // A WSAPoll failure leaves revents empty, so this preset error makes the result -1 without
    // reading SO_ERROR.
    int error = WSAETIMEDOUT;
    int size = sizeof error;
    if (ready.revents)
        getsockopt(static_cast<SOCKET>(socket), SOL_SOCKET, SO_ERROR,
                   reinterpret_cast<char*>(&error), &size);
    return error == 0 ? 1 : -1;
}

long ReceiveNow(Socket socket, void* buffer, size_t size)
{
    int got = recv(static_cast<SOCKET>(socket), static_cast<char*>(buffer),
                   static_cast<int>(size), 0);
    if (got > 0)
        return got;
    // Returns 0 when nothing has arrived yet. Both a closed connection (recv returning 0) and any
    // other error give -1.
    if (got < 0 && WSAGetLastError() == WSAEWOULDBLOCK)
        return 0;
    return -1;
}

long SendNow(Socket socket, const void* bytes, size_t size, std::string& error)
{
    int sent = send(static_cast<SOCKET>(socket), static_cast<const char*>(bytes),
                    static_cast<int>(size), 0);
    // A partial send returns fewer bytes than `size`.
    if (sent >= 0)
        return sent;
    int code = WSAGetLastError();
    // A full send buffer returns 0; only a real failure fills `error`.
    if (code == WSAEWOULDBLOCK)
        return 0;
    error = ErrorText(code);
    return -1;
}

void CloseSocket(Socket socket)
{
    if (socket != kNoSocket)
        closesocket(static_cast<SOCKET>(socket));
}

// A socket bound to `port` of family `family`'s every address; INVALID_SOCKET when it cannot be.
static SOCKET BoundDatagramSocket(int family, int port)
{
    SOCKET s = socket(family, SOCK_DGRAM, IPPROTO_UDP);
    if (s == INVALID_SOCKET)
        return s;
    sockaddr_storage address = {};
    int size;
    if (family == AF_INET6) {
        // Clearing IPV6_V6ONLY lets the IPv6 socket also receive IPv4 datagrams as mapped
        // addresses, so one socket serves both families.
        DWORD both = 0;
        setsockopt(s, IPPROTO_IPV6, IPV6_V6ONLY, reinterpret_cast<const char*>(&both), sizeof both);
        auto* six = reinterpret_cast<sockaddr_in6*>(&address);
        six->sin6_family = AF_INET6;
        six->sin6_addr = in6addr_any;
        six->sin6_port = htons(static_cast<u_short>(port));
        size = sizeof *six;
    } else {
        auto* four = reinterpret_cast<sockaddr_in*>(&address);
        four->sin_family = AF_INET;
        four->sin_addr.s_addr = htonl(INADDR_ANY);
        four->sin_port = htons(static_cast<u_short>(port));
        size = sizeof *four;
    }
    u_long non_blocking = 1;
    if (ioctlsocket(s, FIONBIO, &non_blocking) == 0 &&
        bind(s, reinterpret_cast<sockaddr*>(&address), size) == 0)
        return s;
    // closesocket can overwrite the last error, so it is saved and restored for OpenDatagramPort
    // to read.
    int failure = WSAGetLastError();
    closesocket(s);
    WSASetLastError(failure);
    return INVALID_SOCKET;
}

Socket OpenDatagramPort(int port, std::string& error)
{
    if (!StartSockets()) {
        error = "the sockets library did not start";
        return kNoSocket;
    }
    SOCKET s = BoundDatagramSocket(AF_INET6, port);
    // IPv4 is tried only when IPv6 itself failed. "Address in use" or "access denied" would fail
    // the same way on IPv4, so those errors are reported as they are.
    if (s == INVALID_SOCKET && WSAGetLastError() != WSAEADDRINUSE && WSAGetLastError() != WSAEACCES)
        s = BoundDatagramSocket(AF_INET, port);
    if (s == INVALID_SOCKET) {
        error = ErrorText(WSAGetLastError());
        return kNoSocket;
    }
    // Room for a burst of datagrams between two frames.
    int room = 4 << 20;
    // 4 << 20 asks for 4 MiB of receive buffer.
    setsockopt(s, SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char*>(&room), sizeof room);
    return static_cast<Socket>(s);
}
