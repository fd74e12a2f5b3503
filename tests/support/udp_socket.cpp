// A test's UDP socket on 127.0.0.1.

#include "support/udp_socket.h"

#include "osc/osc_packet.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

static sockaddr_in Loopback(int port)
{
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    return address;
}

UdpSocket::UdpSocket()
{
    // An IPv4 datagram socket that the destructor closes.
    fd_ = socket(AF_INET, SOCK_DGRAM, 0);
    // Port 0 lets the system pick a free port at bind.
    sockaddr_in address = Loopback(0);
    bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t size = sizeof address;
    // Reads the bound address back to learn the chosen port, stored in host byte order.
    getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size);
    port_ = ntohs(address.sin_port);
}

UdpSocket::~UdpSocket()
{
    close(fd_);
}

void UdpSocket::SendTo(int port, const std::vector<unsigned char>& packet) const
{
    sockaddr_in address = Loopback(port);
    sendto(fd_, packet.data(), packet.size(), 0, reinterpret_cast<sockaddr*>(&address),
           sizeof address);
}

std::vector<unsigned char> UdpSocket::Receive() const
{
    pollfd ready = {fd_, POLLIN, 0};
    // 65536 bytes holds any UDP datagram whole.
    std::vector<unsigned char> packet(65536);
    // A poll timeout gives 0 and a failed recv gives -1; either way the packet is resized to
    // empty.
    long got = poll(&ready, 1, 5000) == 1 ? recv(fd_, packet.data(), packet.size(), 0) : 0;
    packet.resize(got > 0 ? static_cast<size_t>(got) : 0);
    return packet;
}

int FreeUdpPort()
{
    // The probe's socket is closed when it goes out of scope, releasing the port for the program
    // to bind.
    UdpSocket probe;
    return probe.Port();
}

std::vector<unsigned char> OscNumberMessage(const char* address, double number)
{
    OscMessage message;
    message.address = address;
    message.arguments.resize(1);
    message.arguments[0].kind = OscArgument::kNumber;
    message.arguments[0].number = number;
    return WriteOscMessage(message);
}
