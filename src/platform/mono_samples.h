// Samples of a system's stream brought to what the sound inputs give: one channel, our rate. For
// the platform layer's sides of sound inputs that read a stream in the system's own format.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

enum class SampleKind { kNone, kFloat32, kInt16, kInt32 };

// The samples of `frames` frames of `channels` interleaved channels, averaged, scaled to -1..1.
inline void Mixdown(const void* data, size_t frames, size_t channels, SampleKind kind,
                    std::vector<float>& mono)
{
    mono.assign(frames, 0.0f);
    for (size_t i = 0; i < frames; i++) {
        float sum = 0;
        for (size_t c = 0; c < channels; c++) {
            size_t at = i * channels + c;
            if (kind == SampleKind::kFloat32)
                sum += static_cast<const float*>(data)[at];
            else if (kind == SampleKind::kInt16)
                sum += static_cast<float>(static_cast<const int16_t*>(data)[at]) / 32768.0f;
            else
                sum += static_cast<float>(static_cast<const int32_t*>(data)[at]) / 2147483648.0f;
        }
        mono[i] = sum / static_cast<float>(channels);
    }
}

// Mono samples at one rate turned into another by linear interpolation, carried across packets:
// the packets' results joined are the whole converted at once (but for its last sample, which
// waits for the next packet).
class RateChange {
public:
    RateChange(double from, double to) : step_(from / to) {}

    void Convert(const std::vector<float>& in, std::vector<float>& out)
    {
        out.clear();
        // Result k lies at k * step_ in the whole: here from -1 (the last sample of the packet
        // before) to below the last one. Worked out afresh each time, so that no error adds up.
        double last = static_cast<double>(in.size()) - 1;
        for (;; produced_++) {
            double at = static_cast<double>(produced_) * step_ - static_cast<double>(consumed_);
            if (at >= last)
                break;
            double whole = std::floor(at);
            long i = static_cast<long>(whole);
            float a = i < 0 ? previous_ : in[static_cast<size_t>(i)];
            float b = in[static_cast<size_t>(i + 1)];
            out.push_back(a + (b - a) * static_cast<float>(at - whole));
        }
        if (!in.empty()) {
            consumed_ += in.size();
            previous_ = in.back();
        }
    }

private:
    double step_;
    uint64_t produced_ = 0, consumed_ = 0;
    float previous_ = 0;
};
