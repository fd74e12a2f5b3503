// The command line of demohost-live.

#include "live/live_options.h"

#include <cstddef>
#include <cstdlib>

// A number of seconds at or after 0, the whole text.
static bool ReadSeconds(const std::string& text, double& seconds)
{
    char* end = nullptr;
    seconds = strtod(text.c_str(), &end);
    // The whole text has to be read: "1.5" passes, while "", "1.5s" and "-2" fail.
    return end != text.c_str() && *end == '\0' && seconds >= 0;
}

// HOST:PORT, the host in brackets when it is an IPv6 address; a port of 1 to 65535.
static bool ReadAddress(const std::string& text, std::string& host, std::string& port)
{
    // The last colon is taken, so the colons of an IPv6 address stay in the host: "[::1]:1338"
    // gives host "::1" and port "1338"; ":1338" fails because its host would be empty.
    size_t colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0)
        return false;
    host = text.substr(0, colon);
    port = text.substr(colon + 1);
    if (host.size() > 2 && host.front() == '[' && host.back() == ']')
        host = host.substr(1, host.size() - 2);
    char* end = nullptr;
    long number = strtol(port.c_str(), &end, 10);
    // The sign checks are needed because strtol accepts a leading sign; an empty port such as
    // "host:" also fails.
    return !port.empty() && *end == '\0' && port[0] != '-' && port[0] != '+' && number >= 1 &&
           number <= 65535;
}

// A monitor's number: a whole number from 1, the whole text.
static bool ReadMonitor(const std::string& text, int& monitor)
{
    char* end = nullptr;
    long number = strtol(text.c_str(), &end, 10);
    // The monitor must be an unsigned whole number from 1 to 64.
    if (text.empty() || *end != '\0' || text[0] == '-' || text[0] == '+' || number < 1 || number > 64)
        return false;
    monitor = static_cast<int>(number);
    return true;
}

bool ParseLiveOptions(const std::vector<std::string>& args, LiveOptions& options,
                      std::string& error)
{
    for (size_t i = 0; i < args.size(); i++) {
        // Everything after "--" goes to the script, even text that looks like an option.
        if (args[i] == "--") {
            options.script_args.assign(args.begin() + static_cast<ptrdiff_t>(i) + 1, args.end());
            return true;
        }
        // An option whose value cannot be read is reported by its own name: "--at -1" gives bad
        // argument '--at'.
        if (args[i] == "--at" && i + 1 < args.size() && ReadSeconds(args[i + 1], options.start)) {
            i++;
            continue;
        }
        if (args[i] == "--editor" && i + 1 < args.size() &&
            ReadAddress(args[i + 1], options.editor_host, options.editor_port)) {
            i++;
            continue;
        }
        if (args[i] == "--monitor" && i + 1 < args.size() && ReadMonitor(args[i + 1], options.monitor)) {
            i++;
            continue;
        }
        if (args[i] == "--listen" || args[i].rfind("--listen=", 0) == 0) {
            options.listen = true;
            // Nine is the length of "--listen=": "--listen=mic" gives "mic", while "--listen" and
            // "--listen=" both give an empty name.
            options.listen_name = args[i].size() > 9 ? args[i].substr(9) : "";
            continue;
        }
        error = "bad argument '" + args[i] + "'";
        return false;
    }
    return true;
}
