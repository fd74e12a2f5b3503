// MIDI in end to end through a JACK server with its dummy driver: a source of the test's sends
// controls, notes, a bend and a program change; demohost lists the source, opens it, and gives
// the events in order and the controls' latest values.

#include "support/run.h"

#include <RtMidi.h>
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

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

TEST(Midi, EventsAndHeldControlsFromAJackSource)
{
    JackServer jack("demohost-midi-" + std::to_string(getpid()));
    RtMidiOut source(RtMidi::UNIX_JACK, "midi-test");
    source.openVirtualPort("source");
    ScriptDir dir;
    dir.Write("res/main.lua", R"(
        local host = require "demohost"
        function initialize()
            OpenWindow(64, 64, "midi")
            print("sources " .. table.concat(host.midi_inputs(), "|"))
            print("nothing", host.midi("no such source"))
            print("opened", host.midi("MIDI-TEST"))
            print("before", host.control(7))
        end
        function update()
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
    // JACK makes the connection on its own thread: the first message waits for it.
    for (int i = 0; i < 100 && CommandOutput("jack_lsp -c midi-test:source").find("demohost") ==
                                   std::string::npos;
         i++)
        usleep(50000);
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
    EXPECT_EQ(Lines(out, "event "),
              (std::vector<std::string>{"control 3 7 1.0000", "note 1 60 0.7874", "note 1 60 0.0000",
                                        "bend 1 0 1.0000", "control 1 7 0.0000", "program 5 5 0.0000"}))
        << out;
    EXPECT_NE(out.find("held\t0\t1\t0\tnil\n"), std::string::npos) << out;
}
