// The analysis of what is heard. Every hop of 512 samples (11.6 ms) the last 1,024 go through the
// spectrum's transform under a Hann window; the bands are read off its magnitudes, onsets off the
// rise of their logarithms (spectral flux) above a threshold that follows the recent flux, and
// the tempo off the autocorrelation of that flux over the last eight seconds.

#include "audio/heard_analysis.h"

#include "audio/real_fft.h"

#include <algorithm>
#include <cmath>

const double kRate = kAudioRate;
const int kHop = kFftSize / 2;
const double kHopSeconds = kHop / kRate;
const double kHopsPerSecond = kRate / kHop;
// Bins of 43 Hz: below 250 Hz, 250 to 4,000 Hz, above.
const int kBandStart[4] = {1, 1, 6, 93};
const int kBandEnd[4] = {kSpectrumSize, 6, 93, kSpectrumSize};
// Below this amplitude (-60 dB) nothing is an onset, and the bands' scale stops growing smaller.
const float kQuiet = 1e-3f;
const double kEnvelopeSeconds = 8;
const double kMinBpm = 60, kMaxBpm = 200;

HeardAnalysis::HeardAnalysis() : window_(kFftSize), previous_log_(kSpectrumSize)
{
    for (int i = 0; i < kFftSize; i++) {
        window_[i] = 0.5f - 0.5f * std::cos(2 * static_cast<float>(M_PI) * i / kFftSize);
        window_sum_ += window_[i];
    }
}

// When hop `hop`'s samples end.
static double HopEnd(long long hop)
{
    return (static_cast<double>(hop) * kHop + kFftSize) / kRate;
}

double HeardAnalysis::Now() const
{
    return static_cast<double>(hops_) * kHopSeconds + static_cast<double>(pending_.size()) / kRate;
}

void HeardAnalysis::Feed(const float* samples, size_t count)
{
    pending_.insert(pending_.end(), samples, samples + count);
    while (pending_.size() >= static_cast<size_t>(kFftSize)) {
        AnalyseHop();
        pending_.erase(pending_.begin(), pending_.begin() + kHop);
        hops_++;
    }
}

void HeardAnalysis::AnalyseHop()
{
    float* input = FftInput();
    for (int i = 0; i < kFftSize; i++)
        input[i] = pending_[i] * window_[i];
    float magnitudes[kSpectrumSize];
    FftMagnitudes(magnitudes);
    double flux = 0;
    for (int k = 0; k < kSpectrumSize; k++) {
        magnitudes[k] = static_cast<float>(magnitudes[k] * 2 / window_sum_);
        float log = std::log1p(100 * magnitudes[k]);
        flux += std::max(0.0f, log - previous_log_[k]);
        previous_log_[k] = log;
    }
    UpdateLevels(magnitudes);
    FindOnset(flux / kSpectrumSize, smoothed_[0]);
    if (hops_ % static_cast<long long>(kHopsPerSecond / 2) == 0)
        TrackTempo();
}

// Each band's amplitude rises at once and falls with a time constant of a quarter second; the
// scale is the loudest of the last ten seconds, kept as each second's loudest.
void HeardAnalysis::UpdateLevels(const float* magnitudes)
{
    auto second = static_cast<long long>(static_cast<double>(hops_) * kHopSeconds);
    bool new_second = hops_ == 0 || static_cast<long long>(static_cast<double>(hops_ - 1) * kHopSeconds) != second;
    const float fall = static_cast<float>(1 - std::exp(-kHopSeconds / 0.25));
    float* values[4] = {&levels_.level, &levels_.bass, &levels_.mid, &levels_.high};
    for (int band = 0; band < 4; band++) {
        double energy = 0;
        for (int k = kBandStart[band]; k < kBandEnd[band]; k++)
            energy += static_cast<double>(magnitudes[k]) * magnitudes[k];
        auto amplitude = static_cast<float>(std::sqrt(energy));
        float& smooth = smoothed_[band];
        smooth = amplitude > smooth ? amplitude : smooth + (amplitude - smooth) * fall;
        float* loudest = loudest_[band];
        if (new_second)
            loudest[second % 10] = 0;
        loudest[second % 10] = std::max(loudest[second % 10], smooth);
        float scale = std::max(kQuiet, *std::max_element(loudest, loudest + 10));
        *values[band] = std::min(1.0f, smooth / scale);
    }
}

// An onset is a hop whose flux is above the threshold and the largest of its neighbours, at
// least 60 ms after the one before, while something sounds. It is known one hop later.
void HeardAnalysis::FindOnset(double flux, float amplitude)
{
    flux_peak_ = std::max(flux, flux_peak_ * std::exp(-kHopSeconds / 10));
    size_t n = flux_.size();
    if (n >= 2) {
        double before = flux_[n - 2], candidate = flux_[n - 1];
        size_t recent = std::min<size_t>(n - 1, static_cast<size_t>(kHopsPerSecond / 2));
        double mean = 0;
        for (size_t i = n - 1 - recent; i < n - 1; i++)
            mean += flux_[i];
        mean = recent ? mean / static_cast<double>(recent) : 0;
        double at = HopEnd(hops_ - 1);
        bool peak = candidate > before && candidate >= flux && candidate > 0.01 + 1.5 * mean;
        if (peak && candidate_amplitude_ > kQuiet && (last_onset_ < 0 || at - last_onset_ > 0.06)) {
            onsets_.count++;
            onsets_.strength = std::max(onsets_.strength,
                                        static_cast<float>(std::min(1.0, candidate / flux_peak_)));
            last_onset_ = at;
        }
    }
    candidate_amplitude_ = amplitude;
    flux_.push_back(flux);
    if (static_cast<double>(flux_.size()) > kEnvelopeSeconds * kHopsPerSecond)
        flux_.pop_front();
}

HeardOnsets HeardAnalysis::TakeOnsets()
{
    HeardOnsets taken = onsets_;
    onsets_ = {};
    return taken;
}

// The lag of the flux's strongest autocorrelation between 60 and 200 BPM, weighted towards 120
// BPM (or towards a tapped tempo), refined between whole hops; the beat is put where the flux,
// combed at that period back from now, sums highest.
void HeardAnalysis::TrackTempo()
{
    size_t n = flux_.size();
    if (static_cast<double>(n) < 4 * kHopsPerSecond)
        return;
    double mean = 0;
    for (double f : flux_)
        mean += f;
    mean /= static_cast<double>(n);
    std::vector<double> e(n);
    for (size_t i = 0; i < n; i++)
        e[i] = flux_[i] - mean;
    auto correlation = [&](size_t lag) {
        double sum = 0;
        for (size_t i = 0; i + lag < n; i++)
            sum += e[i] * e[i + lag];
        return sum / static_cast<double>(n - lag);
    };
    double r0 = correlation(0);
    if (r0 <= 0)
        return;
    auto lo = static_cast<size_t>(std::floor(60 * kHopsPerSecond / kMaxBpm));
    auto hi = static_cast<size_t>(std::ceil(60 * kHopsPerSecond / kMinBpm));
    double centre = prior_bpm_ > 0 ? prior_bpm_ : 120, width = prior_bpm_ > 0 ? 0.15 : 0.9;
    std::vector<double> r(hi + 2);
    size_t best = 0;
    double best_score = 0;
    for (size_t lag = lo - 1; lag <= hi + 1; lag++)
        r[lag] = correlation(lag);
    for (size_t lag = lo; lag <= hi; lag++) {
        double octaves = std::log2(60 * kHopsPerSecond / static_cast<double>(lag) / centre);
        double score = r[lag] * std::exp(-0.5 * octaves * octaves / (width * width));
        if (score > best_score) {
            best_score = score;
            best = lag;
        }
    }
    if (best == 0 || r[best] / r0 < 0.1)
        return;
    double bend = r[best - 1] - 2 * r[best] + r[best + 1];
    double period = static_cast<double>(best) + (bend < 0 ? 0.5 * (r[best - 1] - r[best + 1]) / bend : 0);
    double best_sum = -1;
    size_t offset = 0;
    for (size_t o = 0; o < best; o++) {
        double sum = 0;
        for (double back = static_cast<double>(o); back < static_cast<double>(n); back += period)
            sum += flux_[n - 1 - static_cast<size_t>(back)];
        if (sum > best_sum) {
            best_sum = sum;
            offset = o;
        }
    }
    bpm_ = 60 * kHopsPerSecond / period;
    confidence_ = std::min(1.0, r[best] / r0);
    beat_ = HopEnd(hops_ - static_cast<long long>(offset));
}

bool HeardAnalysis::Tempo(HeardTempo& tempo) const
{
    if (bpm_ <= 0)
        return false;
    double beats = (Now() - beat_) * bpm_ / 60;
    tempo = {bpm_, beats - std::floor(beats), confidence_};
    return true;
}

void HeardAnalysis::Tap()
{
    double now = Now();
    if (!taps_.empty() && now - taps_.back() > 2)
        taps_.clear();
    taps_.push_back(now);
    if (taps_.size() > 8)
        taps_.erase(taps_.begin());
    if (taps_.size() < 4)
        return;
    std::vector<double> intervals;
    for (size_t i = 1; i < taps_.size(); i++)
        intervals.push_back(taps_[i] - taps_[i - 1]);
    std::nth_element(intervals.begin(), intervals.begin() + static_cast<long>(intervals.size() / 2), intervals.end());
    double interval = intervals[intervals.size() / 2];
    if (interval <= 0)
        return;
    bpm_ = prior_bpm_ = 60 / interval;
    beat_ = now;
    confidence_ = 1;
}
