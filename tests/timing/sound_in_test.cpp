// Sound in, end to end on the PulseAudio null sink: a file played into the sink with paplay and
// taken by demohost from the sink's monitor: a tone at its bin in the spectrum with the levels
// rising and falling with it, silence without onsets, and a click track at 120 BPM with one onset
// a click and its tempo found, though the script holds up two frames for 0.6 s each.

#include "support/audio_files.h"
#include "support/run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>

// One second of a sine at bin 40 (1,722.7 Hz) at half scale, a second of silence, then clicks
// (a decaying 1 kHz burst) every half second for eight seconds, and a second and a half of
// silence.
static std::string WriteToneSilenceClicks()
{
    const double rate = 44100;
    std::vector<float> samples(static_cast<size_t>(11.5 * rate));
    for (size_t i = 0; i < static_cast<size_t>(rate); i++)
        samples[i] = static_cast<float>(0.5 * std::sin(2 * M_PI * 40 * rate / 1024 * static_cast<double>(i) / rate));
    for (double at = 2.25; at < 10; at += 0.5)
        for (size_t i = 0; i < 2000; i++)
            samples[static_cast<size_t>(at * rate) + i] = static_cast<float>(
                0.8 * std::exp(-static_cast<double>(i) / 300) * std::sin(2 * M_PI * 1000 * static_cast<double>(i) / rate));
    return WriteSamples("tone-silence-clicks.wav", samples);
}

struct Frame {
    double time;
    int bin, onsets;
    double level, bpm;
};

TEST(SoundIn, TheSinksMonitorGivesTheToneItsLevelsAndTheClicksOnsetsAndTempo)
{
    setenv("XDG_RUNTIME_DIR", DEMOHOST_PULSE_DIR, 1);
    std::string file = WriteToneSilenceClicks();
    ScriptDir dir;
    dir.Write("res/main.lua", R"(
        local host = require "demohost"
        local held_at_5, held_at_7
        function initialize()
            OpenWindow(64, 64, "sound-in")
            print("inputs " .. table.concat(host.inputs(), "|"))
            print("listening", host.listen("MONITOR"))
            print("nothing", host.listen("no such input"))
        end
        function update(time)
            local s, best, bin = GetSpectrum(), 0, 0
            for i = 1, 512 do if s[i] > best then best, bin = s[i], i - 1 end end
            local level = host.levels()
            print(string.format("frame %.3f %d %.3f %d %.1f", time, bin, level, host.onsets(), host.tempo() or 0))
            if io.open("quit") then Quit() end
            -- A frame held up, as a busy machine may do, while the clicks play.
            if time > 5 and not held_at_5 or time > 7 and not held_at_7 then
                if time > 7 then held_at_7 = true else held_at_5 = true end
                local until_time = os.clock() + 0.6
                while os.clock() < until_time do end
            end
        end
    )");
    BackgroundRun run(DEMOHOST_PATH, dir, {});
    ASSERT_TRUE(run.WaitFor("frame ", 20)) << run.Output();
    std::string play = "paplay '" + file + "'";
    ASSERT_EQ(system(play.c_str()), 0);
    // The last click through the sink and its monitor, which may come late on a busy machine.
    for (int i = 0; i < 50; i++) {
        int onsets = 0;
        for (const std::string& line : Lines(run.Output(), "frame "))
            onsets += atoi(line.substr(line.find(' ', line.find(' ', line.find(' ') + 1) + 1)).c_str());
        if (onsets >= 16)
            break;
        usleep(100000);
    }
    dir.Write("quit", "");
    ASSERT_EQ(run.WaitForExit(10), 0) << run.Output();
    unsetenv("XDG_RUNTIME_DIR");

    std::string out = run.Output();
    ASSERT_EQ(Lines(out, "inputs ").size(), 1u) << out.substr(0, 400);
    EXPECT_NE(Lines(out, "inputs ")[0].find("Monitor of Null Output"), std::string::npos);
    EXPECT_NE(out.find("listening\tMonitor of Null Output\n"), std::string::npos) << out.substr(0, 400);
    EXPECT_NE(out.find("nothing\tnil\tno sound input is named like \"no such input\"\n"), std::string::npos);
    std::vector<Frame> frames;
    for (const std::string& line : Lines(out, "frame ")) {
        Frame f{};
        sscanf(line.c_str(), "%lf %d %lf %d %lf", &f.time, &f.bin, &f.level, &f.onsets, &f.bpm);
        frames.push_back(f);
    }
    // The tone: its frames, at bin 40 and loud.
    auto tone_start = std::find_if(frames.begin(), frames.end(), [](const Frame& f) { return f.bin == 40 && f.level > 0.5; });
    ASSERT_NE(tone_start, frames.end()) << out;
    double start = tone_start->time;
    // Where the tone ends as heard: the sound server may deliver late on a busy machine, so the
    // silence after it is timed from there.
    auto tone_end = std::find_if(tone_start, frames.end(), [&](const Frame& f) { return f.time > start + 0.5 && f.level < 0.9; });
    ASSERT_NE(tone_end, frames.end()) << out;
    double end = tone_end->time;
    int tone_frames = 0, onsets_in_silence = 0, clicks = 0;
    std::vector<double> click_times;
    std::vector<bool> after_held_frame;
    for (size_t i = 0; i < frames.size(); i++) {
        const Frame& f = frames[i];
        double t = f.time - start;
        tone_frames += t > 0.1 && t < 0.9 && f.bin == 40 && f.level > 0.5;
        // 0.7 s after the tone the level has fallen (by a time constant of 0.25 s); the silence
        // after it gives no onset.
        if (f.time > end + 0.7 && f.time < end + 1.05) {
            EXPECT_LT(f.level, 0.1) << f.time - end;
            onsets_in_silence += f.onsets;
        }
        if (f.time > end + 1.05 && f.onsets > 0) {
            clicks += f.onsets;
            click_times.insert(click_times.end(), static_cast<size_t>(f.onsets), f.time);
            after_held_frame.insert(after_held_frame.end(), static_cast<size_t>(f.onsets),
                                    f.time - frames[i - 1].time > 0.1);
        }
    }
    EXPECT_GT(tone_frames, 30);
    EXPECT_EQ(onsets_in_silence, 0);
    // Every click, those heard while a frame was held up among them.
    EXPECT_EQ(clicks, 16) << out;
    // The clicks lie on a grid of half a second: each report's time less its place on the grid,
    // within 50 ms of the median of them all (the sink's monitor delivers in blocks whose timing
    // wavers by tens of milliseconds). A report after a stall of the frames is as late as the
    // stall, and so is any after the sound server stood still on a busy machine (the level
    // unchanged for 0.1 s while the frames went on): the grid is not checked then, and that is said.
    std::vector<double> offsets;
    for (size_t i = 0; i < click_times.size(); i++)
        offsets.push_back(click_times[i] - 0.5 * static_cast<double>(i));
    ASSERT_FALSE(offsets.empty());
    std::vector<double> sorted = offsets;
    std::sort(sorted.begin(), sorted.end());
    double grid = sorted[sorted.size() / 2];
    int server_stalls = 0;
    for (size_t i = 1, since = 0; i < frames.size(); i++) {
        if (frames[i].level != frames[i - 1].level || frames[i].time - frames[i - 1].time > 0.1)
            since = i;
        else if (frames[i].time - frames[since].time > 0.1 && frames[i].time > end + 1.05 &&
                 frames[i].time <= click_times.back())
            server_stalls += frames[i - 1].time - frames[since].time <= 0.1;
    }
    if (server_stalls > 0) {
        printf("the sound server stood still %d times: the clicks' grid is not checked\n", server_stalls);
    } else {
        for (size_t i = 0; i < offsets.size(); i++) {
            if (!after_held_frame[i]) {
                EXPECT_NEAR(offsets[i], grid, 0.05) << i;
            }
        }
    }
    EXPECT_NEAR(frames.back().bpm, 120, 2);
}
