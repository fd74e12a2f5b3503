// Reading and writing OSC 1.0 packets. The reader takes each field only after checking that
// what is left of its part holds it, so a packet of any bytes is read safely or refused.

#include "osc/osc_packet.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

// Bundles within bundles deeper than this are refused rather than followed.
const int kMaxBundleDepth = 8;

// What is left to read of one part of a packet.
struct PacketReader {
    const unsigned char* at;
    size_t left;

    bool Take(size_t count, const unsigned char*& bytes)
    {
        if (count > left)
            return false;
        bytes = at;
        at += count;
        left -= count;
        return true;
    }

    bool Big32(uint32_t& value)
    {
        const unsigned char* p;
        if (!Take(4, p))
            return false;
        value = static_cast<uint32_t>(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3];
        return true;
    }

    bool Big64(uint64_t& value)
    {
        uint32_t high, low;
        if (!Big32(high) || !Big32(low))
            return false;
        value = static_cast<uint64_t>(high) << 32 | low;
        return true;
    }

    // Characters up to a NUL, padded with NULs to a whole number of four bytes.
    bool String(std::string& text)
    {
        const void* end = left ? memchr(at, 0, left) : nullptr;
        if (!end)
            return false;
        size_t length = static_cast<size_t>(static_cast<const unsigned char*>(end) - at);
        const unsigned char* p;
        if (!Take((length + 4) & ~static_cast<size_t>(3), p))
            return false;
        text.assign(reinterpret_cast<const char*>(p), length);
        return true;
    }

    // A size, then that many bytes padded to a whole number of four.
    bool Blob(std::string& bytes)
    {
        uint32_t length;
        const unsigned char* p;
        if (!Big32(length) || length > left || !Take((length + 3) & ~static_cast<size_t>(3), p))
            return false;
        bytes.assign(reinterpret_cast<const char*>(p), length);
        return true;
    }
};

float FloatOfBits(uint32_t bits)
{
    float value;
    memcpy(&value, &bits, sizeof value);
    return value;
}

// One argument of type `tag`; false for a type this reader does not know (its size is unknown,
// so the rest cannot be read either).
bool ReadArgument(PacketReader& reader, char tag, OscArgument& argument)
{
    uint32_t word;
    uint64_t wide;
    argument.kind = OscArgument::kNumber;
    switch (tag) {
    case 'i':
        if (!reader.Big32(word))
            return false;
        argument.number = static_cast<int32_t>(word);
        return true;
    case 'f':
        if (!reader.Big32(word))
            return false;
        argument.number = FloatOfBits(word);
        return true;
    // A character, an RGBA colour and a MIDI message: their 32 bits as a number.
    case 'c':
    case 'r':
    case 'm':
        if (!reader.Big32(word))
            return false;
        argument.number = word;
        return true;
    case 'h':
        if (!reader.Big64(wide))
            return false;
        argument.number = static_cast<double>(static_cast<int64_t>(wide));
        return true;
    case 'd':
        if (!reader.Big64(wide))
            return false;
        double value;
        memcpy(&value, &wide, sizeof value);
        argument.number = value;
        return true;
    // A time tag: seconds since 1900.
    case 't':
        if (!reader.Big64(wide))
            return false;
        argument.number = static_cast<double>(wide >> 32) + static_cast<double>(wide & 0xffffffffu) / 4294967296.0;
        return true;
    case 's':
    case 'S':
        argument.kind = OscArgument::kString;
        return reader.String(argument.text);
    case 'b':
        argument.kind = OscArgument::kString;
        return reader.Blob(argument.text);
    case 'T':
    case 'I':
        argument.kind = OscArgument::kTrue;
        return true;
    case 'F':
        argument.kind = OscArgument::kFalse;
        return true;
    case 'N':
        argument.kind = OscArgument::kNil;
        return true;
    default:
        return false;
    }
}

// A message that fills `reader` exactly. One without a type tag string (older senders) has no
// arguments; array brackets are read through, their items as arguments.
bool ReadMessage(PacketReader reader, std::vector<OscMessage>& messages)
{
    OscMessage message;
    if (!reader.String(message.address) || message.address.empty() || message.address[0] != '/')
        return false;
    std::string tags;
    if (reader.left > 0 && (!reader.String(tags) || tags.empty() || tags[0] != ','))
        return false;
    for (size_t i = 1; i < tags.size(); i++) {
        if (tags[i] == '[' || tags[i] == ']')
            continue;
        OscArgument argument;
        if (!ReadArgument(reader, tags[i], argument))
            return false;
        message.arguments.push_back(std::move(argument));
    }
    if (reader.left != 0)
        return false;
    messages.push_back(std::move(message));
    return true;
}

bool ReadElement(PacketReader reader, int depth, std::vector<OscMessage>& messages)
{
    if (reader.left < 8 || memcmp(reader.at, "#bundle", 8) != 0)
        return ReadMessage(reader, messages);
    const unsigned char* header;
    if (depth >= kMaxBundleDepth || !reader.Take(16, header))
        return false;
    while (reader.left > 0) {
        uint32_t size;
        if (!reader.Big32(size) || size % 4 != 0 || size > reader.left)
            return false;
        if (!ReadElement({reader.at, size}, depth + 1, messages))
            return false;
        reader.at += size;
        reader.left -= size;
    }
    return true;
}

void PutBig32(std::vector<unsigned char>& out, uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<unsigned char>(value >> shift));
}

void PutPadded(std::vector<unsigned char>& out, const std::string& bytes, size_t nuls)
{
    out.insert(out.end(), bytes.begin(), bytes.end());
    out.insert(out.end(), nuls, 0);
    while (out.size() % 4 != 0)
        out.push_back(0);
}

bool IsInt32(double number)
{
    return std::isfinite(number) && number == std::floor(number) && number >= -2147483648.0 &&
           number <= 2147483647.0;
}

}  // namespace

bool ReadOscPacket(const unsigned char* packet, size_t size, std::vector<OscMessage>& messages)
{
    size_t before = messages.size();
    if (size % 4 == 0 && ReadElement({packet, size}, 0, messages))
        return true;
    messages.resize(before);
    return false;
}

std::vector<unsigned char> WriteOscMessage(const OscMessage& message)
{
    std::string tags = ",";
    for (const OscArgument& argument : message.arguments) {
        switch (argument.kind) {
        case OscArgument::kNumber: tags += IsInt32(argument.number) ? 'i' : 'f'; break;
        // A string holding a NUL would end early and put the rest out of step: it goes as a blob.
        case OscArgument::kString:
            tags += argument.text.find('\0') == std::string::npos ? 's' : 'b';
            break;
        case OscArgument::kTrue: tags += 'T'; break;
        case OscArgument::kFalse: tags += 'F'; break;
        case OscArgument::kNil: tags += 'N'; break;
        }
    }
    std::vector<unsigned char> out;
    PutPadded(out, message.address, 1);
    PutPadded(out, tags, 1);
    for (size_t i = 0; i < message.arguments.size(); i++) {
        const OscArgument& argument = message.arguments[i];
        if (tags[i + 1] == 'i') {
            PutBig32(out, static_cast<uint32_t>(static_cast<int32_t>(argument.number)));
        } else if (tags[i + 1] == 'f') {
            float value = static_cast<float>(argument.number);
            uint32_t bits;
            memcpy(&bits, &value, sizeof bits);
            PutBig32(out, bits);
        } else if (tags[i + 1] == 's') {
            PutPadded(out, argument.text, 1);
        } else if (tags[i + 1] == 'b') {
            PutBig32(out, static_cast<uint32_t>(argument.text.size()));
            PutPadded(out, argument.text, 0);
        }
    }
    return out;
}
