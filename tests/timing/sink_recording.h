// What the timing tests' PulseAudio server really played: its null sink's output recorded through
// parec, each sample dated on the wall clock, the silence of a starved stream included.
#pragma once

#include "support/music_events.h"

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class SinkRecording {
public:
    // Starts recording; returns once the first samples have come.
    SinkRecording();
    ~SinkRecording();
    // Stops recording, once the last sound played has come and at least `wanted` sounds are in
    // the recording (or five seconds more have passed), and returns, in seconds since `since`,
    // when each sound began: the first sample above `threshold` (of full scale) after at least
    // `quiet` seconds below it. A sound lasts until `loud` seconds of it have been above the
    // threshold, so that the silence of a starved stream cannot split it.
    std::vector<double> Onsets(Clock::time_point since, double threshold, double quiet, double loud,
                               size_t wanted);

private:
    // A read from parec: the bytes recorded after it, and when it returned.
    struct Arrival {
        size_t bytes;
        Clock::time_point at;
    };
    bool ReadOnce();
    // The samples at which sounds begin in what was recorded so far (see Onsets).
    std::vector<size_t> SoundStarts(double threshold, double quiet, double loud) const;
    // Waits until what was played by now has been recorded, at most a few seconds.
    void CatchUp();
    void Stop();
    // When sample `k` was played: no sample arrives before it is played, so the promptest arrival
    // of the second after it dates it best.
    Clock::time_point PlayedAt(size_t k) const;

    int pid_ = -1;
    int fd_ = -1;
    std::thread reader_;
    std::mutex lock_;    // over bytes_ and arrivals_ while the reader runs
    std::string bytes_;  // 16-bit mono samples, little-endian
    std::vector<Arrival> arrivals_;
    Clock::time_point first_at_;          // when the first samples came, and how many bytes
    size_t first_bytes_ = 0;
    std::atomic<size_t> recorded_{0};     // bytes recorded, read while the reader runs
};
