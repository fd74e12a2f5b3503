// MIDI in for scripts: the system's MIDI sources (ALSA's sequencer and JACK's MIDI when a JACK
// server runs on Linux, the multimedia API on Windows), one of them open, the events that came
// before the current frame and each control's latest value. State: in midi_in.cpp.
#pragma once

#include "midi/midi_decode.h"

#include <string>
#include <vector>

std::vector<std::string> MidiSources();
// Opens the first source whose name holds `part` (case ignored; the first source when `part` is
// empty) in place of the one before, which stays open as it is when its name holds `part`: its
// full `name`, or false with `error` (the one before goes on).
bool OpenMidi(const std::string& part, std::string& name, std::string& error);
// Takes the events that came since the previous call as the frame's and keeps each control's
// latest value. Called as each frame starts.
void TakeMidiEvents();
const std::vector<MidiEvent>& FrameMidiEvents();
// Control `number`'s latest value on `channel` (1 to 16), or on any channel with 0; false before
// one came.
bool ControlValue(int number, int channel, double& value);
void CloseMidi();
