// What is heard. The input listened to is read as each frame starts, and its latest samples kept
// for the spectrum; the analysis starts at the first call that reads it, so that a script that
// never asks pays nothing.

#include "audio/heard.h"

#include "audio/music.h"
#include "audio/real_fft.h"
#include "audio/stream.h"
#include "name_match.h"
#include "platform/platform.h"

#include <algorithm>
#include <iterator>
#include <memory>

static struct {
    SoundInput* input = nullptr;
    std::string input_name;
    float latest[kFftSize] = {};  // the input's last samples, oldest first
    float spectrum[kSpectrumSize] = {};
    std::unique_ptr<HeardAnalysis> analysis;
    HeardOnsets frame_onsets;
    // What came since the frame before: all the input queued, up to four seconds, so that a
    // frame or a sound server held up by a busy machine loses no sound to the analyses.
    float samples[4 * kAudioRate] = {};
} heard;

std::vector<std::string> SoundInputNames(int& default_index)
{
    return SoundInputs(default_index);
}

bool Listen(const std::string& part, std::string& name, std::string& error)
{
    // The input listened to goes on unbroken when a reloaded script asks for it again.
    if (heard.input && NameHolds(heard.input_name, part)) {
        name = heard.input_name;
        return true;
    }
    int default_index = -1;
    std::vector<std::string> names = SoundInputs(default_index);
    auto found = names.end();
    if (part.empty() && default_index >= 0)
        found = names.begin() + default_index;
    else if (!part.empty())
        found = std::find_if(names.begin(), names.end(), [&](const std::string& n) {
            return NameHolds(n, part);
        });
    if (found == names.end()) {
        error = names.empty() ? "there is no sound input"
                : part.empty() ? "there is no default sound input"
                               : "no sound input is named like \"" + part + "\"";
        return false;
    }
    SoundInput* input = OpenSoundInput(*found, kAudioRate, error);
    if (!input)
        return false;
    StopListening();
    heard.input = input;
    heard.input_name = name = *found;
    return true;
}

void StopListening()
{
    CloseSoundInput(heard.input);
    heard.input = nullptr;
    std::fill(std::begin(heard.latest), std::end(heard.latest), 0.0f);
}

// The input's samples since the frame before into heard.samples, the latest kept: their count.
static size_t TakeInput()
{
    size_t count = ReadSoundInput(heard.input, heard.samples, std::size(heard.samples));
    size_t kept = std::min<size_t>(count, kFftSize);
    std::copy(heard.latest + kept, heard.latest + kFftSize, heard.latest);
    std::copy(heard.samples + count - kept, heard.samples + count, heard.latest + kFftSize - kept);
    return count;
}

void AnalyseHeardFrame(double dt)
{
    size_t count = 0;
    if (heard.input)
        count = TakeInput();
    if (!heard.analysis)
        return;
    if (!heard.input && !TakeHeardMusic(heard.samples, count)) {
        count = static_cast<size_t>(std::clamp(dt, 0.0, 0.1) * kAudioRate);
        std::fill(heard.samples, heard.samples + count, 0.0f);
    }
    heard.analysis->Feed(heard.samples, count);
    heard.frame_onsets = heard.analysis->TakeOnsets();
}

const float* HeardSpectrum()
{
    if (!heard.input)
        return AnalyzeSpectrum();
    SamplesSpectrum(heard.latest, heard.spectrum);
    return heard.spectrum;
}

static HeardAnalysis& Analysis()
{
    if (!heard.analysis)
        heard.analysis = std::make_unique<HeardAnalysis>();
    return *heard.analysis;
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
