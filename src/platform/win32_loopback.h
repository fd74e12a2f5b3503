// What each output plays, taken through WASAPI's loopback, for the Windows side of sound inputs.
// Not for use above the platform layer.
#pragma once

#include "platform/sample_queue.h"

#include <string>
#include <vector>

// Each active output's name followed by kLoopbackSuffix, in the system's order.
extern const char kLoopbackSuffix[];
std::vector<std::string> LoopbackNames();

struct Loopback;
// Starts taking what the output of loopback `name` (one of LoopbackNames') plays, as mono
// samples at `rate` pushed into `queue` from a thread of its own; null with `error`.
Loopback* OpenLoopback(const std::string& name, int rate, SampleQueue& queue, std::string& error);
void CloseLoopback(Loopback* loopback);
