// The smooth position: the steady clock's pace, corrected towards the sound heard.

#include "audio/smooth_position.h"

#include <algorithm>
#include <cmath>

// How quickly a difference from the sound heard is taken up: about a quarter of a second, never
// faster than half the time that passed, so that each read moves on by half to one and a half
// times that time. A difference of more than kSnapSeconds is no drift but a jump of the sound
// (a stall of the device): the position goes there at once.
const double kFollowSeconds = 0.25;
const double kSnapSeconds = 0.1;

// `a` less `b` on a loop of `length` seconds: the shorter way round.
static double LoopDifference(double a, double b, double length)
{
    return length > 0 ? std::remainder(a - b, length) : a - b;
}

static double Wrap(double position, double length)
{
    if (length <= 0)
        return position;
    position = std::fmod(position, length);
    return position < 0 ? position + length : position;
}

double FollowHeard(SmoothPosition& smooth, double heard, double ahead_limit, double length,
                   double now)
{
    double passed = now - smooth.read_at;
    if (!smooth.following || passed < 0) {
        smooth = {true, Wrap(heard, length), now};
        return smooth.position;
    }
    double predicted = smooth.position + passed;
    double off = LoopDifference(heard, predicted, length);
    double position = heard;
    if (std::abs(off) <= kSnapSeconds) {
        double pull = off * std::min(1.0, passed / kFollowSeconds);
        position = predicted + std::clamp(pull, -0.5 * passed, 0.5 * passed);
        // Never further ahead of the sound heard than the device can have played; the position
        // waits there rather than step back.
        double ahead = LoopDifference(position, heard, length) - ahead_limit;
        if (ahead > 0)
            position = std::max(position - ahead, smooth.position);
    }
    smooth.position = Wrap(position, length);
    smooth.read_at = now;
    return smooth.position;
}
