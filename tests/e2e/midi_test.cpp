// MIDI in end to end through a JACK server with its dummy driver: a source of the test's sends
// controls, notes, a bend and a program change; demohost lists the source, opens it, and gives
// the events in order and the controls' latest values. In demohost-live, MIDI and OSC go on
// unbroken across a reload.

#include "support/run.h"
#include "support/udp_socket.h"

#include <RtMidi.h>
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>

// A JACK server of the test's own name, with the dummy driver, until the object goes.
class JackServer {
public:
    explicit JackServer(const std::string& name) : name_(name)
    {
        setenv("JACK_DEFAULT_SERVER", name.c_str(), 1);
        setenv("JACK_NO_AUDIO_RESERVATION", "1", 1);
        pid_ = fork();
        if (pid_ == 0) {
            freopen("/dev/null", "w", stdout);
            freopen("/dev/null", "w", stderr);
            execlp("jackd", "jackd", "--no-realtime", "-n", name.c_str(), "-d", "dummy", "-r",
                   "44100", "-p", "256", static_cast<char*>(nullptr));
            _exit(127);
        }
        for (int i = 0; i < 100 && system("jack_lsp >/dev/null 2>&1") != 0; i++)
            usleep(50000);
    }
    ~JackServer()
    {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
        unsetenv("JACK_DEFAULT_SERVER");
    }

private:
    std::string name_;
    pid_t pid_ = -1;
};

// Sends control 0 on channel 16 every 50 ms until `run` prints `heard`: JACK connects the source
// to demohost on its own thread, and only a message that comes through shows that it carries them.
static bool PingUntilHeard(RtMidiOut& source, const BackgroundRun& run, const std::string& heard)
{
    std::vector<unsigned char> ping{0xBF, 0, 0};
    for (int i = 0; i < 200; i++) {
        source.sendMessage(&ping);
        if (run.WaitFor(heard, 0.05))
            return true;
    }
    return false;
}

TEST(Midi, EventsAndHeldControlsFromAJackSource)
{
    JackServer jack("demohost-midi-" + std::to_string(getpid()));
    RtMidiOut source(RtMidi::UNIX_JACK, "midi-test");
    source.openVirtualPort("source");
    ScriptDir dir;
    dir.Write("res/main.lua", R"(
        local host = require "demohost"
        local opened
        -- Tried again each frame until the source answers: a busy JACK server may not at once.
        local function open()
            opened = host.midi("MIDI-TEST")
            if opened then print("opened", opened) print("before", host.control(7)) end
        end
        function initialize()
            OpenWindow(64, 64, "midi")
            print("sources " .. table.concat(host.midi_inputs(), "|"))
            print("nothing", host.midi("no such source"))
            open()
        end
        function update()
            if not opened then open() end
            for _, e in ipairs(host.midi_events()) do
                print(string.format("event %s %d %d %.4f", e.kind, e.channel, e.number, e.value))
                if e.kind == "program" then
                    print("held", host.control(7), host.control(7, 3), host.control(7, 1), host.control(1))
                    Quit()
                end
            end
        end
    )");
    BackgroundRun run(DEMOHOST_PATH, dir, {});
    ASSERT_TRUE(run.WaitFor("opened", 20)) << run.Output();
    ASSERT_TRUE(PingUntilHeard(source, run, "event control 16 0 ")) << run.Output();
    for (std::vector<unsigned char> message : std::vector<std::vector<unsigned char>>{
             {0xB2, 7, 127}, {0x90, 60, 100}, {0x90, 60, 0}, {0xE0, 0x7F, 0x7F}, {0xB0, 7, 0},
             {0xC4, 5}}) {
        source.sendMessage(&message);
        usleep(20000);
    }
    EXPECT_EQ(run.WaitForExit(20), 0) << run.Output();
    std::string out = run.Output();
    EXPECT_NE(out.find("sources "), std::string::npos);
    EXPECT_NE(out.find("midi-test:source"), std::string::npos) << out;
    EXPECT_NE(out.find("nothing\tnil\tno MIDI source is named like \"no such source\"\n"),
              std::string::npos) << out;
    EXPECT_NE(out.find("opened\tmidi-test:source\nbefore\tnil\n"), std::string::npos) << out;
    std::vector<std::string> events = Lines(out, "event ");
    events.erase(std::remove(events.begin(), events.end(), "control 16 0 0.0000"), events.end());
    EXPECT_EQ(events,
              (std::vector<std::string>{"control 3 7 1.0000", "note 1 60 0.7874", "note 1 60 0.0000",
                                        "bend 1 0 1.0000", "control 1 7 0.0000", "program 5 5 0.0000"}))
        << out;
    EXPECT_NE(out.find("held\t0\t1\t0\tnil\n"), std::string::npos) << out;
}

// A script of generation `gen` that opens the source and the OSC port, says what it holds then,
// and prints every control 7 value and OSC number that comes.
static std::string ReloadedScript(const std::string& gen, int osc_port)
{
    return R"(
        local host = require "demohost"
        local opened
        -- Tried again each frame until the source answers: a busy JACK server may not at once.
        local function open()
            local held = host.control(7)
            opened = host.midi("midi-test")
            if opened then
                print(")" + gen + R"( opened", opened, host.osc()" + std::to_string(osc_port) +
           R"(), held and math.floor(held * 127 + 0.5))
            end
        end
        function initialize()
            OpenWindow(64, 64, "midi-reload")
            open()
        end
        function update()
            if not opened then open() end
            for _, e in ipairs(host.midi_events()) do
                print(e.number == 7 and "midi " .. math.floor(e.value * 127 + 0.5) or "ping")
            end
            for _, m in ipairs(host.osc_messages()) do print("osc " .. m[2]) end
        end
    )";
}

TEST(Midi, EventsValuesAndOscGoOnUnbrokenAcrossALiveReload)
{
    JackServer jack("demohost-midi-reload-" + std::to_string(getpid()));
    RtMidiOut source(RtMidi::UNIX_JACK, "midi-test");
    source.openVirtualPort("source");
    UdpSocket sender;
    int osc_port = FreeUdpPort();
    ScriptDir dir;
    dir.Write("res/main.lua", ReloadedScript("A", osc_port));
    BackgroundRun live(LIVE_PATH, dir, {});
    ASSERT_TRUE(live.WaitFor("A opened", 20)) << live.Output();
    ASSERT_TRUE(PingUntilHeard(source, live, "ping")) << live.Output();
    // A control and an OSC message every 10 ms, before, through and after the reload.
    int sent = 0, sent_after_reload = 0;
    for (; sent < 1000 && sent_after_reload < 30; sent++) {
        std::vector<unsigned char> control{0xB0, 7, static_cast<unsigned char>(sent % 128)};
        source.sendMessage(&control);
        sender.SendTo(osc_port, OscNumberMessage("/n", sent));
        usleep(10000);
        if (sent == 20)
            dir.Write("res/main.lua", ReloadedScript("B", osc_port));
        if (sent > 20 && live.Output().find("B opened") != std::string::npos)
            sent_after_reload++;
    }
    usleep(300000);
    live.Stop();
    std::string out = live.Output();
    ASSERT_EQ(sent_after_reload, 30) << out;
    // The second generation found the port open and the last value before it held.
    size_t reload = out.find("B opened\t");
    ASSERT_NE(reload, std::string::npos) << out;
    std::vector<std::string> before = Lines(out.substr(0, reload), "midi ");
    ASSERT_FALSE(before.empty()) << out;
    EXPECT_EQ(Lines(out, "B opened\t"),
              std::vector<std::string>{"midi-test:source\ttrue\t" + before.back()}) << out;
    // Every OSC message, once and in order.
    std::vector<std::string> osc = Lines(out, "osc ");
    ASSERT_EQ(osc.size(), static_cast<size_t>(sent)) << out;
    for (int i = 0; i < sent; i++)
        EXPECT_EQ(osc[i], std::to_string(i)) << i;
    // The MIDI values in order and none twice, the two either side of the reload one after the
    // other. Every one came in every run on an idle machine; a JACK server that a busy machine
    // keeps from running the client in time drops the messages of the cycles it missed, so away
    // from the reload a few may be missing.
    std::vector<std::string> after = Lines(out.substr(reload), "midi ");
    ASSERT_FALSE(after.empty()) << out;
    EXPECT_EQ(std::stoi(after.front()), (std::stoi(before.back()) + 1) % 128) << out;
    std::vector<std::string> midi = Lines(out, "midi ");
    EXPECT_GE(midi.size(), static_cast<size_t>(sent) * 9 / 10) << out;
    for (size_t i = 1, count = 0; i < midi.size(); i++) {
        count += static_cast<size_t>((std::stoi(midi[i]) - std::stoi(midi[i - 1]) + 128) % 128);
        EXPECT_NE(midi[i], midi[i - 1]) << i;
        EXPECT_LT(count, static_cast<size_t>(sent)) << i;
    }
}
