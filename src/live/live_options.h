// The command line of demohost-live: where the frame time and the music start, the sync
// editor's address, the monitor to start on, the sound input to listen to, and the script's
// arguments.
#pragma once

#include <string>
#include <vector>

struct LiveOptions {
    double start = 0;  // seconds
    std::string editor_host = "localhost";
    std::string editor_port = "1338";
    int monitor = 0;  // full screen on this monitor from the start (from 1); 0 for a window
    bool listen = false;      // listening to a sound input from the start
    std::string listen_name;  // part of its name; empty for the default input
    std::vector<std::string> script_args;
};

const char* const kLiveUsage =
    "usage: demohost-live [--at SECONDS] [--editor HOST:PORT] [--monitor N] [--listen[=NAME]]\n"
    "                     [-- ARGS...]";

// Reads the arguments after the program's name; false with a one-line message in `error`.
bool ParseLiveOptions(const std::vector<std::string>& args, LiveOptions& options,
                      std::string& error);
