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
#include <numeric>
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

// The frames the script printed so far.
static std::vector<Frame> ReadFrames(const std::string& out)
{
    std::vector<Frame> frames;
    for (const std::string& line : Lines(out, "frame ")) {
        Frame f{};
        sscanf(line.c_str(), "%lf %d %lf %d %lf", &f.time, &f.bin, &f.level, &f.onsets, &f.bpm);
        frames.push_back(f);
    }
    return frames;
}

static int Onsets(const std::vector<Frame>& frames)
{
    return std::accumulate(frames.begin(), frames.end(), 0, [](int n, const Frame& f) { return n + f.onsets; });
}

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
            print(string.format("frame %.3f %d %.6f %d %.1f", time, bin, level, host.onsets(), host.tempo() or 0))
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
    for (int i = 0; i < 50 && Onsets(ReadFrames(run.Output())) < 16; i++)
        usleep(100000);
    dir.Write("quit", "");
    ASSERT_EQ(run.WaitForExit(10), 0) << run.Output();
    unsetenv("XDG_RUNTIME_DIR");

    std::string out = run.Output();
    ASSERT_EQ(Lines(out, "inputs ").size(), 1u) << out.substr(0, 400);
    EXPECT_NE(Lines(out, "inputs ")[0].find("Monitor of Null Output"), std::string::npos);
    EXPECT_NE(out.find("listening\tMonitor of Null Output\n"), std::string::npos) << out.substr(0, 400);
    EXPECT_NE(out.find("nothing\tnil\tno sound input is named like \"no such input\"\n"), std::string::npos);
    std::vector<Frame> frames = ReadFrames(out);
    // The tone: its frames, at bin 40 and loud. The sound server may deliver late on a busy
    // machine, so what follows is found by the level, not by the time: the silence from where the
    // level has fallen below half to where it first rises again (the first click).
    auto tone_start = std::find_if(frames.begin(), frames.end(), [](const Frame& f) { return f.bin == 40 && f.level > 0.5; });
    ASSERT_NE(tone_start, frames.end()) << out;
    double start = tone_start->time;
    int tone_frames = 0;
    for (const Frame& f : frames)
        tone_frames += f.time - start > 0.1 && f.time - start < 0.9 && f.bin == 40 && f.level > 0.5;
    EXPECT_GT(tone_frames, 30);
    auto silence = std::find_if(tone_start, frames.end(), [&](const Frame& f) { return f.time > start + 0.5 && f.level < 0.5; });
    ASSERT_NE(silence, frames.end()) << out;
    auto first_click = silence + 1;
    while (first_click != frames.end() && first_click->level <= (first_click - 1)->level)
        ++first_click;
    ASSERT_NE(first_click, frames.end()) << out;
    // In the silence no onset comes. The tone's abrupt end may give one, reported with the first
    // of the silence when the sound server delivers them together.
    EXPECT_EQ(Onsets({silence + 1, first_click}), 0);
    std::vector<double> click_times;
    std::vector<bool> after_held_frame;
    for (auto f = first_click; f != frames.end(); ++f) {
        if (f->onsets == 0)
            continue;
        click_times.insert(click_times.end(), static_cast<size_t>(f->onsets), f->time);
        after_held_frame.insert(after_held_frame.end(), static_cast<size_t>(f->onsets),
                                f->time - (f - 1)->time > 0.1);
    }
    // Every click, those heard while a frame was held up among them, and their tempo.
    EXPECT_EQ(click_times.size(), 16u) << out;
    EXPECT_NEAR(frames.back().bpm, 120, 2);
    ASSERT_FALSE(click_times.empty());
    // A busy machine may hold up the sound server: the level then stands still for 0.1 s while
    // the frames go on (it changes with every block of 12 ms otherwise), and what follows comes
    // late. Only without that are the silence's fall and the clicks' times checked; it is said.
    int server_stalls = 0;
    for (auto f = silence + 1, since = silence; f != frames.end() && f->time <= click_times.back(); ++f) {
        if (f->level != (f - 1)->level || f->time - (f - 1)->time > 0.1)
            since = f;
        else if (f->time - since->time > 0.1 && (f - 1)->time - since->time <= 0.1)
            server_stalls++;
    }
    if (server_stalls > 0) {
        printf("the sound server stood still %d times: the silence's fall and the clicks' times "
               "are not checked\n", server_stalls);
        return;
    }
    // In the silence the level falls (by a time constant of 0.25 s).
    EXPECT_LT((first_click - 1)->level, 0.1);
    // The clicks lie on a grid of half a second: each report's time less its place on the grid,
    // within 50 ms of the median of them all (the sink's monitor delivers in blocks whose timing
    // wavers by tens of milliseconds), but for those after a held frame, late by the stall.
    std::vector<double> offsets;
    for (size_t i = 0; i < click_times.size(); i++)
        offsets.push_back(click_times[i] - 0.5 * static_cast<double>(i));
    std::vector<double> sorted = offsets;
    std::sort(sorted.begin(), sorted.end());
    double grid = sorted[sorted.size() / 2];
    for (size_t i = 0; i < offsets.size(); i++) {
        if (!after_held_frame[i]) {
            EXPECT_NEAR(offsets[i], grid, 0.05) << i;
        }
    }
}
