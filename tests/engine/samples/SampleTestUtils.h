#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <vector>

namespace kelv::test
{
/** A fresh empty folder below the test profile. */
inline juce::File scratchFolder (const juce::String& name)
{
    auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                      .getChildFile ("kelv-samples-tests")
                      .getNonexistentChildFile (name, {}, false);
    folder.createDirectory();
    return folder;
}

inline std::vector<float> sine (double freq, double rate, int frames, float level = 0.5f)
{
    std::vector<float> v ((size_t) frames);
    for (int i = 0; i < frames; ++i)
        v[(size_t) i] = level * (float) std::sin (2.0 * M_PI * freq * i / rate);
    return v;
}

/** Writes channels with one of JUCE's formats. */
inline bool writeAudio (juce::AudioFormat& format, const juce::File& file, const std::vector<std::vector<float>>& channels,
                        double rate, int bits = 16, const juce::StringPairArray& meta = {}, int quality = 0)
{
    file.deleteFile();
    auto stream = file.createOutputStream();
    if (stream == nullptr)
        return false;
    std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (stream.get(), rate, (unsigned int) channels.size(), bits, meta, quality));
    if (writer == nullptr)
        return false;
    stream.release();
    std::vector<const float*> ptrs;
    for (auto& c : channels)
        ptrs.push_back (c.data());
    return writer->writeFromFloatArrays (ptrs.data(), (int) ptrs.size(), (int) channels[0].size());
}

/** Frequency of a signal by counting rising zero crossings over its middle part. */
inline double zeroCrossingFrequency (const float* x, int n, double rate)
{
    const int from = n / 4, to = 3 * n / 4;
    int first = -1, last = -1, count = 0;
    for (int i = from + 1; i < to; ++i)
        if (x[i - 1] < 0.0f && x[i] >= 0.0f)
        {
            if (first < 0)
                first = i;
            last = i;
            ++count;
        }
    if (count < 2)
        return 0.0;
    return (count - 1) * rate / (last - first);
}

inline double rms (const float* x, int n)
{
    double s = 0.0;
    for (int i = 0; i < n; ++i)
        s += (double) x[i] * x[i];
    return n > 0 ? std::sqrt (s / n) : 0.0;
}
} // namespace kelv::test
