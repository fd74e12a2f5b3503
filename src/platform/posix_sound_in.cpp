// The Linux side of the platform layer for sound inputs: the sources of the sound server
// (PulseAudio, or PipeWire through the same interface), monitors of outputs among them, each read
// on a thread of its own in blocks of 512 samples.

#include "platform/platform.h"
#include "platform/sample_queue.h"

#include <pulse/error.h>
#include <pulse/pulseaudio.h>
#include <pulse/simple.h>

#include <algorithm>
#include <atomic>
#include <thread>

namespace {

// `name` is the server's identifier, used to open the stream. `description` is the readable name
// that SoundInputs lists and OpenSoundInput matches.
struct Source {
    std::string name, description;
};

struct Listing {
    std::vector<Source> sources;
    std::string default_name;
    // Counts the two replies still awaited: the end of the source list and the server info. Each
    // callback lowers it, and ListSources runs the loop until it reaches 0.
    int pending = 2;
};

void AddSource(pa_context*, const pa_source_info* info, int end, void* user)
{
    auto* listing = static_cast<Listing*>(user);
    // `end` is nonzero once the list is done, or when the query failed. Either way the reply
    // counts and `info` is not read.
    if (end) {
        listing->pending--;
        return;
    }
    // A source with no description is listed under its name.
    listing->sources.push_back({info->name, info->description ? info->description : info->name});
}

void TakeServerInfo(pa_context*, const pa_server_info* info, void* user)
{
    auto* listing = static_cast<Listing*>(user);
    // A failed query gives null info: the default stays unset, but the reply still counts.
    if (info && info->default_source_name)
        listing->default_name = info->default_source_name;
    listing->pending--;
}

// Waits for the context to connect; false when it cannot.
bool Connected(pa_mainloop* loop, pa_context* context)
{
    // PA_CONTEXT_NOAUTOSPAWN: when no server runs, none is started, and connecting fails instead.
    if (pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
        return false;
    for (;;) {
        pa_context_state_t state = pa_context_get_state(context);
        if (state == PA_CONTEXT_READY)
            return true;
        // Each iteration blocks until the next event. A failed or terminated context, or an error
        // from the loop, ends the wait with false.
        if (!PA_CONTEXT_IS_GOOD(state) || pa_mainloop_iterate(loop, 1, nullptr) < 0)
            return false;
    }
}

// The server's sources and its default one; empty when no server answers.
Listing ListSources()
{
    Listing listing;
    pa_mainloop* loop = pa_mainloop_new();
    pa_context* context = pa_context_new(pa_mainloop_get_api(loop), "demohost");
    if (context && Connected(loop, context)) {
        // Both queries are sent before the loop runs, so their replies arrive within the same
        // wait.
        pa_operation* sources = pa_context_get_source_info_list(context, AddSource, &listing);
        pa_operation* server = pa_context_get_server_info(context, TakeServerInfo, &listing);
        while (listing.pending > 0 && pa_mainloop_iterate(loop, 1, nullptr) >= 0) {
        }
        for (pa_operation* operation : {sources, server})
            if (operation)
                pa_operation_unref(operation);
        pa_context_disconnect(context);
    }
    // The context is released even when connecting failed, and the loop it was made from is freed
    // after it.
    if (context)
        pa_context_unref(context);
    pa_mainloop_free(loop);
    return listing;
}

// 512 float samples a read, 2048 bytes; at 44,100 samples a second that is about 11.6 ms.
const size_t kBlock = 512;

}  // namespace

std::vector<std::string> SoundInputs(int& default_index)
{
    Listing listing = ListSources();
    std::vector<std::string> names;
    default_index = -1;
    for (const Source& source : listing.sources) {
        // The index counts positions in `names`. When two sources share a description,
        // OpenSoundInput opens the first of them.
        if (source.name == listing.default_name)
            default_index = static_cast<int>(names.size());
        names.push_back(source.description);
    }
    return names;
}

struct SoundInput {
    pa_simple* stream = nullptr;
    std::thread reader;
    // Cleared by CloseSoundInput on the caller's thread and read by the reader thread.
    std::atomic<bool> running{true};
    SampleQueue queue;
};

// The reader thread: blocks as they come.
static void ReadBlocks(SoundInput* input)
{
    float block[kBlock];
    int error = 0;
    // Each read blocks until a whole block has come, so the reader sees `running` cleared only
    // after the read under way returns.
    while (input->running.load() && pa_simple_read(input->stream, block, sizeof block, &error) >= 0)
        input->queue.Push(block, kBlock);
}

SoundInput* OpenSoundInput(const std::string& name, int rate, std::string& error)
{
    // The sources are listed again so that the name chosen earlier maps to the identifier the
    // server uses now.
    Listing listing = ListSources();
    auto source = std::find_if(listing.sources.begin(), listing.sources.end(),
                               [&](const Source& s) { return s.description == name; });
    if (source == listing.sources.end()) {
        error = listing.sources.empty() ? "no sound server answers" : "no input is named " + name;
        return nullptr;
    }
    // Native-endian float, one channel, at the caller's rate: the server converts from the
    // source's own format, so samples go to the queue unchanged.
    pa_sample_spec format = {PA_SAMPLE_FLOAT32NE, static_cast<uint32_t>(rate), 1};
    // A value of -1 leaves each setting to the server. Only fragsize, the last, is set to one
    // block, so the server delivers samples in blocks of 512.
    pa_buffer_attr attributes = {static_cast<uint32_t>(-1), static_cast<uint32_t>(-1),
                                 static_cast<uint32_t>(-1), static_cast<uint32_t>(-1),
                                 static_cast<uint32_t>(kBlock * sizeof(float))};
    int code = 0;
    pa_simple* stream = pa_simple_new(nullptr, "demohost", PA_STREAM_RECORD, source->name.c_str(),
                                      "listening", &format, nullptr, &attributes, &code);
    if (!stream) {
        error = pa_strerror(code);
        return nullptr;
    }
    // The stream is stored before the thread starts, since the thread reads it at once.
    auto* input = new SoundInput;
    input->stream = stream;
    input->reader = std::thread(ReadBlocks, input);
    return input;
}

size_t ReadSoundInput(SoundInput* input, float* out, size_t max)
{
    // Take empties the queue and hands over at most the latest `max` samples.
    return input->queue.Take(out, max);
}

void CloseSoundInput(SoundInput* input)
{
    if (!input)
        return;
    // The flag is cleared, then the thread is joined, and only then is the stream freed, so no
    // read can use a freed stream.
    input->running = false;
    input->reader.join();
    pa_simple_free(input->stream);
    delete input;
}
