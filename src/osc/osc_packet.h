// OSC 1.0 packets read from and written to plain bytes: no sockets and no state, so that any
// packet, however made, can be checked here alone.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

struct OscArgument {
    enum Kind { kNumber, kString, kTrue, kFalse, kNil };
    Kind kind = kNil;
    double number = 0;
    // A string's characters or a blob's bytes.
    std::string text;
};

struct OscMessage {
    std::string address;
    std::vector<OscArgument> arguments;
};

// Appends the messages of `packet`, a message or a bundle (its messages in order, bundles
// within it too), to `messages`. False when any part of it is malformed: then nothing is
// appended and nothing past `size` was read.
bool ReadOscPacket(const unsigned char* packet, size_t size, std::vector<OscMessage>& messages);

// The packet of one message: numbers as int32 when whole and in its range, else float32.
std::vector<unsigned char> WriteOscMessage(const OscMessage& message);
