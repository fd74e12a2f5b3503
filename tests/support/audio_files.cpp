// Sound files made by the tests: sines written with libsndfile, and ID3v1 tags appended.

#include "support/audio_files.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <fstream>
#include <vector>

// Turns each backslash into a slash, then trims trailing slashes but keeps a lone "/", so a caller
// can always join a name with "/" without doubling it.
std::string ScriptTempDir()
{
    std::string folder = testing::TempDir();
    for (char& c : folder)
        if (c == '\\')
            c = '/';
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

// Writes interleaved float samples as a WAV file below the test directory, its name prefixed
// with the running test's: tests run side by side, and one must not read another's file while it
// is being written.
static std::string WriteWav(const std::string& name, const std::vector<float>& samples, int rate,
                            int channels)
{
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    // Outside a running test there is no test info, and the name is used without a prefix.
    std::string prefix = test ? std::string(test->test_suite_name()) + "." + test->name() + "-" : "";
    std::string path = ScriptTempDir() + "/" + prefix + name;
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    // Samples are stored as 32-bit floats, so values reach the file unquantized.
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    // The frame count is samples divided by channels, so a trailing incomplete frame is not
    // written.
    sf_writef_float(file, samples.data(), static_cast<sf_count_t>(samples.size() / channels));
    sf_close(file);
    return path;
}

static float Sine(double amplitude, double frequency, size_t frame, int rate)
{
    // The phase comes from the frame index over the rate: at 1000 Hz and 44100 Hz, frame 11025 is
    // a quarter second in, 250 whole cycles, so the sine is back at zero.
    return static_cast<float>(amplitude * std::sin(2 * M_PI * frequency * frame / rate));
}

std::string WriteSamples(const std::string& name, const std::vector<float>& samples)
{
    return WriteWav(name, samples, 44100, 1);
}

std::string WriteSine(const std::string& name, double seconds, double frequency, double amplitude,
                      int rate, int channels)
{
    // The length is truncated to whole frames: 0.5 s at 44100 gives 22050 frames.
    auto frames = static_cast<size_t>(seconds * rate);
    std::vector<float> samples(frames * channels);
    for (size_t i = 0; i < frames; i++)
        for (int c = 0; c < channels; c++)
            samples[i * channels + c] = Sine(amplitude, frequency, i, rate);
    return WriteWav(name, samples, rate, channels);
}

std::string WriteTones(const std::string& name, const std::vector<double>& frequencies,
                       double seconds, double amplitude)
{
    auto frames = static_cast<size_t>(seconds * 44100);
    std::vector<float> samples;
    for (double frequency : frequencies)
        for (size_t i = 0; i < frames; i++)
            samples.push_back(Sine(amplitude, frequency, i, 44100));
    return WriteWav(name, samples, 44100, 1);
}

std::string WriteBursts(const std::string& name, double seconds, const std::vector<double>& starts,
                        double length, double frequency, double amplitude)
{
    std::vector<float> samples(static_cast<size_t>(seconds * 44100));
    for (double start : starts) {
        auto from = static_cast<size_t>(start * 44100);
        // The sine uses the absolute sample index, so a burst keeps the phase it would have had
        // from the file's start, and a later overlapping burst overwrites an earlier one.
        for (size_t i = from; i < from + static_cast<size_t>(length * 44100); i++)
            samples[i] = Sine(amplitude, frequency, i, 44100);
    }
    return WriteWav(name, samples, 44100, 1);
}

std::string WriteBurst(const std::string& name, double seconds, double from, double to,
                       double frequency, double amplitude)
{
    return WriteBursts(name, seconds, {from}, to - from, frequency, amplitude);
}

std::string WriteSineOnChannel(const std::string& name, int channels, int channel,
                               double frequency, double amplitude)
{
    std::vector<float> samples(44100 * static_cast<size_t>(channels));
    for (size_t i = 0; i < 44100; i++)
        samples[i * channels + channel] = Sine(amplitude, frequency, i, 44100);
    return WriteWav(name, samples, 44100, channels);
}

void AppendId3v1(const std::string& path, const std::string& title, const std::string& artist)
{
    std::string tag(128, '\0');
    tag.replace(0, 3, "TAG");
    // The replaced length equals the substring's length, so the tag stays 128 bytes: "TAG" in
    // bytes 0 to 2, the title in 3 to 32, the artist in 33 to 62, the rest zero.
    tag.replace(3, std::min<size_t>(title.size(), 30), title.substr(0, 30));
    tag.replace(33, std::min<size_t>(artist.size(), 30), artist.substr(0, 30));
    // Opened for appending, so the tag follows the existing audio data.
    std::ofstream(path, std::ios::binary | std::ios::app) << tag;
}

std::string WriteNoise(const std::string& name, double seconds)
{
    std::vector<float> samples(static_cast<size_t>(seconds * 44100));
    // The fixed starting state gives the same noise on every call.
    uint32_t state = 12345;
    for (float& sample : samples) {
        state = state * 1664525u + 1013904223u;
        // The top 24 bits of the state, divided by 2^24, lie in [0, 1); doubled less one they span
        // [-1, 1).
        sample = static_cast<float>(state >> 8) / static_cast<float>(1 << 24) * 2 - 1;
    }
    return WriteWav(name, samples, 44100, 1);
}
