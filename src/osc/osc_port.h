// OSC over UDP for scripts: the port listened on, the messages that came before the current
// frame, and the sockets that messages are sent from. One process-wide state (osc_port.cpp).
#pragma once

#include "osc/osc_packet.h"

#include <string>
#include <vector>

// Listens on `port` (1 to 65535) on every interface, in place of the port before (the same port
// stays open as it is); false with `error` when it cannot, and the port before goes on.
bool ListenOsc(int port, std::string& error);
// Takes the messages that came since the previous call as the frame's; a malformed packet is
// dropped, and at most once a second a line says how many were. Called as each frame starts.
void TakeOscMessages();
const std::vector<OscMessage>& FrameOscMessages();
// Sends one message to `host`:`port`; false with `error`.
bool SendOsc(const std::string& host, int port, const OscMessage& message, std::string& error);
// Stops listening and closes every socket.
void CloseOsc();
