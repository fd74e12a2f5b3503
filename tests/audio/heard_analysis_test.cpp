// The analysis of what is heard, fed exactly: a click track's onsets and tempo, silence and a
// steady tone without onsets, the bands and their fall, and a tempo tapped by hand.

#include "audio/heard_analysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

const double kRate = 44100;

// A click (a 1 kHz burst decaying over 20 ms) every 60 / bpm seconds from `first`.
static std::vector<float> ClickTrack(double seconds, double bpm, double first = 0.25)
{
    std::vector<float> out(static_cast<size_t>(seconds * kRate));
    for (double at = first; at < seconds; at += 60 / bpm)
        for (size_t i = 0; i < 2000 && static_cast<size_t>(at * kRate) + i < out.size(); i++)
            out[static_cast<size_t>(at * kRate) + i] +=
                static_cast<float>(0.8 * std::exp(-static_cast<double>(i) / 300) * std::sin(2 * M_PI * 1000 * i / kRate));
    return out;
}

static std::vector<float> Tone(double seconds, double hz, double amplitude)
{
    std::vector<float> out(static_cast<size_t>(seconds * kRate));
    for (size_t i = 0; i < out.size(); i++)
        out[i] = static_cast<float>(amplitude * std::sin(2 * M_PI * hz * static_cast<double>(i) / kRate));
    return out;
}

// Feeds `samples` in frames of 735 (60 a second), calling `each` after every frame.
template <typename Each>
static void FeedFrames(HeardAnalysis& analysis, const std::vector<float>& samples, Each each)
{
    for (size_t at = 0; at < samples.size(); at += 735) {
        analysis.Feed(samples.data() + at, std::min<size_t>(735, samples.size() - at));
        each();
    }
}

TEST(HeardAnalysis, AClickTrackGivesOneOnsetAClickAndItsTempo)
{
    HeardAnalysis analysis;
    std::vector<double> onsets;
    double found_at = -1;
    HeardTempo tempo;
    FeedFrames(analysis, ClickTrack(12, 120), [&] {
        HeardOnsets frame = analysis.TakeOnsets();
        for (int i = 0; i < frame.count; i++)
            onsets.push_back(analysis.Now());
        if (frame.count) {
            EXPECT_GT(frame.strength, 0.3f);
        }
        if (found_at < 0 && analysis.Tempo(tempo) && std::abs(tempo.bpm - 120) < 2)
            found_at = analysis.Now();
    });
    // Clicks at 0.25, 0.75, ... 11.75 s: 24.
    ASSERT_EQ(onsets.size(), 24u);
    for (size_t i = 1; i < onsets.size(); i++)
        EXPECT_NEAR(onsets[i] - onsets[i - 1], 0.5, 0.02) << i;
    EXPECT_NEAR(onsets[0], 0.25, 0.04);
    ASSERT_GT(found_at, 0) << "no tempo of 120 found";
    EXPECT_LT(found_at, 6.0);
    ASSERT_TRUE(analysis.Tempo(tempo));
    EXPECT_NEAR(tempo.bpm, 120, 1);
    EXPECT_GT(tempo.confidence, 0.3);
    // The track ends 0.25 s after its last click: half a beat.
    EXPECT_NEAR(tempo.phase, 0.5, 0.1);
}

TEST(HeardAnalysis, SilenceAndASteadyToneGiveNoOnsetsAndTheBandsFollowTheSound)
{
    HeardAnalysis analysis;
    int onsets = 0;
    FeedFrames(analysis, std::vector<float>(44100 * 3), [&] { onsets += analysis.TakeOnsets().count; });
    EXPECT_EQ(onsets, 0);
    EXPECT_EQ(analysis.Levels().level, 0);
    HeardTempo tempo;
    EXPECT_FALSE(analysis.Tempo(tempo));

    // A quiet bass tone: its start may be an onset, nothing after; it fills the bass band.
    std::vector<float> tone = Tone(4, 100, 0.05);
    FeedFrames(analysis, std::vector<float>(tone.begin(), tone.begin() + 44100 / 4), [] {});
    analysis.TakeOnsets();
    FeedFrames(analysis, std::vector<float>(tone.begin() + 44100 / 4, tone.end()), [&] {
        onsets += analysis.TakeOnsets().count;
    });
    EXPECT_EQ(onsets, 0);
    HeardLevels on = analysis.Levels();
    EXPECT_GT(on.level, 0.9f);
    EXPECT_GT(on.bass, 0.9f);
    EXPECT_LT(on.high, 0.05f);

    // It stops: the levels fall, slower than they rose, to nothing within a second and a half.
    std::vector<float> silence(44100 / 10);
    FeedFrames(analysis, silence, [] {});
    EXPECT_GT(analysis.Levels().bass, 0.3f);
    EXPECT_LT(analysis.Levels().bass, 0.9f);
    FeedFrames(analysis, std::vector<float>(44100 * 3 / 2), [] {});
    EXPECT_LT(analysis.Levels().bass, 0.01f);
}

TEST(HeardAnalysis, FourTapsSetTheTempoWithABeatOnTheLast)
{
    HeardAnalysis analysis;
    std::vector<float> gap(static_cast<size_t>(0.6 * kRate));
    for (int tap = 0; tap < 3; tap++) {
        analysis.Tap();
        analysis.Feed(gap.data(), gap.size());
    }
    HeardTempo tempo;
    EXPECT_FALSE(analysis.Tempo(tempo)) << "three taps";
    analysis.Tap();
    ASSERT_TRUE(analysis.Tempo(tempo));
    EXPECT_NEAR(tempo.bpm, 100, 0.01);
    EXPECT_NEAR(tempo.phase, 0, 1e-9);
    EXPECT_EQ(tempo.confidence, 1);
    analysis.Feed(gap.data(), gap.size() / 2);
    ASSERT_TRUE(analysis.Tempo(tempo));
    EXPECT_NEAR(tempo.phase, 0.5, 0.01);
}
