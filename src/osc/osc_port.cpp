// The OSC port: datagrams read from the listening socket as each frame starts, and a connected
// UDP socket for each place messages were last sent to.

#include "osc/osc_port.h"

#include "platform/platform.h"
#include "problems.h"

#include <cstdint>

// Destinations kept open at once; the least recently used makes way.
const int kSendSockets = 8;

struct OscDestination {
    std::string host;
    int port = 0;
    Socket socket = kNoSocket;
    uint64_t used = 0;
};

static struct {
    Socket listening = kNoSocket;
    int listening_port = 0;
    std::vector<OscMessage> frame_messages;
    OscDestination destinations[kSendSockets];
    uint64_t sends = 0;
    long dropped = 0;
    uint64_t dropped_said_at = 0;
    unsigned char datagram[65536];
} osc;

bool ListenOsc(int port, std::string& error)
{
    if (port < 1 || port > 65535) {
        error = "the port must be 1 to 65535";
        return false;
    }
    // The port already listened on stays open (a reloaded script asks for it again): reopening
    // would find it taken, and would drop what waits in it.
    if (osc.listening != kNoSocket && port == osc.listening_port)
        return true;
    Socket socket = OpenDatagramPort(port, error);
    if (socket == kNoSocket)
        return false;
    CloseSocket(osc.listening);
    osc.listening = socket;
    osc.listening_port = port;
    return true;
}

// Says how many packets were dropped, at most once a second.
static void SayDropped()
{
    uint64_t now = MonotonicNanoseconds();
    if (osc.dropped == 0 || now - osc.dropped_said_at < 1000000000u)
        return;
    PrintProblem("OSC error: %ld malformed packet%s dropped\n", osc.dropped,
                 osc.dropped == 1 ? "" : "s");
    osc.dropped = 0;
    osc.dropped_said_at = now;
}

void TakeOscMessages()
{
    osc.frame_messages.clear();
    if (osc.listening == kNoSocket)
        return;
    long got;
    while ((got = ReceiveNow(osc.listening, osc.datagram, sizeof osc.datagram)) > 0) {
        if (!ReadOscPacket(osc.datagram, static_cast<size_t>(got), osc.frame_messages))
            osc.dropped++;
    }
    SayDropped();
}

const std::vector<OscMessage>& FrameOscMessages()
{
    return osc.frame_messages;
}

// The socket connected to `host`:`port`, opened when none is; kNoSocket with `error`.
static Socket DestinationSocket(const std::string& host, int port, std::string& error)
{
    OscDestination* oldest = &osc.destinations[0];
    for (OscDestination& destination : osc.destinations) {
        if (destination.socket != kNoSocket && destination.host == host && destination.port == port) {
            destination.used = ++osc.sends;
            return destination.socket;
        }
        if (destination.used < oldest->used)
            oldest = &destination;
    }
    NetAddresses* addresses = ResolveAddresses(host, std::to_string(port), error, true);
    if (!addresses)
        return kNoSocket;
    Socket socket = StartConnecting(addresses, 0);
    FreeAddresses(addresses);
    if (socket == kNoSocket) {
        error = "no socket could be made for " + host;
        return kNoSocket;
    }
    CloseSocket(oldest->socket);
    *oldest = {host, port, socket, ++osc.sends};
    return socket;
}

bool SendOsc(const std::string& host, int port, const OscMessage& message, std::string& error)
{
    if (port < 1 || port > 65535) {
        error = "the port must be 1 to 65535";
        return false;
    }
    Socket socket = DestinationSocket(host, port, error);
    if (socket == kNoSocket)
        return false;
    std::vector<unsigned char> packet = WriteOscMessage(message);
    long sent = SendNow(socket, packet.data(), packet.size(), error);
    if (sent == 0)
        error = "the system takes no more now";
    return sent > 0;
}

void CloseOsc()
{
    CloseSocket(osc.listening);
    osc.listening = kNoSocket;
    for (OscDestination& destination : osc.destinations) {
        CloseSocket(destination.socket);
        destination = {};
    }
    osc.frame_messages.clear();
}
