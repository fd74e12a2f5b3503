// The audio output in the browser: Emscripten's OpenAL over the page's Web Audio, one source with
// a queue of buffers that the frame loop keeps full (the page has no threads). A buffer is heard
// once OpenAL has played it out, as the browser's audio clock tells.

#include "audio/audio_output.h"

#include "audio/audio_device.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

// Blocks of 1024 frames (23 ms), six in the queue: the frame loop refills it once per animation
// frame, and a frame may come late by a few of them without a gap in the sound.
const int kOutputBlockFrames = 1024;
const int kQueuedBlocks = 6;

static struct {
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    ALuint source = 0;
    ALuint buffers[kQueuedBlocks] = {};
    float mixed[kOutputBlockFrames * kAudioChannels] = {};
    int16_t samples[kOutputBlockFrames * kAudioChannels] = {};
} output;

// Mixes the next block into buffer `buffer` and queues it, as a sound card clips it.
static void QueueBlock(ALuint buffer)
{
    MixDeviceBlock(output.mixed, kOutputBlockFrames);
    for (int i = 0; i < kOutputBlockFrames * kAudioChannels; i++) {
        float sample = output.mixed[i];
        sample = std::isnan(sample) ? 0.0f : std::clamp(sample, -1.0f, 1.0f);
        output.samples[i] = static_cast<int16_t>(std::lround(sample * 32767.0f));
    }
    alBufferData(buffer, AL_FORMAT_STEREO16, output.samples, sizeof output.samples, kAudioRate);
    alSourceQueueBuffers(output.source, 1, &buffer);
}

bool OpenOutput(int& buffered_blocks)
{
    output.device = alcOpenDevice(nullptr);
    if (!output.device) {
        printf("Audio error: %d", 2);
        return false;
    }
    output.context = alcCreateContext(output.device, nullptr);
    if (!output.context || !alcMakeContextCurrent(output.context)) {
        printf("Audio error: %d", 2);
        CloseOutput();
        return false;
    }
    alGenSources(1, &output.source);
    alGenBuffers(kQueuedBlocks, output.buffers);
    buffered_blocks = kQueuedBlocks - 1;
    return true;
}

void StartOutput()
{
    for (ALuint buffer : output.buffers)
        QueueBlock(buffer);
    alSourcePlay(output.source);
}

void CloseOutput()
{
    if (output.source) {
        alSourceStop(output.source);
        alDeleteSources(1, &output.source);
        alDeleteBuffers(kQueuedBlocks, output.buffers);
    }
    alcMakeContextCurrent(nullptr);
    if (output.context)
        alcDestroyContext(output.context);
    if (output.device)
        alcCloseDevice(output.device);
    output.device = nullptr;
    output.context = nullptr;
    output.source = 0;
}

bool OutputOpen()
{
    return output.device != nullptr;
}

void LockOutput() {}
void UnlockOutput() {}

// Each buffer played out is heard: it is refilled with the next block. A queue that ran dry (the
// page was hidden, a frame took long) starts again.
void PumpOutput()
{
    if (!output.source)
        return;
    ALint processed = 0;
    alGetSourcei(output.source, AL_BUFFERS_PROCESSED, &processed);
    for (ALint i = 0; i < processed; i++) {
        ALuint buffer = 0;
        alSourceUnqueueBuffers(output.source, 1, &buffer);
        QueueBlock(buffer);
    }
    ALint state = 0;
    alGetSourcei(output.source, AL_SOURCE_STATE, &state);
    if (state != AL_PLAYING)
        alSourcePlay(output.source);
}
