// MIDI decoding: each kind of event with its channel and value, running status, a note on at
// velocity 0 as a note off, and SysEx and real-time bytes passed over wherever they come.

#include "midi/midi_decode.h"

#include <gtest/gtest.h>

static std::vector<MidiEvent> Decode(std::vector<uint8_t> bytes)
{
    MidiDecoder decoder;
    std::vector<MidiEvent> events;
    // Split in two reads, as a port may deliver them.
    size_t half = bytes.size() / 2;
    decoder.Read(bytes.data(), half, events);
    decoder.Read(bytes.data() + half, bytes.size() - half, events);
    return events;
}

static void ExpectEvent(const MidiEvent& e, MidiEvent::Kind kind, int channel, int number, double value)
{
    EXPECT_EQ(e.kind, kind);
    EXPECT_EQ(e.channel, channel);
    EXPECT_EQ(e.number, number);
    EXPECT_NEAR(e.value, value, 1e-9);
}

TEST(MidiDecode, EveryKindWithRunningStatusAndNoteOnAtZeroAsOff)
{
    std::vector<MidiEvent> events = Decode({
        0x90, 60, 127, 64, 0,  // note on channel 1, then by running status note 64 at 0: off
        0x8F, 61, 40,          // note off channel 16
        0xB2, 7, 127, 1, 0,    // control 7 and (running) control 1 on channel 3
        0xE0, 0, 0, 0x7F, 0x7F, 0, 0x40,  // bends: bottom, top, centre
        0xC5, 9,               // program 9 on channel 6
    });
    ASSERT_EQ(events.size(), 9u);
    ExpectEvent(events[0], MidiEvent::kNote, 1, 60, 1);
    ExpectEvent(events[1], MidiEvent::kNote, 1, 64, 0);
    ExpectEvent(events[2], MidiEvent::kNote, 16, 61, 0);
    ExpectEvent(events[3], MidiEvent::kControl, 3, 7, 1);
    ExpectEvent(events[4], MidiEvent::kControl, 3, 1, 0);
    ExpectEvent(events[5], MidiEvent::kBend, 1, 0, -1);
    ExpectEvent(events[6], MidiEvent::kBend, 1, 0, 1);
    ExpectEvent(events[7], MidiEvent::kBend, 1, 0, 0);
    ExpectEvent(events[8], MidiEvent::kProgram, 6, 9, 0);
}

TEST(MidiDecode, SysExAndRealTimeBytesArePassedOver)
{
    std::vector<MidiEvent> events = Decode({
        0xB0, 10,
        0xF8,                         // a clock tick inside a message
        64,
        0xF0, 0x7E, 0x10, 0x20, 0xF7,  // SysEx: its data bytes make no events
        20, 30,                       // data with no running status after SysEx: dropped
        0x91, 0xFE, 70, 100,          // active sensing inside a note on
    });
    ASSERT_EQ(events.size(), 2u);
    ExpectEvent(events[0], MidiEvent::kControl, 1, 10, 64 / 127.0);
    ExpectEvent(events[1], MidiEvent::kNote, 2, 70, 100 / 127.0);
}
