// demohost in the browser: the same program, with the frames called by the browser once per
// animation frame and the music given to OpenAL after each. The page writes res/ into the
// program's memory and passes its query string's arguments before it starts the program.

#include "app/device_audio.h"
#include "app/frame_loop.h"
#include "app/screen_output.h"
#include "wall_clock.h"

#include <emscripten.h>

// The browser calls each frame; the program ends (the page stays) when a frame says so.
class BrowserFrames : public FrameDriver {
public:
    void Drive(bool (*frame)(void*), void (*end)(void*), void* loop) override
    {
        frame_ = frame;
        end_ = end;
        loop_ = loop;
        emscripten_set_main_loop_arg(Step, this, 0, 0);
    }

private:
    static void Step(void* self)
    {
        auto& frames = *static_cast<BrowserFrames*>(self);
        if (frames.frame_(frames.loop_))
            return;
        emscripten_cancel_main_loop();
        frames.end_(frames.loop_);
        EM_ASM(if (Module.onProgramEnd) Module.onProgramEnd(););
    }

    bool (*frame_)(void*) = nullptr;
    void (*end_)(void*) = nullptr;
    void* loop_ = nullptr;
};

int main(int argc, char** argv)
{
    // They outlive main: the browser calls the frames after it returns.
    static WallClock clock;
    static DeviceAudio audio;
    static ScreenOutput screen;
    static NoReload no_reload;
    static BrowserFrames frames;
    return RunProgram({argv + 1, argv + argc}, {clock, audio, screen, no_reload, frames});
}
