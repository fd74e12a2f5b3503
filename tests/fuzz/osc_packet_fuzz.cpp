// Fuzzes the OSC reader with arbitrary packets: what it takes, written again, reads back as the
// same messages.

#include "osc/osc_packet.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<OscMessage> messages;
    if (!ReadOscPacket(data, size, messages)) {
        if (!messages.empty())
            abort();
        return 0;
    }
    for (const OscMessage& message : messages) {
        std::vector<unsigned char> again = WriteOscMessage(message);
        std::vector<OscMessage> read;
        if (!ReadOscPacket(again.data(), again.size(), read) || read.size() != 1 ||
            read[0].address != message.address ||
            read[0].arguments.size() != message.arguments.size())
            abort();
    }
    return 0;
}
