// The Windows side of the platform layer for sound inputs: SDL's capture devices, each read on
// SDL's audio thread in blocks of 512 samples, then each output's loopback (win32_loopback.cpp).

#include "platform/platform.h"
#include "platform/sample_queue.h"
#include "platform/win32_loopback.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstring>

// SDL's capture devices; `default_index` is the system's default among them, else the first.
static std::vector<std::string> CaptureDevices(int& default_index)
{
    std::vector<std::string> names;
    default_index = -1;
    // Audio is started only for the listing and quit before returning, so each call pairs its own
    // init and quit.
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        return names;
    int count = SDL_GetNumAudioDevices(1);
    for (int i = 0; i < count; i++)
        if (const char* name = SDL_GetAudioDeviceName(i, 1))
            names.push_back(name);
    char* default_name = nullptr;
    SDL_AudioSpec format;
    // SDL allocates the default's name, and it is freed here. A default that is not among the
    // listed names leaves the fallback below to choose.
    if (SDL_GetDefaultAudioInfo(&default_name, &format, 1) == 0 && default_name) {
        auto found = std::find(names.begin(), names.end(), default_name);
        if (found != names.end())
            default_index = static_cast<int>(found - names.begin());
        SDL_free(default_name);
    }
    // With no capture device, default_index stays -1.
    if (default_index < 0 && !names.empty())
        default_index = 0;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return names;
}

std::vector<std::string> SoundInputs(int& default_index)
{
    std::vector<std::string> names = CaptureDevices(default_index);
    std::vector<std::string> loopbacks = LoopbackNames();
    // Loopbacks go after the capture devices, so default_index still points at the same capture
    // device. With no capture device it is -1 even when loopbacks exist.
    names.insert(names.end(), loopbacks.begin(), loopbacks.end());
    return names;
}

struct SoundInput {
    SDL_AudioDeviceID device = 0;
    Loopback* loopback = nullptr;
    SampleQueue queue;
};

static void TakeBlock(void* user, Uint8* bytes, int length)
{
    // Runs on SDL's audio thread. Because the device was opened with no allowed changes, SDL
    // delivers mono 32-bit floats, so `length` is in bytes: a 512-sample block is 2048 bytes,
    // which is 512 floats.
    static_cast<SoundInput*>(user)->queue.Push(reinterpret_cast<const float*>(bytes),
                                               static_cast<size_t>(length) / sizeof(float));
}

static bool IsLoopback(const std::string& name)
{
    size_t suffix = strlen(kLoopbackSuffix);
    // The suffix alone decides. A name that is only the suffix is not a loopback, because nothing
    // comes before it.
    return name.size() > suffix && name.compare(name.size() - suffix, suffix, kLoopbackSuffix) == 0;
}

SoundInput* OpenSoundInput(const std::string& name, int rate, std::string& error)
{
    if (IsLoopback(name)) {
        auto* input = new SoundInput;
        // The loopback path never starts SDL's audio, which is why CloseSoundInput quits SDL only
        // for devices.
        input->loopback = OpenLoopback(name, rate, input->queue, error);
        if (input->loopback)
            return input;
        delete input;
        return nullptr;
    }
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        error = SDL_GetError();
        return nullptr;
    }
    auto* input = new SoundInput;
    SDL_AudioSpec want{}, have{};
    want.freq = rate;
    want.format = AUDIO_F32SYS;
    want.channels = 1;
    want.samples = 512;
    want.callback = TakeBlock;
    // The callback receives `input`, so the SoundInput must outlive the device; CloseSoundInput
    // closes the device before deleting it.
    want.userdata = input;
    input->device = SDL_OpenAudioDevice(name.c_str(), 1, &want, &have, 0);
    if (input->device == 0) {
        error = SDL_GetError();
        delete input;
        // Balances the SDL_InitSubSystem above when opening fails.
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    // SDL opens devices paused; unpausing starts the callbacks.
    SDL_PauseAudioDevice(input->device, 0);
    return input;
}

size_t ReadSoundInput(SoundInput* input, float* out, size_t max)
{
    return input->queue.Take(out, max);
}

void CloseSoundInput(SoundInput* input)
{
    // Null is accepted and does nothing.
    if (!input)
        return;
    if (input->loopback) {
        CloseLoopback(input->loopback);
    } else {
        SDL_CloseAudioDevice(input->device);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    delete input;
}
