// A UDP socket of a test's on 127.0.0.1, to send OSC packets to a program and take its replies.
#pragma once

#include <vector>

class UdpSocket {
public:
    // Bound to a port the system chose.
    UdpSocket();
    ~UdpSocket();
    UdpSocket(const UdpSocket&) = delete;
    UdpSocket& operator=(const UdpSocket&) = delete;
    int Port() const { return port_; }
    void SendTo(int port, const std::vector<unsigned char>& packet) const;
    // The next datagram within five seconds; empty when none came.
    std::vector<unsigned char> Receive() const;

private:
    int fd_ = -1;
    int port_ = 0;
};

// A port of 127.0.0.1 that was free a moment ago, for a program to listen on.
int FreeUdpPort();
// The OSC packet of a message at `address` with one number.
std::vector<unsigned char> OscNumberMessage(const char* address, double number);
