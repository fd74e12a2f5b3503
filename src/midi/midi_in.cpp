// MIDI in through RtMidi. Its thread hands each message's bytes over under a lock; the frame
// loop decodes them as the frame starts.

#include "midi/midi_in.h"

#include "name_match.h"

#include <RtMidi.h>

#ifdef __UNIX_JACK__
#include <jack/jack.h>
#endif
#ifdef __LINUX_ALSA__
#include <unistd.h>
#endif

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>

namespace {

struct Port {
    RtMidi::Api api;
    unsigned index;
    std::string name;
};

void Silent(const char*) {}

// RtMidi's warnings (no port, no server) are its answer here, not something to print.
void Quiet(RtMidiError::Type, const std::string&, void*) {}

// Whether `api` can answer here. RtMidi prints its failure to start one before it throws, and
// JACK's library its failure to reach a server, so they are asked first, quietly.
bool Available(RtMidi::Api api)
{
#ifdef __LINUX_ALSA__
    if (api == RtMidi::LINUX_ALSA)
        return access("/dev/snd/seq", R_OK | W_OK) == 0;
#endif
#ifdef __UNIX_JACK__
    if (api == RtMidi::UNIX_JACK) {
        jack_set_error_function(Silent);
        jack_set_info_function(Silent);
        jack_status_t status;
        jack_client_t* client = jack_client_open("demohost", JackNoStartServer, &status);
        if (client)
            jack_client_close(client);
        return client != nullptr;
    }
#endif
    return api != RtMidi::RTMIDI_DUMMY;
}

// Every source of every API compiled in that answers, in that order.
std::vector<Port> ListPorts()
{
    std::vector<Port> ports;
    std::vector<RtMidi::Api> apis;
    RtMidi::getCompiledApi(apis);
    for (RtMidi::Api api : apis) {
        if (!Available(api))
            continue;
        try {
            RtMidiIn in(api, "demohost");
            in.setErrorCallback(Quiet);
            for (unsigned i = 0; i < in.getPortCount(); i++)
                ports.push_back({api, i, in.getPortName(i)});
        } catch (const RtMidiError&) {
        }
    }
    return ports;
}

}  // namespace

static struct {
    std::unique_ptr<RtMidiIn> in;
    Port open;  // the source `in` reads
    std::mutex lock;
    std::vector<uint8_t> arrived;  // bytes from RtMidi's thread, under the lock
    std::vector<uint8_t> taken;
    MidiDecoder decoder;
    std::vector<MidiEvent> frame_events;
    // Each control's latest value on each channel (1 to 16) and on any (0); NaN before one came.
    double controls[17][128];
} midi;

// No control has a value until one comes.
static const bool kControlsCleared = [] {
    std::fill(&midi.controls[0][0], &midi.controls[0][0] + 17 * 128, NAN);
    return true;
}();

static void Arrived(double, std::vector<unsigned char>* message, void*)
{
    std::lock_guard<std::mutex> hold(midi.lock);
    midi.arrived.insert(midi.arrived.end(), message->begin(), message->end());
}

std::vector<std::string> MidiSources()
{
    std::vector<std::string> names;
    for (const Port& port : ListPorts())
        names.push_back(port.name);
    return names;
}

bool OpenMidi(const std::string& part, std::string& name, std::string& error)
{
    // The source open stays open when it is one asked for, so that a reloaded script that asks
    // again loses nothing and waits for no new connection, nor for a listing.
    if (midi.in && NameHolds(midi.open.name, part)) {
        name = midi.open.name;
        return true;
    }
    std::vector<Port> ports = ListPorts();
    auto found = std::find_if(ports.begin(), ports.end(), [&](const Port& port) {
        return NameHolds(port.name, part);
    });
    if (found == ports.end()) {
        error = ports.empty() ? "there is no MIDI source"
                              : "no MIDI source is named like \"" + part + "\"";
        return false;
    }
    try {
        auto in = std::make_unique<RtMidiIn>(found->api, "demohost");
        in->setErrorCallback(Quiet);
        in->ignoreTypes(true, true, true);
        in->setCallback(Arrived);
        in->openPort(found->index, "demohost in");
        CloseMidi();
        midi.in = std::move(in);
        midi.open = *found;
    } catch (const RtMidiError& failure) {
        error = failure.getMessage();
        return false;
    }
    name = found->name;
    return true;
}

void TakeMidiEvents()
{
    midi.frame_events.clear();
    midi.taken.clear();
    {
        std::lock_guard<std::mutex> hold(midi.lock);
        std::swap(midi.arrived, midi.taken);
    }
    midi.decoder.Read(midi.taken.data(), midi.taken.size(), midi.frame_events);
    for (const MidiEvent& event : midi.frame_events) {
        if (event.kind == MidiEvent::kControl)
            midi.controls[event.channel][event.number] = midi.controls[0][event.number] = event.value;
    }
}

const std::vector<MidiEvent>& FrameMidiEvents()
{
    return midi.frame_events;
}

bool ControlValue(int number, int channel, double& value)
{
    if (number < 0 || number > 127 || channel < 0 || channel > 16)
        return false;
    value = midi.controls[channel][number];
    return !std::isnan(value);
}

void CloseMidi()
{
    if (midi.in) {
        midi.in->closePort();
        midi.in.reset();
    }
}
