// The samples a sound input's thread has taken and the frame loop has not read yet, for the
// platform layer's sides of sound inputs. Not for use above the platform layer.
#pragma once

#include <algorithm>
#include <cstddef>
#include <mutex>
#include <vector>

class SampleQueue {
public:
    // From the input's thread: the oldest beyond four seconds at 44,100 samples a second are
    // dropped (a busy machine may hold up the frames, or the sound server, for more than one).
    void Push(const float* samples, size_t count)
    {
        std::lock_guard<std::mutex> hold(lock_);
        waiting_.insert(waiting_.end(), samples, samples + count);
        if (waiting_.size() > kKept)
            waiting_.erase(waiting_.begin(), waiting_.end() - static_cast<long>(kKept));
    }

    // The latest `max` at the most, into `out`: their count. The rest is dropped.
    size_t Take(float* out, size_t max)
    {
        std::lock_guard<std::mutex> hold(lock_);
        size_t count = std::min(max, waiting_.size());
        std::copy(waiting_.end() - static_cast<long>(count), waiting_.end(), out);
        waiting_.clear();
        return count;
    }

private:
    static const size_t kKept = 4 * 44100;
    std::mutex lock_;
    std::vector<float> waiting_;
};
