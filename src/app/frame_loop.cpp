// The frame loop that the three programs share: start-up, frames and teardown.

#include "app/frame_loop.h"

#include "app/frame_swap.h"
#include "app/music_events.h"
#include "app/reload.h"
#include "app/script_host.h"
#include "app/window.h"
#include "audio/heard.h"
#include "audio/music.h"
#include "midi/midi_in.h"
#include "osc/osc_port.h"
#include "platform/gl.h"
#include "platform/platform.h"
#include "problems.h"
#include "profile/overlay.h"
#include "profile/profiler.h"
#include "render/pipes.h"
#include "render/render_target.h"
#include "text/default_font.h"
#include "text/font.h"
#include "tracks/tracks.h"

#include <cstdio>
#include <memory>

// Reads the music's position once for the frame: the rows of its tracks follow the music heard
// while it plays, when the clock says so, and the frame time otherwise.
static void HoldFramePosition(const FrameClock& clock, double frame_time)
{
    double position = 0, length = 0;
    bool playing = HoldMusicPosition(position, length);
    SetTrackTime(clock.TracksFollowMusic() && playing ? position : frame_time);
}

// The reload the piece asks for; a good one delivers the points its music has passed before its
// first update.
static void ReloadIfAsked(ScriptHost& host, const std::vector<std::string>& args,
                          ScriptReload& reload)
{
    if (!reload.BeforeFrame())
        return;
    uint64_t mark = ProblemMark();
    bool ok = ReloadScript(host, args);
    if (ok) {
        DropProblemsBefore(mark);
        DeliverMusicEvents(host.State());
    }
    reload.Reloaded(ok, ok ? std::string() : LastScriptError());
}

static void DrawFrame(ScriptHost& host, const BitmapFont* default_font, const FrameTime& frame)
{
    glLoadIdentity();
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    PROFILE_SITE(lua_update, "LuaUpdate");
    PROFILE_BEGIN(lua_update);
    host.Update(frame.time, frame.dt);
    DeliverMusicEvents(host.State());
    FlushPipes();
    end_zone();

    if (ProfilingOverlayOn())
        DrawProfilingOverlay(default_font);
}

// The graphics driver's shader compiler recurses once per nesting level of an expression, and a
// section of the size the shader reader takes can nest far deeper than the usual 8 MiB of stack
// allow.
static const size_t kStackBytes = 120u << 20;

// A program from start-up to teardown: what lives across its frames.
struct ProgramRun {
    std::vector<std::string> args;
    FramePieces pieces;
    ScriptHost host;
    FontReader font_reader;
    std::unique_ptr<BitmapFont> default_font;
    FrameTime frame{};
    bool complete = false;  // until the end: whether the output took every frame so far
    bool ended = false;
};

static void StartProgram(ProgramRun& run)
{
    const FramePieces& pieces = run.pieces;
    PrepareOutput();
    SetErrorEcho(pieces.reload.CountsRepeatedErrors() ? ErrorEcho::kOnceThenCount
                                                      : ErrorEcho::kEveryTime);
    RaiseStackLimit(kStackBytes);
    // Freed memory stays with the process: the graphics driver allocates and frees large buffers
    // at every draw, and memory handed back to the system after each frame is faulted in again by
    // the next (measured: a third of the time of a frame of 20,000 boxes went to page faults).
    KeepFreedMemory();

    InitWindowLibrary();
    SetWindowOffscreen(!pieces.output.ShowsWindow());
    StartMusicAt(pieces.clock.StartTime());
    SetTrackTime(pieces.clock.StartTime());
    run.host.Open();
    pieces.audio.Open();
    run.host.Start(run.args);

    // Read after initialize, so that its page textures belong to the window's context.
    DefaultFontPaths font_paths = FindDefaultFont(RunningProgramPath());
    run.default_font =
        run.font_reader.ReadFont(font_paths.font.c_str(), font_paths.directory.c_str());
    if (!run.default_font)
        PrintProblem("Font loading error: %s\n", font_paths.font.c_str());

    run.complete = pieces.output.Begin(run.default_font.get());
    // A window's own framebuffer (0) is where drawing goes already, unless full screen chosen in
    // initialize has put its picture in its place, which stays.
    if (pieces.output.Framebuffer() != 0)
        SetWindowFramebuffer(pieces.output.Framebuffer());
    pieces.clock.Start();
}

// One frame: false once no more are to run.
static bool RunFrame(void* loop)
{
    ProgramRun& run = *static_cast<ProgramRun*>(loop);
    const FramePieces& pieces = run.pieces;
    if (!run.complete || !WindowIsOpen() || QuitRequested())
        return false;
    ReloadIfAsked(run.host, run.args, pieces.reload);
    if (!pieces.clock.Next(run.frame))
        return false;
    HoldFramePosition(pieces.clock, run.frame.time);
    AnalyseHeardFrame(run.frame.dt);
    TakeOscMessages();
    TakeMidiEvents();
    DrawFrame(run.host, run.default_font.get(), run.frame);
    TickProblems();
    if (!pieces.output.FrameDrawn())
        return false;
    {
        PROFILE_SCOPE("SwapBuffers");
        SwapBuffers();
    }
    pieces.audio.FramePlayed();
    return true;
}

static void EndProgram(void* loop)
{
    ProgramRun& run = *static_cast<ProgramRun*>(loop);
    run.complete = run.complete && run.pieces.output.Finish();
    // The audio thread stops before anything it could reach goes away.
    run.pieces.audio.Close();
    CloseOsc();
    CloseMidi();
    StopListening();
    run.default_font.reset();
    EndWindowLibrary();
    run.host.Close();
    fflush(stdout);
    run.ended = true;
}

int RunProgram(const std::vector<std::string>& args, const FramePieces& pieces)
{
    // Kept when the driver returns before the last frame: the browser calls the frames later.
    static std::unique_ptr<ProgramRun> run;
    run.reset(new ProgramRun{args, pieces, {}, {}, {}, {}, false, false});
    StartProgram(*run);
    pieces.driver.Drive(RunFrame, EndProgram, run.get());
    int status = run->complete ? 0 : 1;
    if (run->ended)
        run.reset();
    return status;
}
