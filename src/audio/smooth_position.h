// A stream's position as a frame loop reads it: it runs on the steady clock between reads and is
// drawn gently towards the sound heard, so that it moves by about the time between frames however
// unevenly the device asks for blocks. State: the last position given, in the caller's struct.
#pragma once

struct SmoothPosition {
    bool following = false;  // false: the next read starts from the sound heard
    double position = 0;     // seconds of the file given at the last read
    double read_at = 0;      // when that was, in seconds of the steady clock
};

// The position at `now` given `heard`, the position of the sound heard (as far as the device has
// told, carried on since), `ahead_limit` the most it may be ahead of that, and the file's
// `length` in seconds (positions wrap there).
double FollowHeard(SmoothPosition& smooth, double heard, double ahead_limit, double length,
                   double now);
