// What is heard, analysed for the script: started by the first call that reads it, so that a
// script that never asks pays nothing, then fed as each frame starts.

#include "audio/heard.h"

#include "audio/music.h"
#include "audio/stream.h"

#include <algorithm>
#include <memory>

static struct {
    std::unique_ptr<HeardAnalysis> analysis;
    HeardOnsets frame_onsets;
    float samples[kHistorySize] = {};
} heard;

static HeardAnalysis& Analysis()
{
    if (!heard.analysis)
        heard.analysis = std::make_unique<HeardAnalysis>();
    return *heard.analysis;
}

void AnalyseHeardFrame(double dt)
{
    if (!heard.analysis)
        return;
    size_t count = 0;
    if (!TakeHeardMusic(heard.samples, count)) {
        count = static_cast<size_t>(std::clamp(dt, 0.0, 0.1) * kAudioRate);
        std::fill(heard.samples, heard.samples + count, 0.0f);
    }
    heard.analysis->Feed(heard.samples, count);
    heard.frame_onsets = heard.analysis->TakeOnsets();
}

HeardLevels HeardLevelsNow()
{
    return Analysis().Levels();
}

HeardOnsets FrameOnsets()
{
    Analysis();
    return heard.frame_onsets;
}

bool HeardTempoNow(HeardTempo& tempo)
{
    return Analysis().Tempo(tempo);
}

void TapTempo()
{
    Analysis().Tap();
}
