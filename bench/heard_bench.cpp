// The analyses of what is heard: their cost per frame (a 60th of a second of sound fed, the
// onsets taken), and how many seconds of the repository's demo music (120 BPM) the tracker takes
// to find its tempo, as the counter "tempo_found_s".

#include "audio/heard_analysis.h"

#include <benchmark/benchmark.h>
#include <sndfile.h>

#include <cmath>
#include <string>
#include <vector>

// The demo's music, mixed to mono.
static std::vector<float> DemoMusic()
{
    std::string path = std::string(DEMOHOST_SOURCE_DIR) + "/res/music/four-chords.wav";
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    std::vector<float> mono;
    if (!file)
        return mono;
    std::vector<float> frames(static_cast<size_t>(info.frames * info.channels));
    sf_readf_float(file, frames.data(), info.frames);
    sf_close(file);
    for (sf_count_t i = 0; i < info.frames; i++) {
        float sum = 0;
        for (int c = 0; c < info.channels; c++)
            sum += frames[static_cast<size_t>(i * info.channels + c)];
        mono.push_back(sum / static_cast<float>(info.channels));
    }
    return mono;
}

static void BM_HeardAnalysisFrame(benchmark::State& state)
{
    static const std::vector<float> music = DemoMusic();
    if (music.empty()) {
        state.SkipWithError("no res/music/four-chords.wav: run tools/make_demo_assets.sh");
        return;
    }
    HeardAnalysis analysis;
    size_t at = 0;
    for (auto _ : state) {
        if (at + 735 > music.size())
            at = 0;
        analysis.Feed(music.data() + at, 735);
        benchmark::DoNotOptimize(analysis.TakeOnsets());
        at += 735;
    }
}
BENCHMARK(BM_HeardAnalysisFrame);

// From the start of the music: when the tempo first reads within 2 BPM of 120 and stays there.
static void BM_HeardTempoOnTheDemo(benchmark::State& state)
{
    static const std::vector<float> music = DemoMusic();
    double found = -1;
    for (auto _ : state) {
        HeardAnalysis analysis;
        found = -1;
        for (size_t at = 0; at + 735 <= music.size(); at += 735) {
            analysis.Feed(music.data() + at, 735);
            HeardTempo tempo;
            bool near = analysis.Tempo(tempo) && std::abs(tempo.bpm - 120) < 2;
            if (near && found < 0)
                found = analysis.Now();
            if (!near)
                found = -1;
        }
    }
    if (found < 0)
        state.SkipWithError("no steady tempo of 120 BPM found");
    state.counters["tempo_found_s"] = found;
}
BENCHMARK(BM_HeardTempoOnTheDemo)->Iterations(1);
