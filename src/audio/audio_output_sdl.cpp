// The audio output on SDL 2: the default device, asking for blocks on SDL's audio thread.

#include "audio/audio_output.h"

#include "audio/audio_device.h"

#include <SDL2/SDL.h>

#include <cstdio>
#include <cstring>

static struct {
    SDL_AudioDeviceID id = 0;  // 0 when none is open
} output;

// SDL's audio thread asks for each block.
static void MixCallback(void*, Uint8* bytes, int length)
{
    MixDeviceBlock(reinterpret_cast<float*>(bytes),
                   length / static_cast<int>(kAudioChannels * sizeof(float)));
}

// SDL's dummy and disk drivers play nothing: a block is gone when the next is asked for. They
// round a block up to a power of two and wait whole milliseconds for it: 1024 frames (23.2 ms)
// in 23 ms is the nearest they come to real time at a short block. Sound servers and cards hold
// one block while the next is mixed (PulseAudio's null sink: a block is heard 10 ms, one block,
// after it was handed over, measured by recording the sink's output).
static bool PlaysNothing(const char* driver)
{
    return driver && (strcmp(driver, "dummy") == 0 || strcmp(driver, "disk") == 0);
}

bool OpenOutput(int& buffered_blocks)
{
    // SDL would otherwise turn SIGINT and SIGTERM into events that nothing reads, and the program
    // could not be interrupted or killed politely.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        printf("Audio error: %d", 1);
        return false;
    }
    SDL_AudioSpec want{}, have{};
    want.freq = kAudioRate;
    want.format = AUDIO_F32SYS;
    want.channels = kAudioChannels;
    bool plays_nothing = PlaysNothing(SDL_GetCurrentAudioDriver());
    want.samples = plays_nothing ? 1024 : kAudioBlockFrames;
    want.callback = MixCallback;
    buffered_blocks = plays_nothing ? 0 : 1;
    output.id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (output.id == 0) {
        printf("Audio error: %d", 2);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    return true;
}

void StartOutput()
{
    SDL_PauseAudioDevice(output.id, 0);
}

void CloseOutput()
{
    if (output.id == 0)
        return;
    SDL_CloseAudioDevice(output.id);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    output.id = 0;
}

bool OutputOpen()
{
    return output.id != 0;
}

void LockOutput()
{
    if (output.id != 0)
        SDL_LockAudioDevice(output.id);
}

void UnlockOutput()
{
    if (output.id != 0)
        SDL_UnlockAudioDevice(output.id);
}

void PumpOutput() {}
