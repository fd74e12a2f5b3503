// demohost-live: runs res/main.lua as demohost does and reloads it whenever a file below res/ is
// saved, with the frame time going on and the music playing on where it was. F5 reloads, F6
// pauses and resumes, F7 and F8 jump a second back and forward (ten with Shift), F9 goes back to
// the start point; a line in the corner shows where the music is and the last reload's error.
// Connected to the sync editor, it takes the tracks' keys from it and follows its cursor and pause.

#include "app/device_audio.h"
#include "audio/heard.h"
#include "app/frame_loop.h"
#include "app/fullscreen.h"
#include "app/input.h"
#include "live/live_clock.h"
#include "live/live_options.h"
#include "live/live_reload.h"
#include "live/status_line.h"
#include "problems.h"

#include <GLFW/glfw3.h>

#include <cstdio>
#include <string>
#include <vector>

// The live output that, with --monitor, goes full screen on that monitor once initialize has
// opened the window.
class LiveOutputOnMonitor : public LiveOutput {
public:
    LiveOutputOnMonitor(const LiveReload& reload, int monitor) : LiveOutput(reload), monitor_(monitor) {}
    bool Begin(const BitmapFont* default_font) override
    {
        int count = static_cast<int>(Monitors().size());
        if (monitor_ > count)
            PrintProblem("demohost-live: no monitor %d (there %s %d)\n", monitor_,
                         count == 1 ? "is" : "are", count);
        else if (monitor_ > 0)
            SetFullscreen(true, monitor_);
        return LiveOutput::Begin(default_font);
    }

private:
    int monitor_;
};

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    if (!args.empty() && (args[0] == "--help" || args[0] == "-h")) {
        printf("%s\n", kLiveUsage);
        return 0;
    }
    LiveOptions options;
    std::string error;
    if (!ParseLiveOptions(args, options, error)) {
        fprintf(stderr, "demohost-live: %s\n%s\n", error.c_str(), kLiveUsage);
        return 2;
    }
    if (options.listen) {
        std::string name;
        if (Listen(options.listen_name, name, error))
            printf("demohost-live: listening to %s\n", name.c_str());
        else
            PrintProblem("demohost-live: cannot listen: %s\n", error.c_str());
    }
    LiveClock clock(options.start);
    DeviceAudio audio;
    LiveReload reload(options, clock, {KeyPresses, KeyPressesWithShift}, glfwGetTime);
    LiveOutputOnMonitor output(reload, options.monitor);
    LoopFrames frames;
    return RunProgram(options.script_args, {clock, audio, output, reload, frames});
}
