// A system stream's samples brought to one channel at our rate: channels averaged from each
// sample format, and a rate change that packets of any size give alike and that keeps a tone's
// pitch.

#include "platform/mono_samples.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

TEST(MonoSamples, ChannelsAreAveragedFromEachFormat)
{
    std::vector<float> mono;
    const float floats[] = {1.0f, 0.0f, -0.5f, -0.5f};
    Mixdown(floats, 2, 2, SampleKind::kFloat32, mono);
    EXPECT_EQ(mono, (std::vector<float>{0.5f, -0.5f}));
    const int16_t shorts[] = {16384, -32768, 16384, 0, 0, 0};
    Mixdown(shorts, 2, 3, SampleKind::kInt16, mono);
    ASSERT_EQ(mono.size(), 2u);
    EXPECT_FLOAT_EQ(mono[0], (0.5f - 1.0f + 0.5f) / 3);
    EXPECT_FLOAT_EQ(mono[1], 0.0f);
    const int32_t ints[] = {1073741824, -2147483647 - 1};
    Mixdown(ints, 2, 1, SampleKind::kInt32, mono);
    EXPECT_EQ(mono, (std::vector<float>{0.5f, -1.0f}));
}

// The samples `in` converted in packets of random sizes, joined.
static std::vector<float> InPackets(const std::vector<float>& in, double from, double to)
{
    RateChange change(from, to);
    std::vector<float> joined, packet, out;
    srand(7);
    for (size_t at = 0; at < in.size();) {
        size_t size = std::min(in.size() - at, static_cast<size_t>(rand() % 700));
        packet.assign(in.begin() + static_cast<long>(at), in.begin() + static_cast<long>(at + size));
        change.Convert(packet, out);
        joined.insert(joined.end(), out.begin(), out.end());
        at += size;
    }
    return joined;
}

TEST(MonoSamples, ARateChangeGivesTheSameInAnyPacketsAndKeepsThePitch)
{
    // A second of 1 kHz at 48,000 samples a second.
    std::vector<float> tone(48000);
    for (size_t i = 0; i < tone.size(); i++)
        tone[i] = static_cast<float>(std::sin(2 * M_PI * 1000 * static_cast<double>(i) / 48000));
    std::vector<float> whole;
    RateChange(48000, 44100).Convert(tone, whole);
    EXPECT_EQ(InPackets(tone, 48000, 44100), whole);
    ASSERT_NEAR(static_cast<double>(whole.size()), 44100, 1);
    // Each result is the tone at its time at 44,100, within what a straight line between two of
    // its samples misses.
    for (size_t j = 0; j < whole.size(); j += 97)
        EXPECT_NEAR(whole[j], std::sin(2 * M_PI * 1000 * static_cast<double>(j) / 44100), 0.003) << j;
    // The same rate gives the samples themselves.
    std::vector<float> same = InPackets(tone, 44100, 44100);
    ASSERT_EQ(same.size(), tone.size() - 1);
    EXPECT_TRUE(std::equal(same.begin(), same.end(), tone.begin()));
}
