// What is heard, analysed as it comes: the loudness of the whole and of three bands, onsets (a
// hit, a note's attack) and the tempo they keep, with taps by hand. Fed mono samples at the
// audio rate; its clock is the samples fed. State: the HeardAnalysis.
#pragma once

#include <cstddef>
#include <deque>
#include <vector>

struct HeardLevels {
    // Whole, below 250 Hz, 250 to 4,000 Hz, above: each smoothed (quick to rise, slower to fall)
    // and scaled by the loudest of the last ten seconds, so about 0..1.
    float level = 0, bass = 0, mid = 0, high = 0;
};

struct HeardOnsets {
    int count = 0;
    float strength = 0;  // the strongest one's, 0..1
};

struct HeardTempo {
    double bpm = 0;
    double phase = 0;       // the place in the current beat: 0 on it, rising to 1
    double confidence = 0;  // 0..1
};

class HeardAnalysis {
public:
    HeardAnalysis();
    void Feed(const float* samples, size_t count);
    const HeardLevels& Levels() const { return levels_; }
    // The onsets found since the last call.
    HeardOnsets TakeOnsets();
    // False before a tempo is found.
    bool Tempo(HeardTempo& tempo) const;
    // A tap now (at the end of what was fed): four or more, each within two seconds of the one
    // before, set the tempo and put a beat on the last; tracking goes on from there.
    void Tap();
    // Seconds of sound fed so far.
    double Now() const;

private:
    void AnalyseHop();
    void UpdateLevels(const float* magnitudes);
    void FindOnset(double flux, float amplitude);
    void TrackTempo();

    std::vector<float> window_, pending_, previous_log_;
    double window_sum_ = 0;
    long long hops_ = 0;
    HeardLevels levels_;
    float smoothed_[4] = {}, loudest_[4][10] = {};
    HeardOnsets onsets_;
    std::deque<double> flux_;      // the onset envelope, one value a hop, the last eight seconds
    double last_onset_ = -1, flux_peak_ = 0, candidate_ = 0;
    float candidate_amplitude_ = 0;
    double bpm_ = 0, beat_ = 0, confidence_ = 0, prior_bpm_ = 0;
    std::vector<double> taps_;
};
