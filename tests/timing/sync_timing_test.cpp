// Music timing on a real-time audio server (the PulseAudio null sink that tests/pulse.sh starts in
// the build's pulse/ folder): syncs arrive when their point is heard (a recording of the sink's
// output dates it), from the first second on and without drift, the spectrum agrees with them,
// and the music's position moves every frame close to the sound heard.
// DEMOHOST_SYNC_SECONDS (default 40) sets how long the music plays, DEMOHOST_MUSIC_DELAY
// (default 2) how long after the device opened the later music starts.

#include "support/audio_files.h"
#include "support/music_events.h"
#include "timing/sink_recording.h"

#include "audio/audio_device.h"
#include "audio/music.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <numeric>
#include <thread>

class SyncTiming : public testing::Test {
protected:
    void SetUp() override
    {
        setenv("SDL_AUDIODRIVER", "pulseaudio", 1);
        setenv("XDG_RUNTIME_DIR", DEMOHOST_PULSE_DIR, 1);
        ASSERT_TRUE(OpenAudioDevice());
    }
    void TearDown() override { CloseAudioDevice(); }
};

static double SecondsFromEnvironment(const char* name, double fallback)
{
    const char* value = getenv(name);
    return value ? atof(value) : fallback;
}

// The music: a 2-second loop of bursts at 0, 0.5, 1.0 and 1.5 s, with syncs 'a', 'b' and 'c' at
// the last three.
static std::string WriteMarkedLoop()
{
    return WriteBursts("marks.wav", 2.0, {0.0, 0.5, 1.0, 1.5}, 0.05, 1000, 0.3);
}

// Sync n's point in the music, and its burst among the loop's onsets.
static double PointOfSync(size_t n) { return 2.0 * static_cast<double>(n / 3) + 0.5 * (n % 3 + 1); }
static size_t BurstOfSync(size_t n) { return n / 3 * 4 + n % 3 + 1; }

// A sync as it was delivered: seconds since the call on the wall clock, and seconds of sound the
// device had played since it opened.
struct DeliveredSync {
    double at, device;
};

// The syncs among the events seen, each checked to be the loop's next.
static std::vector<DeliveredSync> Syncs(const SeenEvents& seen, const std::vector<double>& device)
{
    std::vector<DeliveredSync> syncs;
    for (size_t i = 0; i < seen.size(); i++) {
        if (seen[i].first == "end")
            continue;
        EXPECT_EQ(seen[i].first, std::string(1, static_cast<char>('a' + syncs.size() % 3)));
        syncs.push_back({seen[i].second, device[i]});
    }
    return syncs;
}

struct LatenessFigures {
    double median, low, high, drift;  // drift: the last ten's mean less the first ten's
};

static LatenessFigures Figures(std::vector<double> lateness)
{
    auto mean = [](auto first, auto last) {
        return std::accumulate(first, last, 0.0) / static_cast<double>(last - first);
    };
    size_t ten = std::min<size_t>(10, lateness.size() / 2);
    LatenessFigures f{};
    f.drift = mean(lateness.end() - ten, lateness.end()) -
              mean(lateness.begin(), lateness.begin() + ten);
    std::sort(lateness.begin(), lateness.end());
    f.median = lateness[lateness.size() / 2];
    f.low = lateness.front();
    f.high = lateness.back();
    return f;
}

static void Print(const char* clock, const LatenessFigures& f, double seconds)
{
    printf("%s: lateness median %.1f ms, min %.1f, max %.1f; drift %.2f ms (%.2f ms a minute)\n",
           clock, 1e3 * f.median, 1e3 * f.low, 1e3 * f.high, 1e3 * f.drift,
           1e3 * f.drift * 60 / seconds);
}

// The music started `delay` seconds after the device opened and played `seconds` of sound. Each
// sync's lateness counts from when its burst was played, as the sink's recording dates it, and
// from the call plus the sync's time on the device's clock (the sound it has played). The wall
// clock from the call is printed too: it shows what the server lost when a busy machine starved
// the stream, which delays the sound and its syncs alike.
static void ExpectSyncsOnTime(double delay, double seconds)
{
    std::string path = WriteMarkedLoop();
    std::this_thread::sleep_for(std::chrono::duration<double>(delay));
    SinkRecording recording;
    MusicEventLog log;
    Clock::time_point call = Clock::now();
    double device_call = SecondsHeard();
    ASSERT_EQ(log.lua.Run("PlayMusicWithSync('" + path + "', {0.5, 'a', 1.0, 'b', 1.5, 'c'})"), "");
    std::vector<DeliveredSync> syncs =
        Syncs(log.CollectUntilHeard(device_call + seconds, call), log.device_seconds);
    // A burst is 50 ms long, 45 ms of it above the threshold, and the next follows 450 ms after
    // its end: a sound begins after 300 ms of quiet, and only once the last had 40 ms of sound.
    ASSERT_GE(syncs.size(), 20u);
    std::vector<double> onsets =
        recording.Onsets(call, 0.05, 0.3, 0.04, BurstOfSync(syncs.size() - 1) + 1);
    ASSERT_GT(onsets.size(), BurstOfSync(syncs.size() - 1));
    std::vector<double> heard, device, wall;
    for (size_t n = 0; n < syncs.size(); n++) {
        heard.push_back(syncs[n].at - onsets[BurstOfSync(n)]);
        device.push_back(syncs[n].device - device_call - PointOfSync(n));
        wall.push_back(syncs[n].at - PointOfSync(n));
    }
    printf("%zu syncs over %.0f s, music started %.0f s after the device opened and heard %.1f ms "
           "after the call\n",
           syncs.size(), seconds, delay, 1e3 * onsets[0]);
    LatenessFigures h = Figures(heard), d = Figures(device);
    Print("heard", h, seconds);
    Print("device clock", d, seconds);
    Print("wall clock", Figures(wall), seconds);
    // A block waits for its end, and the music starts with the block after the call's; the poll
    // that delivers them may wait for a core on a busy machine. No sync comes before its sound is
    // played. The median of the syncs after their sounds is held to the margin, not each one: a
    // busy machine that takes the device's thread off its core between a sound and its sync, for
    // longer than the margin, makes that sync late (the device's clock waits with it).
    const double block = static_cast<double>(kAudioBlockFrames) / kAudioRate;
    const double poll = 0.025;
    EXPECT_GE(h.low, 0.0);
    EXPECT_LE(h.median, 3 * block + poll);
    EXPECT_GE(d.low, 0.0);
    EXPECT_LE(d.high, 3 * block + poll);
    EXPECT_LE(d.high - d.low, 2 * block + poll);
    EXPECT_LE(std::abs(d.drift), 0.010);
}

TEST_F(SyncTiming, MusicStartedAtOnceIsOnTimeWithoutDrift)
{
    ExpectSyncsOnTime(0, SecondsFromEnvironment("DEMOHOST_SYNC_SECONDS", 40));
}

TEST_F(SyncTiming, MusicStartedLaterIsOnTime)
{
    ExpectSyncsOnTime(SecondsFromEnvironment("DEMOHOST_MUSIC_DELAY", 2), 14);
}

TEST_F(SyncTiming, SpectrumInsideEachSyncIsThatSyncsTone)
{
    ExpectSpectrumFollowsSyncs(10);
}

// A frame's reading of the music's position: seconds since the call, and the position.
struct PositionRead {
    double at, position;
};

// The position read every 16 ms as a 60 Hz frame loop reads it, for `frames` frames, with the
// loop's wraps taken out.
static std::vector<PositionRead> ReadPositions(Clock::time_point call, int frames)
{
    std::vector<PositionRead> reads;
    double wraps = 0;
    for (int i = 0; i < frames; i++) {
        double position = 0, length = 0;
        EXPECT_TRUE(HoldMusicPosition(position, length));
        if (!reads.empty() && position + wraps < reads.back().position - 1.0)
            wraps += length;
        reads.push_back({SecondsSince(call), position + wraps});
        std::this_thread::sleep_for(std::chrono::milliseconds(16));
    }
    return reads;
}

// The position read at `at` seconds after the call, between the reads about it.
static double PositionAt(const std::vector<PositionRead>& reads, double at)
{
    for (size_t i = 1; i < reads.size(); i++)
        if (reads[i].at >= at) {
            const PositionRead &a = reads[i - 1], &b = reads[i];
            return a.position + (b.position - a.position) * (at - a.at) / (b.at - a.at);
        }
    return reads.back().position;
}

TEST_F(SyncTiming, ThePositionMovesEveryFrameCloseToTheSoundHeard)
{
    std::string path = WriteMarkedLoop();
    SinkRecording recording;
    MusicEventLog log;
    Clock::time_point call = Clock::now();
    ASSERT_EQ(log.lua.Run("PlayMusic('" + path + "')"), "");
    // Past the start, whose first blocks hold the position until they are heard.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    std::vector<PositionRead> reads = ReadPositions(call, 240);
    std::vector<double> onsets = recording.Onsets(call, 0.05, 0.3, 0.04, 9);
    ASSERT_GT(onsets.size(), 8u);

    // A virtual machine may stop its threads for tens of milliseconds (here: a 16 ms sleep took
    // up to 88 ms idle); the sound server stops with them, and the position then waits for it a
    // frame or two, as it should. The tenth of a second after a read that came more than 16 ms
    // late is left out, and said; a stall of the server alone shows as a frame standing still,
    // of which one in a hundred is let pass.
    std::vector<double> stalls;
    for (size_t i = 1; i < reads.size(); i++)
        if (reads[i].at - reads[i - 1].at > 0.032)
            stalls.push_back(reads[i].at);
    auto after_stall = [&](double at) {
        return std::any_of(stalls.begin(), stalls.end(),
                           [&](double s) { return at >= s - 0.02 && at < s + 0.1; });
    };
    // Each frame's step against the time between the reads: a position that moves in blocks
    // steps by none, one or two of them instead.
    std::vector<double> steps, misses;
    size_t still = 0;
    for (size_t i = 1; i < reads.size(); i++) {
        if (after_stall(reads[i].at))
            continue;
        steps.push_back(reads[i].position - reads[i - 1].position);
        misses.push_back(std::abs(steps.back() - (reads[i].at - reads[i - 1].at)));
        still += steps.back() <= 0;
    }
    EXPECT_LE(still, steps.size() / 100) << "frames standing still";
    ASSERT_GT(steps.size(), reads.size() * 3 / 4) << stalls.size() << " stalls of the machine";
    // Each burst's sound against the position read when it was heard: burst k is at 0.5 k s.
    std::vector<double> offsets;
    for (size_t k = 0; k < onsets.size(); k++)
        if (onsets[k] > reads.front().at && onsets[k] < reads.back().at && !after_stall(onsets[k]))
            offsets.push_back(PositionAt(reads, onsets[k]) - 0.5 * static_cast<double>(k));
    ASSERT_GE(offsets.size(), 4u);
    double mean = std::accumulate(offsets.begin(), offsets.end(), 0.0) / offsets.size();
    std::sort(steps.begin(), steps.end());
    std::sort(misses.begin(), misses.end());
    std::sort(offsets.begin(), offsets.end());
    printf("position step per frame: median %.2f ms, min %.2f, max %.2f; off the time between "
           "frames: median %.2f ms, max %.2f; ahead of the sound heard: mean %.2f ms, min %.2f, "
           "max %.2f (%zu sounds; %zu stalls of the machine left out)\n",
           1e3 * steps[steps.size() / 2], 1e3 * steps.front(), 1e3 * steps.back(),
           1e3 * misses[misses.size() / 2], 1e3 * misses.back(), 1e3 * mean,
           1e3 * offsets.front(), 1e3 * offsets.back(), offsets.size(), stalls.size());
    // Never ahead by more than a block. Behind: this sink's requests for blocks come about 3 ms
    // after the sound they date, which no request can tell. On average within half a block
    // ahead: a machine that stalls dates some blocks by a request that came early (on this
    // virtual machine, idle, from 1.2 ms behind to 4.0 ms ahead over ten runs).
    const double block = static_cast<double>(kAudioBlockFrames) / kAudioRate;
    EXPECT_LE(misses[misses.size() / 2], 0.001);
    EXPECT_LE(offsets.back(), block);
    EXPECT_LE(mean, block / 2);
    EXPECT_GE(mean, -0.005);
}
