// Decoding MIDI bytes. A status byte of a channel message starts a message and becomes the
// running status; data bytes fill the message under it; system common messages clear the
// running status, and real-time ones (0xF8 and up) may come anywhere without touching it.

#include "midi/midi_decode.h"

// Data bytes a channel message of `status` takes.
static int DataBytes(uint8_t status)
{
    uint8_t kind = status & 0xF0;
    return kind == 0xC0 || kind == 0xD0 ? 1 : 2;
}

void MidiDecoder::Read(const uint8_t* bytes, size_t count, std::vector<MidiEvent>& events)
{
    for (size_t i = 0; i < count; i++) {
        uint8_t byte = bytes[i];
        if (byte >= 0xF8)
            continue;
        if (byte == 0xF0) {
            in_sysex_ = true;
            status_ = 0;
            continue;
        }
        if (byte >= 0x80) {
            in_sysex_ = false;
            status_ = byte < 0xF0 ? byte : 0;
            have_ = 0;
            continue;
        }
        if (in_sysex_ || status_ == 0)
            continue;
        data_[have_++] = byte;
        if (have_ == DataBytes(status_)) {
            Complete(events);
            have_ = 0;
        }
    }
}

void MidiDecoder::Complete(std::vector<MidiEvent>& events)
{
    int channel = (status_ & 0x0F) + 1;
    switch (status_ & 0xF0) {
    case 0x80:
        events.push_back({MidiEvent::kNote, channel, data_[0], 0});
        break;
    case 0x90:
        events.push_back({MidiEvent::kNote, channel, data_[0], data_[1] / 127.0});
        break;
    case 0xB0:
        events.push_back({MidiEvent::kControl, channel, data_[0], data_[1] / 127.0});
        break;
    case 0xC0:
        events.push_back({MidiEvent::kProgram, channel, data_[0], 0});
        break;
    // 14 bits from the centre (8192): -1 at the bottom, 1 at the top.
    case 0xE0: {
        int bend = (data_[0] | data_[1] << 7) - 8192;
        events.push_back({MidiEvent::kBend, channel, 0, bend < 0 ? bend / 8192.0 : bend / 8191.0});
        break;
    }
    default:  // key and channel pressure: not among the events a script sees
        break;
    }
}
