// The spectrum of a stream: the last samples heard, under a Hann window, through the real
// transform of real_fft.h; and the samples heard since a reader's last call. State: the window.

#include "audio/mixer.h"
#include "audio/real_fft.h"
#include "audio/stream.h"

#include <cmath>

// The Hann window, made at the first request.
static struct {
    float window[kFftSize] = {};
    float window_sum = 0;
} hann;

static void MakeWindow()
{
    for (int i = 0; i < kFftSize; i++) {
        hann.window[i] = 0.5f - 0.5f * std::cos(2 * static_cast<float>(M_PI) * i / kFftSize);
        hann.window_sum += hann.window[i];
    }
}

// The magnitudes of the window's samples, scaled so that a full-scale sine reads about 1.
static void TransformWindowed(float out[kSpectrumSize])
{
    FftMagnitudes(out);
    for (int k = 0; k < kSpectrumSize; k++)
        out[k] = out[k] * 2 / hann.window_sum;
}

bool GetStreamSpectrum(AudioStream* stream, float out[kSpectrumSize])
{
    if (!stream || !MixerTakesStreams())
        return false;
    if (hann.window_sum == 0)
        MakeWindow();
    float* input = FftInput();

    LockMixer();
    // The last samples heard end where the blocks still in the device begin.
    auto in_device = static_cast<size_t>(FramesInDevice());
    size_t first = stream->history_next + 2 * kHistorySize - in_device - kFftSize;
    for (int i = 0; i < kFftSize; i++)
        input[i] = stream->history[(first + i) % kHistorySize] * hann.window[i];
    UnlockMixer();

    TransformWindowed(out);
    return true;
}

void SamplesSpectrum(const float samples[kFftSize], float out[kSpectrumSize])
{
    if (hann.window_sum == 0)
        MakeWindow();
    float* input = FftInput();
    for (int i = 0; i < kFftSize; i++)
        input[i] = samples[i] * hann.window[i];
    TransformWindowed(out);
}

size_t TakeStreamHeard(AudioStream* stream, uint64_t& cursor, float* out)
{
    LockMixer();
    auto in_device = static_cast<uint64_t>(FramesInDevice());
    uint64_t heard = stream->history_written > in_device ? stream->history_written - in_device : 0;
    if (heard < cursor || heard - cursor > kHistorySize - in_device)
        cursor = heard > kHistorySize - in_device ? heard - (kHistorySize - in_device) : 0;
    auto count = static_cast<size_t>(heard - cursor);
    size_t first = stream->history_next + 2 * kHistorySize - in_device - count;
    for (size_t i = 0; i < count; i++)
        out[i] = stream->history[(first + i) % kHistorySize];
    UnlockMixer();
    cursor = heard;
    return count;
}
