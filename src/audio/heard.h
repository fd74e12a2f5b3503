// What is heard, analysed for the script: its levels, onsets and tempo, and taps. Fed from the
// last music started. State: the analysis, made at the first call that reads it, in heard.cpp.
#pragma once

#include "audio/heard_analysis.h"

// Feeds the analysis, once it has been asked for, with what was heard since the frame before;
// `dt` seconds of silence while no music plays. Called as each frame starts.
void AnalyseHeardFrame(double dt);
HeardLevels HeardLevelsNow();
// The onsets heard before this frame since the frame before.
HeardOnsets FrameOnsets();
bool HeardTempoNow(HeardTempo& tempo);
void TapTempo();
