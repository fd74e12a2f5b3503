// MIDI bytes read into the events a script sees: notes, controls, bends and program changes, with
// running status; system messages (SysEx among them) are passed over. State: the decoder's
// running status and the message being read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct MidiEvent {
    enum Kind { kNote, kControl, kBend, kProgram };
    Kind kind;
    int channel;   // 1 to 16
    int number;    // the note, the controller or the program; 0 for a bend
    double value;  // a note's velocity / 127 (0 for note off), a control's value / 127, a bend's -1..1
};

class MidiDecoder {
public:
    // Reads `count` bytes, appending the events they complete to `events`.
    void Read(const uint8_t* bytes, size_t count, std::vector<MidiEvent>& events);

private:
    void Complete(std::vector<MidiEvent>& events);

    uint8_t status_ = 0;  // the running status; 0 when none
    uint8_t data_[2] = {};
    int have_ = 0;
    bool in_sysex_ = false;
};
