// The device side of the audio layer, one per system: SDL's output on the desktop, which asks for
// blocks on a thread of its own, and OpenAL's in the browser, which is given blocks from the
// frame loop. Each hands every block it takes to MixDeviceBlock. Not for outside use.
#pragma once

// Opens the output, paused, for 44100 Hz stereo float blocks; `buffered_blocks` is how many blocks
// it holds after taking one, which are not heard yet. On failure prints "Audio error: %d" and
// gives false.
bool OpenOutput(int& buffered_blocks);
// Starts taking blocks.
void StartOutput();
void CloseOutput();
// Whether an output is open (otherwise streams are mixed offline, if at all).
bool OutputOpen();
// Keeps the output from taking a block meanwhile (a no-op where it has no thread of its own).
void LockOutput();
void UnlockOutput();
// From the frame loop: an output without a thread of its own takes the blocks it has room for.
void PumpOutput();

// Implemented by the audio layer: what the blocks heard by now bring, then the next block mixed
// into `out` (`frames` stereo frames).
void MixDeviceBlock(float* out, int frames);
