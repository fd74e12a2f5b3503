// The browser's side of the platform layer for sockets: a page has neither UDP nor TCP of its
// own, so every socket fails at once with the reason.

#include "platform/platform.h"

NetAddresses* ResolveAddresses(const std::string&, const std::string&, std::string& error, bool)
{
    error = "a page has no sockets";
    return nullptr;
}

void FreeAddresses(NetAddresses*) {}

Socket StartConnecting(const NetAddresses*, size_t)
{
    return kNoSocket;
}

long ReceiveNow(Socket, void*, size_t)
{
    return -1;
}

long SendNow(Socket, const void*, size_t, std::string& error)
{
    error = "a page has no sockets";
    return -1;
}

void CloseSocket(Socket) {}

Socket OpenDatagramPort(int, std::string& error)
{
    error = "a page cannot take UDP";
    return kNoSocket;
}
