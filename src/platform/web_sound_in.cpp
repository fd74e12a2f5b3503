// The browser's side of the platform layer for sound inputs: the page takes none.

#include "platform/platform.h"

std::vector<std::string> SoundInputs(int& default_index)
{
    default_index = -1;
    return {};
}

SoundInput* OpenSoundInput(const std::string&, int, std::string& error)
{
    error = "a page takes no sound input";
    return nullptr;
}

size_t ReadSoundInput(SoundInput*, float*, size_t)
{
    return 0;
}

void CloseSoundInput(SoundInput*) {}
