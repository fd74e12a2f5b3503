// OSC end to end over 127.0.0.1: demohost listening, messages of every type, a bundle and a
// malformed packet sent to it, a message it sends to itself and one it sends back.

#include "osc/osc_packet.h"
#include "support/run.h"
#include "support/udp_socket.h"

#include <gtest/gtest.h>

// Copies a byte array into a packet. The size is passed explicitly because the literals contain
// NUL bytes, where a string length would stop.
static std::vector<unsigned char> Packet(const char* bytes, size_t size)
{
    return std::vector<unsigned char>(bytes, bytes + size);
}

TEST(Osc, MessagesOfEveryKindABundleAndOneSentBackWhileAMalformedPacketIsDropped)
{
    UdpSocket sender, listener;
    int port = FreeUdpPort();
    ScriptDir dir;
    // The script reads its listening port and the test listener's port from its arguments. Port
    // 70000 is out of range; an address without a slash returns nil with a message; a table
    // argument raises an error that pcall catches as argument #4.
    dir.Write("res/main.lua", R"(
        local host = require "demohost"
        local port, back
        function initialize(args)
            OpenWindow(64, 64, "osc")
            port, back = tonumber(args[1]), tonumber(args[2])
            print("bad port", host.osc(70000))
            print("listening", host.osc(port))
            print("sent", host.osc_send("127.0.0.1", port, "/self", 7, 0.5, "text", "a\0b", true, false, nil))
            print("no slash", host.osc_send("127.0.0.1", port, "self"))
            print("table", pcall(host.osc_send, "127.0.0.1", port, "/t", {}))
        end
        local function show(v)
            return type(v) == "string" and '"' .. (v:gsub("%z", "<nul>")) .. '"' or tostring(v)
        end
        function update()
            for _, m in ipairs(host.osc_messages()) do
                local parts = {}
                for i = 1, m.n do parts[i] = show(m[i]) end
                print("message " .. table.concat(parts, " "))
                if m[1] == "/reply" then print("replied", host.osc_send("127.0.0.1", back, "/back", m[2] * 2, "ok")) end
                if m[1] == "/quit" then Quit() end
            end
        end
    )");
    // show quotes strings and prints embedded NULs as <nul>. m.n is used instead of the length
    // operator so trailing nils are still counted.
    BackgroundRun run(DEMOHOST_PATH, dir, {std::to_string(port), std::to_string(listener.Port())});
    // The self-sent message shows the port is listening before the test sends anything to it.
    ASSERT_TRUE(run.WaitFor("message \"/self\"", 20)) << run.Output();
    // int32, float32, string, blob, true, false, nil, int64, double, after the tags ",ifsbTFNhd".
    static const char kTypes[] =
        "/types\0\0,ifsbTFNhd\0\0" "\xff\xff\xff\xfe" "\x3e\x80\x00\x00" "hi\0\0" "\0\0\0\x03xyz\0"
        "\0\0\0\0\0\0\0\x05" "\x40\x09\x21\xfb\x54\x44\x2d\x18";
    // sizeof minus 1 drops the NUL that ends the string literal.
    sender.SendTo(port, Packet(kTypes, sizeof kTypes - 1));
    // An int32 announced and missing.
    sender.SendTo(port, Packet("/bad\0\0\0\0,i\0\0", 12));
    static const char kBundle[] = "#bundle\0\0\0\0\0\0\0\0\x01" "\0\0\0\x08/one\0\0\0\0"
                                  "\0\0\0\x0c/two\0\0\0\0,\0\0\0";
    sender.SendTo(port, Packet(kBundle, sizeof kBundle - 1));
    sender.SendTo(port, OscNumberMessage("/reply", 21));
    // /quit is sent only after the reply has come back, so the program is still running when it
    // answers /reply.
    std::vector<unsigned char> back = listener.Receive();
    sender.SendTo(port, OscNumberMessage("/quit", 0));
    EXPECT_EQ(run.WaitForExit(20), 0) << run.Output();

    std::string out = run.Output();
    EXPECT_NE(out.find("bad port\tnil\tthe port must be 1 to 65535\n"), std::string::npos) << out;
    EXPECT_NE(out.find("listening\ttrue\n"), std::string::npos) << out;
    EXPECT_NE(out.find("sent\ttrue\nno slash\tnil\tan OSC address starts with /\ntable\tfalse\t"),
              std::string::npos) << out;
    EXPECT_NE(out.find("bad argument #4 to '"), std::string::npos) << out;
    EXPECT_NE(out.find("' (a table cannot be sent)\n"), std::string::npos) << out;
    std::vector<std::string> messages = Lines(out, "message ");
    std::vector<std::string> expected = {
        R"("/self" 7 0.5 "text" "a<nul>b" true false nil)",
        R"("/types" -2 0.25 "hi" "xyz" true false nil 5 3.1415926535898)",
        R"("/one")", R"("/two")", R"("/reply" 21)", R"("/quit" 0)"};
    EXPECT_EQ(messages, expected) << out;
    // The announced but missing int32 makes /bad malformed: it is reported once and adds no
    // message line.
    EXPECT_EQ(Count(out, "OSC error: 1 malformed packet dropped\n"), 1u) << out;

    std::vector<OscMessage> reply;
    ASSERT_TRUE(ReadOscPacket(back.data(), back.size(), reply));
    ASSERT_EQ(reply.size(), 1u);
    EXPECT_EQ(reply[0].address, "/back");
    ASSERT_EQ(reply[0].arguments.size(), 2u);
    // The script doubled the 21 from /reply, so the reply carries 42.
    EXPECT_EQ(reply[0].arguments[0].number, 42);
    EXPECT_EQ(reply[0].arguments[1].text, "ok");
}
