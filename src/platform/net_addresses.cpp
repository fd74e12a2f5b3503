// Looking up a host's addresses for the sockets: getaddrinfo, the same call on both systems.

#include "platform/net_addresses.h"

#if defined(_WIN32)
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <netdb.h>
#endif

// Holds the list that getaddrinfo gave; only FreeAddresses releases it, with freeaddrinfo, and
// then deletes the holder.
struct NetAddresses {
    addrinfo* list = nullptr;
};

NetAddresses* ResolveAddresses(const std::string& host, const std::string& port,
                               std::string& error, bool datagram)
{
    // Sockets are started before the first lookup; a failure here gives null with a reason, as a
    // failed lookup does.
    if (!StartSockets()) {
        error = "the sockets library did not start";
        return nullptr;
    }
    addrinfo hints = {};
    // AF_UNSPEC asks for IPv4 and IPv6 results alike, kept in the resolver's order, which is the
    // order callers try by index.
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = datagram ? SOCK_DGRAM : SOCK_STREAM;
    addrinfo* list = nullptr;
    int failed = getaddrinfo(host.c_str(), port.c_str(), &hints, &list);
    if (failed != 0) {
        error = gai_strerror(failed);
        return nullptr;
    }
    return new NetAddresses{list};
}

void FreeAddresses(NetAddresses* addresses)
{
    if (!addresses)
        return;
    freeaddrinfo(addresses->list);
    delete addresses;
}

// Follows `index` links from the head: a null holder, or an index at or past the end, gives null.
// For example, index 2 of a list of two reaches null after the second step.
const addrinfo* AddressAt(const NetAddresses* addresses, size_t index)
{
    const addrinfo* address = addresses ? addresses->list : nullptr;
    for (; address && index > 0; index--)
        address = address->ai_next;
    return address;
}

size_t AddressCount(const NetAddresses* addresses)
{
    size_t count = 0;
    // Counting asks AddressAt for each index in turn, so a list of n addresses costs about n²/2
    // steps.
    while (AddressAt(addresses, count))
        count++;
    return count;
}
