// The program end to end: arguments, script errors, the frame loop's end, the module path.

#include "support/run.h"

#include <gtest/gtest.h>

#include <csignal>

// Each argument after the program name reaches initialize as one string in a Lua table, so "b c"
// stays a single element and #args is 2; print joins its values with tabs. With no arguments the
// table is empty and indexing it gives nil.
TEST(Host, ArgumentsReachInitializeInOrder)
{
    ScriptDir dir;
    dir.Write("res/main.lua", R"(
        function initialize(args)
            print(#args, args[1], args[2])
        end)");
    RunResult with_args = RunDemohost(dir, {"a", "b c"});
    EXPECT_EQ(with_args.out, "2\ta\tb c\n");
    EXPECT_EQ(with_args.exit_code, 0);

    RunResult without = RunDemohost(dir);
    EXPECT_EQ(without.out, "0\tnil\tnil\n");
}

// A missing script and one that fails to parse give the same three lines: a fixed notice, the
// loader's own message, then the failed call of initialize, which is nil because the chunk never
// ran.
TEST(Host, MissingOrBrokenMainScriptIsReportedWithTheReadersMessage)
{
    ScriptDir missing;
    RunResult a = RunDemohost(missing);
    EXPECT_EQ(a.out, "Could not open main script\n"
                     "Error: cannot open res/main.lua: No such file or directory\n"
                     "Error: attempt to call a nil value\n");
    // The failure is only reported; the program still exits with 0.
    EXPECT_EQ(a.exit_code, 0);

    ScriptDir broken;
    broken.Write("res/main.lua", "function initialize( print('x') end");
    RunResult b = RunDemohost(broken);
    EXPECT_EQ(b.out, "Could not open main script\n"
                     "Error: res/main.lua:1: ')' expected near '('\n"
                     "Error: attempt to call a nil value\n");
    EXPECT_EQ(b.exit_code, 0);
}

// An error value with no text is printed as its type. The chunk's error({}) comes first, and
// initialize is still called after the chunk failed, so its error(nil) follows.
TEST(Host, ErrorsWithoutTextAreNamedByType)
{
    ScriptDir dir;
    dir.Write("res/main.lua", R"(
        function initialize() error(nil) end
        error({}))");
    RunResult r = RunDemohost(dir);
    EXPECT_EQ(r.out,
              "Error: (error object is a table value)\n"
              "Error: (error object is a nil value)\n");
}

// Without OpenWindow the program runs the chunk and initialize, then ends without calling update.
TEST(Host, ScriptWithoutWindowRunsNoFrame)
{
    ScriptDir dir;
    dir.Write("res/main.lua", R"(
        print("top")
        function initialize() print("init") end
        function update() print("frame") end)");
    RunResult r = RunDemohost(dir);
    EXPECT_EQ(r.out, "top\ninit\n");
    EXPECT_EQ(r.exit_code, 0);
}

// update is never defined, so each frame's global lookup goes through the __index function and is
// looked up again every frame.
TEST(Host, MissingUpdateIsReportedEveryFrameUntilQuit)
{
    // update reads as nil for three frames, then becomes Quit itself.
    ScriptDir dir;
    // Lookups 1 to 3 return nil, and each prints one error without ending the loop; lookup 4
    // returns Quit, so that frame calls Quit and ends the loop with exactly three error lines.
    dir.Write("res/main.lua", R"(
        OpenWindow(64, 64, "no update")
        local lookups = 0
        setmetatable(_G, {__index = function(_, name)
            if name == "update" then
                lookups = lookups + 1
                if lookups > 3 then return Quit end
            end
        end})
        function initialize() end)");
    RunResult r = RunDemohost(dir);
    EXPECT_EQ(r.out,
              "Error: attempt to call a nil value\n"
              "Error: attempt to call a nil value\n"
              "Error: attempt to call a nil value\n");
    EXPECT_EQ(r.exit_code, 0);
}

// An error in update is printed and the next frame still runs. Quit in frame 3 does not stop the
// rest of that update, so "boom" is printed a third time, and calling Quit twice ends the loop
// only once.
TEST(Host, QuitEndsTheLoopAfterThatFrameAndErrorsDoNotStopIt)
{
    ScriptDir dir;
    dir.Write("res/main.lua", R"(
        local frame = 0
        function initialize() OpenWindow(64, 64, "quit") end
        function update(time, dt)
            frame = frame + 1
            print("frame " .. frame, time > 0, dt >= 0)
            if frame == 3 then Quit() Quit() end
            error("boom")
        end)");
    RunResult r = RunDemohost(dir);
    EXPECT_EQ(r.out,
              "frame 1\ttrue\ttrue\nError: res/main.lua:8: boom\n"
              "frame 2\ttrue\ttrue\nError: res/main.lua:8: boom\n"
              "frame 3\ttrue\ttrue\nError: res/main.lua:8: boom\n");
    EXPECT_EQ(r.exit_code, 0);
}

// require looks only under res: helper.lua there loads, but outside.lua in the directory root is
// not found, and the error lists ./res/outside.lua among the paths tried.
TEST(Host, RequireSearchesOnlyRes)
{
    ScriptDir dir;
    dir.Write("res/helper.lua", "return { answer = 42 }");
    dir.Write("outside.lua", "return { answer = 1 }");
    dir.Write("res/main.lua", R"(
        print(require("helper").answer)
        print(pcall(require, "outside"))
        function initialize() end)");
    RunResult r = RunDemohost(dir);
    // Only the first line is compared exactly, because the length of the not-found message depends
    // on every path it lists.
    EXPECT_EQ(r.out.substr(0, 3), "42\n");
    EXPECT_NE(r.out.find("false\tmodule 'outside' not found"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("./res/outside.lua"), std::string::npos) << r.out;
}

// Scripts load C modules with require: a module built without Lua finds every Lua function it
// calls in the program (or the interpreter it loads), and its errors unwind to the script's pcall.
TEST(Host, CModulesUseTheProgramsInterpreter)
{
    ScriptDir dir;
    // The C module directory is spliced into the script as a string literal, so only that
    // directory is searched for counter.so.
    dir.Write("res/main.lua", R"(
        package.cpath = ")" C_MODULE_DIR R"(/?.so"
        local counter = require("counter")
        local c = counter.new(40)
        print(c:add(2), c:describe())
        print(pcall(c.add, {}, 1))
        c = nil
        collectgarbage()
        print(counter.new():add(0.5))
        function initialize() end)");
    RunResult r = RunDemohost(dir);
    EXPECT_EQ(r.exit_code, 0);
    // Calling add on a plain table fails the module's argument check and the error is caught by
    // the script's pcall. After c is dropped and collected, a new counter made with no argument
    // starts from 0, so adding 0.5 gives 0.5.
    EXPECT_EQ(r.out, "42\tcounter at 42\n"
                     "false\tbad argument #1 to '?' (counter expected, got table)\n"
                     "0.5\n")
        << r.out;
}

// os.exit ends the script part way through; the io.write output written before it must still reach
// the captured output in full.
TEST(Host, OutputIsCompleteWhenTheScriptExits)
{
    ScriptDir dir;
    dir.Write("res/main.lua", R"(
        for i = 1, 2000 do io.write(i, " ") end
        os.exit(0))");
    RunResult r = RunDemohost(dir);
    EXPECT_NE(r.out.find(" 1999 2000 "), std::string::npos);
}

// update calls PlayMusic every frame, so the run goes on until the 1.5 passed to RunDemohost runs
// out, and it is expected to end by SIGTERM. Only the first line is checked; later output is left
// unchecked.
TEST(Host, TerminationSignalEndsTheProgramWhileMusicPlays)
{
    ScriptDir dir;
    dir.Write("res/main.lua", R"(
        function initialize() OpenWindow(64, 64, "forever") print("running") end
        function update() PlayMusic("none.wav") end)");
    RunResult r = RunDemohost(dir, {}, 1.5);
    EXPECT_EQ(r.out.substr(0, r.out.find('\n') + 1), "running\n");
    EXPECT_EQ(r.signal, SIGTERM);
}

// The helper programs print their usage for --help and succeed; demohost takes no options (its
// arguments are the script's).
TEST(Host, HelpPrintsEachHelperProgramsUsage)
{
    ScriptDir dir;
    for (const char* program : {LIVE_PATH, CAPTURE_PATH, PROFILE_PATH, PACK_PATH}) {
        RunResult r = RunProgramIn(program, dir, {"--help"});
        EXPECT_EQ(r.exit_code, 0) << program;
        // rfind from position 0 is a prefix test: the output must begin with "usage: ".
        EXPECT_EQ(r.out.rfind("usage: ", 0), 0u) << program << ": " << r.out;
        EXPECT_EQ(r.err, "") << program;
    }
}
