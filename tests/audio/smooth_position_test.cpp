// The smooth position against devices that ask for blocks unevenly: every frame moves by about
// the time between frames and stays close behind the sound, whatever the pattern of requests.

#include "audio/smooth_position.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

const double kBlock = 0.01;
const double kLength = 2.0;

// A device whose sound at time t stands at t - 3 ms (the loop's length wraps it); `requests`
// gives the times at which it asks for blocks, and request i finds i blocks heard. Frames read the position as
// the stream does: the last heard block's end carried on for at most one block, then smoothed.
struct FrameReads {
    std::vector<double> steps, behind;
};

static FrameReads ReadFrames(const std::vector<double>& requests, double frame_time, int frames)
{
    SmoothPosition smooth;
    FrameReads run;
    size_t next = 0;
    double heard = 0, heard_at = 0, last = -1;
    for (int i = 0; i < frames; i++) {
        double now = 0.2 + i * frame_time;
        for (; next < requests.size() && requests[next] <= now; next++) {
            heard = static_cast<double>(next) * kBlock;
            heard_at = requests[next];
        }
        double carried = heard + std::clamp(now - heard_at, 0.0, kBlock);
        double position = FollowHeard(smooth, std::fmod(carried, kLength), kBlock, kLength, now);
        double sound = std::fmod(now - 0.003, kLength);
        if (last >= 0)
            run.steps.push_back(std::remainder(position - last, kLength));
        run.behind.push_back(std::remainder(sound - position, kLength));
        last = position;
    }
    return run;
}

static std::vector<double> Requests(const std::function<double(int)>& at, int count)
{
    std::vector<double> times;
    for (int i = 0; i < count; i++)
        times.push_back(at(i));
    return times;
}

static double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Each pattern: steady requests a little late; blocks asked for in pairs; a start that takes
// five blocks at once and then goes on steadily; jitter of up to 4 ms either way.
TEST(SmoothPosition, MovesEveryFrameByTheTimeBetweenFramesAndStaysNearTheSound)
{
    const int n = 600;
    std::vector<std::vector<double>> patterns = {
        Requests([](int i) { return 0.003 + 0.0002 + i * kBlock; }, n),
        Requests([](int i) { return 0.003 + (i / 2) * 2 * kBlock + (i % 2) * 0.0002; }, n),
        Requests([](int i) { return i < 5 ? 0.003 : 0.003 + i * kBlock; }, n),
        Requests([](int i) { return 0.005 + i * kBlock + 0.004 * std::sin(i * 1.7); }, n),
    };
    for (double frame_time : {1 / 60.0, 1 / 144.0, 1 / 24.0}) {
        for (size_t p = 0; p < patterns.size(); p++) {
            FrameReads run = ReadFrames(patterns[p], frame_time, static_cast<int>(4.0 / frame_time));
            SCOPED_TRACE("pattern " + std::to_string(p) + ", frames of " +
                         std::to_string(frame_time));
            EXPECT_NEAR(Median(run.steps), frame_time, 0.001);
            EXPECT_GT(*std::min_element(run.steps.begin(), run.steps.end()), 0.0);
            // Past the first half second: never ahead of the sound by a block, and on average
            // within a few milliseconds of it.
            std::vector<double> settled(run.behind.begin() + static_cast<long>(0.5 / frame_time),
                                        run.behind.end());
            EXPECT_GE(*std::min_element(settled.begin(), settled.end()), -kBlock - 1e-9);
            EXPECT_LT(std::abs(Median(settled)), 0.008);
        }
    }
}

// A device that stalls for 150 ms (its sound stops too) and a seek-like jump: the position
// goes where the sound is rather than drifting there.
TEST(SmoothPosition, AJumpOfTheSoundIsFollowedAtOnce)
{
    SmoothPosition smooth;
    EXPECT_DOUBLE_EQ(FollowHeard(smooth, 0.5, kBlock, kLength, 10.0), 0.5);
    EXPECT_NEAR(FollowHeard(smooth, 0.516, kBlock, kLength, 10.016), 0.516, 1e-9);
    EXPECT_DOUBLE_EQ(FollowHeard(smooth, 1.4, kBlock, kLength, 10.032), 1.4);
    // Across the loop's end it runs on from the end into the start.
    smooth = {};
    FollowHeard(smooth, 1.99, kBlock, kLength, 20.0);
    EXPECT_NEAR(FollowHeard(smooth, 0.006, kBlock, kLength, 20.016), 0.006, 1e-9);
}
