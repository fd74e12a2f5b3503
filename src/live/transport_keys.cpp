// demohost-live's transport keys, carried out on its clock and on every music stream.

#include "live/transport_keys.h"

#include "audio/music.h"

int TransportKeys::Seconds(int key) const
{
    // Three presses with one of them shifted give 3 + 9 = 12 seconds.
    return input_.presses(key) + 9 * input_.shifted_presses(key);
}

bool TransportKeys::Step()
{
    int f5 = input_.presses(GLFW_KEY_F5), f6 = input_.presses(GLFW_KEY_F6);
    int f9 = input_.presses(GLFW_KEY_F9);
    // Only an odd number of F6 presses flips the state, so a pair of them cancels out.
    if (f6 % 2)
        Pause(!clock_.Paused());
    // F9 wins over F7 and F8 in the same frame.
    double jump = f9 ? clock_.StartTime() - clock_.Time()
                     : Seconds(GLFW_KEY_F8) - Seconds(GLFW_KEY_F7);
    // Jump runs first, so it still happens when F5 is also pressed.
    return Jump(jump) || f5 > 0;
}

void TransportKeys::Pause(bool paused)
{
    clock_.Pause(paused);
    PauseAllMusic(paused);
}

bool TransportKeys::Jump(double seconds)
{
    if (seconds == 0)
        return false;
    MoveAllMusic(clock_.Jump(seconds));
    return true;
}
