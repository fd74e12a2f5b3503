// The Windows side of the platform layer for sound inputs: SDL's capture devices, each read on
// SDL's audio thread in blocks of 512 samples.

#include "platform/platform.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <mutex>

// What waits to be read: a second at 44,100 samples a second.
static const size_t kKept = 44100;

std::vector<std::string> SoundInputs(int& default_index)
{
    std::vector<std::string> names;
    default_index = -1;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        return names;
    int count = SDL_GetNumAudioDevices(1);
    for (int i = 0; i < count; i++)
        if (const char* name = SDL_GetAudioDeviceName(i, 1))
            names.push_back(name);
    char* default_name = nullptr;
    SDL_AudioSpec spec;
    if (SDL_GetDefaultAudioInfo(&default_name, &spec, 1) == 0 && default_name) {
        auto found = std::find(names.begin(), names.end(), default_name);
        if (found != names.end())
            default_index = static_cast<int>(found - names.begin());
        SDL_free(default_name);
    }
    if (default_index < 0 && !names.empty())
        default_index = 0;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return names;
}

struct SoundInput {
    SDL_AudioDeviceID device = 0;
    std::mutex lock;
    std::vector<float> waiting;
};

static void TakeBlock(void* user, Uint8* bytes, int length)
{
    auto* input = static_cast<SoundInput*>(user);
    const auto* samples = reinterpret_cast<const float*>(bytes);
    std::lock_guard<std::mutex> hold(input->lock);
    input->waiting.insert(input->waiting.end(), samples, samples + length / sizeof(float));
    if (input->waiting.size() > kKept)
        input->waiting.erase(input->waiting.begin(), input->waiting.end() - static_cast<long>(kKept));
}

SoundInput* OpenSoundInput(const std::string& name, int rate, std::string& error)
{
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
    want.userdata = input;
    input->device = SDL_OpenAudioDevice(name.c_str(), 1, &want, &have, 0);
    if (input->device == 0) {
        error = SDL_GetError();
        delete input;
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    SDL_PauseAudioDevice(input->device, 0);
    return input;
}

size_t ReadSoundInput(SoundInput* input, float* out, size_t max)
{
    std::lock_guard<std::mutex> hold(input->lock);
    size_t count = std::min(max, input->waiting.size());
    std::copy(input->waiting.end() - static_cast<long>(count), input->waiting.end(), out);
    input->waiting.clear();
    return count;
}

void CloseSoundInput(SoundInput* input)
{
    if (!input)
        return;
    SDL_CloseAudioDevice(input->device);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    delete input;
}
