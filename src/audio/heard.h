// What is heard: the sound input listened to, or else the last music started; its spectrum, and
// its levels, onsets and tempo for the script, with taps. State: the input, its latest samples and
// the analysis (made at the first call that reads it), in heard.cpp.
#pragma once

#include "audio/audio_device.h"
#include "audio/heard_analysis.h"

#include <string>
#include <vector>

// The sound inputs by name, and which is the system's default (-1: none).
std::vector<std::string> SoundInputNames(int& default_index);
// Listens to the first input whose name holds `part` (case ignored), the default one when `part`
// is empty, in place of any before, which goes on as it is when its name holds `part`: its full
// `name`, or false with `error` (and the input before goes on).
bool Listen(const std::string& part, std::string& name, std::string& error);
void StopListening();
// Takes what was heard since the frame before: the input's samples, or the music's; the
// analysis, once asked for, is fed them (`dt` seconds of silence while neither sounds). Called as
// each frame starts.
void AnalyseHeardFrame(double dt);
// The spectrum of what is heard (kSpectrumSize magnitudes).
const float* HeardSpectrum();
HeardLevels HeardLevelsNow();
// The onsets heard before this frame since the frame before.
HeardOnsets FrameOnsets();
bool HeardTempoNow(HeardTempo& tempo);
void TapTempo();
