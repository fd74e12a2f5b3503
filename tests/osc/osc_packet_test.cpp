// OSC packets: a message's bytes as other programs send them, messages written and read back, a
// bundle's order, and packets that are malformed anywhere refused whole.

#include "osc/osc_packet.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>

using Bytes = std::vector<unsigned char>;

static Bytes BytesOf(const char* text, size_t size)
{
    return Bytes(text, text + size);
}

static bool Read(const Bytes& packet, std::vector<OscMessage>& messages)
{
    return ReadOscPacket(packet.data(), packet.size(), messages);
}

static OscArgument Number(double value)
{
    OscArgument argument;
    argument.kind = OscArgument::kNumber;
    argument.number = value;
    return argument;
}

static OscArgument Text(const std::string& text)
{
    OscArgument argument;
    argument.kind = OscArgument::kString;
    argument.text = text;
    return argument;
}

// "/fader/1" with an int32 7, a float32 0.5 and a string "go", as a sender lays them out.
static const char kFader[] =
    "/fader/1\0\0\0\0" ",ifs\0\0\0\0" "\0\0\0\x07" "\x3f\x00\x00\x00" "go\0\0";

TEST(OscPacket, ReadsAMessageAsSentAndWritesTheSameBytes)
{
    Bytes packet = BytesOf(kFader, sizeof kFader - 1);
    std::vector<OscMessage> messages;
    ASSERT_TRUE(Read(packet, messages));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].address, "/fader/1");
    ASSERT_EQ(messages[0].arguments.size(), 3u);
    EXPECT_EQ(messages[0].arguments[0].number, 7);
    EXPECT_EQ(messages[0].arguments[1].number, 0.5);
    EXPECT_EQ(messages[0].arguments[2].text, "go");
    EXPECT_EQ(WriteOscMessage(messages[0]), packet);
}

TEST(OscPacket, EveryKindWrittenReadsBack)
{
    OscMessage sent;
    sent.address = "/all";
    OscArgument yes, no, none;
    yes.kind = OscArgument::kTrue;
    no.kind = OscArgument::kFalse;
    none.kind = OscArgument::kNil;
    // -3 as an int32, 0.25 and 3e9 (beyond int32) as float32, a string holding a NUL as a blob.
    sent.arguments = {Number(-3), Number(0.25), Number(3e9), Text(""), Text("abc"),
                      Text(std::string("a\0b", 3)), yes, no, none};
    std::vector<OscMessage> got;
    ASSERT_TRUE(Read(WriteOscMessage(sent), got));
    ASSERT_EQ(got.size(), 1u);
    ASSERT_EQ(got[0].arguments.size(), sent.arguments.size());
    for (size_t i = 0; i < sent.arguments.size(); i++) {
        EXPECT_EQ(got[0].arguments[i].kind, sent.arguments[i].kind) << i;
        EXPECT_EQ(got[0].arguments[i].number, sent.arguments[i].number) << i;
        EXPECT_EQ(got[0].arguments[i].text, sent.arguments[i].text) << i;
    }
}

// A bundle holding a message, a bundle of two messages, and another message.
static Bytes NestedBundle()
{
    auto element = [](Bytes& out, const Bytes& body) {
        uint32_t size = static_cast<uint32_t>(body.size());
        for (int shift = 24; shift >= 0; shift -= 8)
            out.push_back(static_cast<unsigned char>(size >> shift));
        out.insert(out.end(), body.begin(), body.end());
    };
    auto message = [](const char* address) {
        OscMessage m;
        m.address = address;
        m.arguments = {Number(1)};
        return WriteOscMessage(m);
    };
    Bytes header = BytesOf("#bundle\0\0\0\0\0\0\0\0\x01", 16);
    Bytes inner = header, outer = header;
    element(inner, message("/b"));
    element(inner, message("/c"));
    element(outer, message("/a"));
    element(outer, inner);
    element(outer, message("/d"));
    return outer;
}

TEST(OscPacket, ABundlesMessagesComeInTheirOrder)
{
    std::vector<OscMessage> messages;
    ASSERT_TRUE(Read(NestedBundle(), messages));
    ASSERT_EQ(messages.size(), 4u);
    EXPECT_EQ(messages[0].address + messages[1].address + messages[2].address + messages[3].address,
              "/a/b/c/d");
}

TEST(OscPacket, AMalformedPacketIsRefusedWholeAndNeverReadPastItsEnd)
{
    std::vector<OscMessage> messages;
    Bytes bundle = NestedBundle();
    // Every shorter packet, each in a buffer of exactly its size (AddressSanitizer sees a read
    // past it): refused with nothing of its good part kept, but where it ends between the outer
    // bundle's elements (after its header, "/a" and the inner bundle), a bundle of fewer.
    const std::map<size_t, size_t> whole = {{16, 0}, {32, 1}, {84, 3}};
    for (size_t size = 0; size < bundle.size(); size++) {
        Bytes cut(bundle.begin(), bundle.begin() + static_cast<long>(size));
        EXPECT_EQ(Read(cut, messages), whole.count(size) == 1) << size;
        EXPECT_EQ(messages.size(), whole.count(size) ? whole.at(size) : 0) << size;
        messages.clear();
    }
    Bytes fader = BytesOf(kFader, sizeof kFader - 1);
    Bytes no_slash = fader, unknown_type = fader, long_blob = BytesOf("/b\0\0,b\0\0\x7f\0\0\0", 12);
    no_slash[0] = 'x';
    // The int's type tag.
    unknown_type[13] = 'z';
    Bytes deep = BytesOf("/x\0\0", 4);
    for (int depth = 0; depth < 20; depth++) {
        Bytes outer = BytesOf("#bundle\0\0\0\0\0\0\0\0\0", 16);
        uint32_t size = static_cast<uint32_t>(deep.size());
        for (int shift = 24; shift >= 0; shift -= 8)
            outer.push_back(static_cast<unsigned char>(size >> shift));
        outer.insert(outer.end(), deep.begin(), deep.end());
        deep = outer;
    }
    for (const Bytes& bad : {no_slash, unknown_type, long_blob, deep, BytesOf("/a\0\0,\0\0", 7)})
        EXPECT_FALSE(Read(bad, messages));
    EXPECT_TRUE(messages.empty());
}
