// The analyses of what is heard on the music's path, end to end: a click track at 120 BPM played
// by demohost, its onsets counted frame by frame, its tempo found, its levels up.

#include "support/audio_files.h"
#include "support/run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <cstdio>

TEST(Heard, AClickTrackPlayedGivesItsOnsetsTempoAndLevels)
{
    ScriptDir dir;
    std::vector<double> clicks;
    for (double at = 0.25; at < 8; at += 0.5)
        clicks.push_back(at);
    std::filesystem::copy_file(WriteBursts("clicks.wav", 8, clicks, 0.02, 1000, 0.8),
                               std::filesystem::path(dir.Path()) / "res" / "clicks.wav");
    dir.Write("res/main.lua", R"(
        local host = require "demohost"
        local onsets, loudest, taps = 0, 0, 0
        function initialize()
            OpenWindow(64, 64, "heard")
            print("before", host.tempo(), host.onsets())
            PlayMusic("res/clicks.wav")
        end
        function update(time)
            local count = host.onsets()
            onsets = onsets + count
            local level = host.levels()
            loudest = math.max(loudest, level)
            if time >= 7.9 then
                local bpm, phase, confidence = host.tempo()
                print(string.format("onsets %d loudest %.2f bpm %.1f confidence %.2f", onsets,
                                    loudest, bpm or 0, confidence or 0))
                Quit()
            end
        end
    )");
    RunResult run = RunDemohost(dir, {}, 60);
    ASSERT_EQ(run.exit_code, 0) << run.out;
    EXPECT_NE(run.out.find("before\tnil\t0\t0\n"), std::string::npos) << run.out;
    std::vector<std::string> lines = Lines(run.out, "onsets ");
    ASSERT_EQ(lines.size(), 1u) << run.out;
    int onsets = 0;
    double loudest = 0, bpm = 0, confidence = 0;
    sscanf(lines[0].c_str(), "%d loudest %lf bpm %lf confidence %lf", &onsets, &loudest, &bpm,
           &confidence);
    // The clicks heard by 7.9 s of frame time, the sound starting a little after the first frame.
    EXPECT_GE(onsets, 14) << run.out;
    EXPECT_LE(onsets, 16) << run.out;
    EXPECT_GT(loudest, 0.9) << run.out;
    EXPECT_NEAR(bpm, 120, 2) << run.out;
    EXPECT_GT(confidence, 0.3) << run.out;
}
