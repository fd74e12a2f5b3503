// demohost: runs res/main.lua in real time, on the window library's clock, with the music on the
// audio device and every frame shown on screen.

#include "app/device_audio.h"
#include "app/frame_loop.h"
#include "app/screen_output.h"
#include "wall_clock.h"

int main(int argc, char** argv)
{
    WallClock clock;
    DeviceAudio audio;
    ScreenOutput screen;
    NoReload no_reload;
    LoopFrames frames;
    return RunProgram({argv + 1, argv + argc}, {clock, audio, screen, no_reload, frames});
}
