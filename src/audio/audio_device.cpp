// The audio layer's device: the output (audio_output.h: SDL's, or the browser's), or the offline
// mixer; the one clock of heard blocks, the mix of every playing stream, and the events held
// until their block is heard.

#include "audio/audio_device.h"

#include "audio/audio_output.h"
#include "audio/mixer.h"
#include "audio/stream.h"
#include "platform/platform.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

static struct {
    bool open = false;    // a device, or the offline mixer, takes streams
    // The device's clock: frames it has played since it opened.
    std::atomic<int64_t> frames_heard{0};
    // When its frame 0 was played, in seconds of the steady clock, as the requests of the last
    // kDatingRequests blocks tell (audio thread, or under the device lock).
    double started_at = 0;
    int64_t frames_mixed = 0;  // audio thread, or under the device lock
    std::vector<std::unique_ptr<AudioStream>> streams;  // every stream made, never freed
    std::vector<AudioStream*> playing;                  // mixed on the audio thread
    bool exit_handler = false;  // CloseAudioDevice is registered to run at exit
} audio_device;


// Events of blocks mixed but not yet heard, then events heard but not yet taken, in order.
// Grows only while the frame loop holds the events back; bounded by the points passed meanwhile.
struct HeldEvents {
    std::vector<AudioEvent> events;
    size_t due = 0;  // the first `due` are from blocks heard
};
static HeldEvents held;

// The blocks mixed but not yet heard: what the device held when each was mixed.
struct BlockMark {
    int64_t frames_mixed;  // after the block
    size_t events_held;    // events held after the block
};
static struct {
    BlockMark marks[kMaxBlocksInFlight];
    int count = 0;
    int buffered_blocks = 0;  // blocks the device holds after taking one: 1, or 0 when it has none
} in_flight;

// Raises the due events in order; one that cannot be taken now stops the rest until next time.
static void RaiseDueEvents()
{
    size_t raised = 0;
    while (raised < held.due && held.events[raised].callback(held.events[raised].user))
        raised++;
    held.events.erase(held.events.begin(), held.events.begin() + static_cast<ptrdiff_t>(raised));
    held.due -= raised;
    for (int i = 0; i < in_flight.count; i++)
        in_flight.marks[i].events_held -= raised;
}

// A block of `frames` was heard: each stream that it held has been heard up to where it stood
// after it.
static void StreamsHeard(int64_t frames_mixed, int64_t frames)
{
    for (AudioStream* s : audio_device.playing) {
        int passed = 0;
        while (passed < s->mark_count && s->marks[passed].frames_mixed <= frames_mixed)
            s->heard_position = s->marks[passed++].position;
        if (passed > 0) {
            s->heard_frame = frames_mixed;
            s->heard_span = static_cast<double>(frames) / kAudioRate;
        }
        std::copy(s->marks + passed, s->marks + s->mark_count, s->marks);
        s->mark_count -= passed;
    }
}

// A thread wakes to a request for a block late, never early, so the least late request, frame for
// frame, dates the device's frames best. Only the last half second's requests count: a request
// that came early (blocks asked for in a burst) or a device that fell behind (a stall) is
// forgotten within it.
const int kDatingRequests = 50;
static struct {
    double starts[kDatingRequests];  // when frame 0 was played, as each request tells
    int count = 0, next = 0;
} dating;

static void DateHeardFrames()
{
    double now = static_cast<double>(MonotonicNanoseconds()) * 1e-9;
    dating.starts[dating.next] =
        now - static_cast<double>(audio_device.frames_heard.load()) / kAudioRate;
    dating.next = (dating.next + 1) % kDatingRequests;
    dating.count = std::min(dating.count + 1, kDatingRequests);
    audio_device.started_at = *std::min_element(dating.starts, dating.starts + dating.count);
}

double HeardFrameTime(int64_t frame)
{
    return audio_device.started_at + static_cast<double>(frame) / kAudioRate;
}

// The device asks for a block once it has taken the one before into its own buffer, and a block
// is heard once the device has played what it held before it: blocks older than its buffer are
// heard now. Their events fall due and their samples become the spectrum's.
static void BlocksHeard()
{
    bool any = in_flight.count > in_flight.buffered_blocks;
    while (in_flight.count > in_flight.buffered_blocks) {
        const BlockMark& heard = in_flight.marks[0];
        int64_t frames = heard.frames_mixed - audio_device.frames_heard.load();
        audio_device.frames_heard.store(heard.frames_mixed, std::memory_order_relaxed);
        StreamsHeard(heard.frames_mixed, frames);
        held.due = heard.events_held;
        std::copy(in_flight.marks + 1, in_flight.marks + in_flight.count, in_flight.marks);
        in_flight.count--;
    }
    if (any && !MixerIsOffline())
        DateHeardFrames();
}

void LockMixer()
{
    LockOutput();
}

void UnlockMixer()
{
    UnlockOutput();
}

static void BlockMixed(int frames)
{
    audio_device.frames_mixed += frames;
    if (in_flight.count < kMaxBlocksInFlight)
        in_flight.marks[in_flight.count++] = {audio_device.frames_mixed, held.events.size()};
}

// Remembers where the stream stood after the block just mixed; the oldest mark gives way.
static void MarkStream(AudioStream& s)
{
    if (s.mark_count == kMaxBlocksInFlight) {
        std::copy(s.marks + 1, s.marks + s.mark_count, s.marks);
        s.mark_count--;
    }
    s.marks[s.mark_count++] = {audio_device.frames_mixed, SourcePosition(s)};
}

static void MixBlock(float* out, int frames)
{
    memset(out, 0, static_cast<size_t>(frames) * kAudioChannels * sizeof(float));
    for (AudioStream* stream : audio_device.playing)
        if (!stream->paused)
            MixStream(*stream, out, frames, held.events);
    BlockMixed(frames);
    for (AudioStream* stream : audio_device.playing)
        if (!stream->paused)
            MarkStream(*stream);
}

void MixDeviceBlock(float* out, int frames)
{
    BlocksHeard();
    RaiseDueEvents();
    MixBlock(out, frames);
}

static void StartClock(int buffered_blocks)
{
    in_flight.count = 0;
    in_flight.buffered_blocks = buffered_blocks;
    audio_device.frames_mixed = 0;
    audio_device.frames_heard = 0;
    dating.count = dating.next = 0;
    held.events.reserve(1024);
}

bool OpenAudioDevice()
{
    int buffered_blocks = 0;
    if (!OpenOutput(buffered_blocks))
        return false;
    StartClock(buffered_blocks);
    audio_device.open = true;
    // A script may end the process with os.exit: the audio thread must stop before the event
    // queue that it writes to is destroyed.
    if (!audio_device.exit_handler)
        audio_device.exit_handler = atexit(CloseAudioDevice) == 0;
    StartOutput();
    return true;
}

void CloseAudioDevice()
{
    if (!audio_device.open)
        return;
    CloseOutput();
    audio_device.open = false;
    audio_device.playing.clear();
    held.events.clear();
    held.due = 0;
}

void PumpAudioDevice()
{
    if (audio_device.open)
        PumpOutput();
}

void OpenOfflineAudio()
{
    StartClock(0);
    audio_device.open = true;
}

void MixOffline(float* out, int frames)
{
    MixBlock(out, frames);
    BlocksHeard();
    RaiseDueEvents();
}

bool FirstStreamHasEnded()
{
    return !audio_device.playing.empty() && audio_device.playing.front()->loops > 0;
}

double FirstStreamSeconds()
{
    if (audio_device.playing.empty())
        return 0;
    const SF_INFO& info = audio_device.playing.front()->info;
    return static_cast<double>(info.frames) / info.samplerate;
}

AudioStream* CreateFileStream(const char* path, std::string& error)
{
    if (!audio_device.open)
        return nullptr;
    std::unique_ptr<AudioStream> stream = OpenStreamFile(path, error);
    if (!stream)
        return nullptr;
    audio_device.streams.push_back(std::move(stream));
    return audio_device.streams.back().get();
}

// The counts of held events (those due, and those held after
// each block in flight) lose the dropped ones among those they count.
void DropHeldEvents(const AudioStream* stream)
{
    auto kept_of = [stream](size_t count) {
        size_t kept = 0;
        for (size_t i = 0; i < count; i++)
            kept += held.events[i].stream != stream;
        return kept;
    };
    held.due = kept_of(held.due);
    for (int i = 0; i < in_flight.count; i++)
        in_flight.marks[i].events_held = kept_of(in_flight.marks[i].events_held);
    auto dropped = [stream](const AudioEvent& e) { return e.stream == stream; };
    held.events.erase(std::remove_if(held.events.begin(), held.events.end(), dropped),
                      held.events.end());
}

int64_t AudioFramesHeard()
{
    return audio_device.frames_heard.load(std::memory_order_relaxed);
}

bool MixerTakesStreams()
{
    return audio_device.open;
}

bool MixerIsOffline()
{
    return !OutputOpen();
}

int64_t FramesInDevice()
{
    return audio_device.frames_mixed - audio_device.frames_heard;
}

void AddToMix(AudioStream* stream)
{
    LockMixer();
    audio_device.playing.push_back(stream);
    UnlockMixer();
}

void RemoveFromMix(const AudioStream* stream)
{
    auto& playing = audio_device.playing;
    playing.erase(std::remove(playing.begin(), playing.end(), stream), playing.end());
}

bool InMix(const AudioStream* stream)
{
    auto& playing = audio_device.playing;
    return std::find(playing.begin(), playing.end(), stream) != playing.end();
}

const std::vector<AudioStream*>& MixedStreams()
{
    return audio_device.playing;
}
