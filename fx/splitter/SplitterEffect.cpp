#include "fx/splitter/SplitterEffect.h"

#include "fx/BandBuffers.h"
#include "fx/splitter/SplitterEngine.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace kelv::fsplit
{
namespace
{
constexpr int chunk = 2048;

class SplitterEffect final : public Effect
{
public:
    explicit SplitterEffect (const float* slotParams)
    {
        if (slotParams != nullptr)
        {
            std::copy (slotParams, slotParams + 192, initialParams.begin());
            hasInitialParams = true;
        }
        engine = std::make_unique<Engine>();
        for (int i = 0; i <= 25; ++i)
            engine->setParameter (i, i == 0 ? 0.05f : (i == 1 ? 0.25f : (i == 8 ? 1.0f : 0.0f)));
        for (auto& b : buffers.channels)
            b.assign (chunk, 0.0f);
        engine->setSampleRate (sampleRate);
    }

    void prepare (double fs) noexcept override
    {
        sampleRate = fs;
        engine->setSampleRate (fs);
        engine->reset (true);
    }

    void reset() noexcept override { engine->reset (true); }

    void process (float* left, float* right, int numSamples, const float* params, double) noexcept override
    {
        if (numSamples <= 0 || params == nullptr)
            return;
        if (!paramsSeen || std::memcmp (params, lastParams.data(), sizeof (lastParams)) != 0)
        {
            for (int i = 0; i <= 25; ++i)
                if (!paramsSeen || !(params[i] == lastParams[(size_t) i]))
                    engine->setParameter (i, params[i]);
            std::copy (params, params + 26, lastParams.begin());
            if (!paramsSeen)
                engine->reset (true);
            paramsSeen = true;
        }
        bool out[3];
        for (int b = 0; b < 3; ++b)
            out[b] = params[26 + b] >= 0.5f;
        const bool sendMode = out[0] || out[1] || out[2];
        auto& ch = buffers.channels;
        for (int start = 0; start < numSamples; start += chunk)
        {
            const int n = std::min (chunk, numSamples - start);
            float* outputs[8] {};
            float* l = left + start;
            float* r = right + start;
            if (sendMode)
            {
                for (int b = 0; b < 3; ++b)
                    if (out[b])
                    {
                        outputs[2 * b] = ch[(size_t) (2 * b)].data();
                        outputs[2 * b + 1] = ch[(size_t) (2 * b + 1)].data();
                    }
                engine->process (l, r, outputs, n);
                std::fill (l, l + n, 0.0f);
                std::fill (r, r + n, 0.0f);
                for (int b = 0; b < 3; ++b)
                    if (out[b])
                        for (int i = 0; i < n; ++i)
                        {
                            l[i] += outputs[2 * b][i];
                            r[i] += outputs[2 * b + 1][i];
                        }
            }
            else
            {
                outputs[6] = ch[6].data();
                outputs[7] = ch[7].data();
                engine->process (l, r, outputs, n);
                std::copy (outputs[6], outputs[6] + n, l);
                std::copy (outputs[7], outputs[7] + n, r);
            }
        }
        processed = true;
    }

    int latencySamples() const noexcept override
    {
        if (processed || !hasInitialParams)
            return engine->latencySamples();
        if (truncated (initialParams[4], 1.998f) != 1)
            return 0;
        return 3 * fftSizeFor (truncated (initialParams[6], 5.994f), sampleRate) / 4;
    }

private:
    double sampleRate = 44100.0;
    std::array<float, 192> initialParams {};
    bool hasInitialParams = false;
    std::unique_ptr<Engine> engine;
    std::array<float, 26> lastParams {};
    bool paramsSeen = false, processed = false;
    natives::BandBuffers buffers;
};

template <typename... Args>
std::string format (const char* fmt, Args... args)
{
    char text[64];
    std::snprintf (text, sizeof (text), fmt, args...);
    return text;
}
} // namespace

std::unique_ptr<Effect> createSplitterEffect() { return std::make_unique<SplitterEffect> (nullptr); }
std::unique_ptr<Effect> createSplitterEffect (const float* params) { return std::make_unique<SplitterEffect> (params); }

std::string formatParam (int index, float p)
{
    static const char* const qualities[] = { "Lowest", "Low", "Medium", "High", "Higher", "Highest" };
    if (index < 0)
        return {};
    if (index <= 1)
        return format ("%.1f Hz", (double) frequencyOf (p));
    if (index <= 3)
        return format ("%d dB/oct", slopeOf (p));
    if (index == 4)
        return truncated (p, 1.998f) == 0 ? "Normal" : "FFT";
    if (index == 5)
        return p < 0.5f ? "2" : "3";
    if (index == 6)
    {
        const int q = std::clamp (truncated (p, 5.994f), 0, 5);
        return format ("%s (%d samples)", qualities[q], 512 << q);
    }
    if (index == 7)
        return format ("%.1f ms", 2.0 * std::pow (10.0, 2.0 * (double) p));
    if (index <= 13)
    {
        const float g = bandGain (p);
        return g <= 0.0f ? std::string ("-inf dB") : format ("%.1f dB", 20.0 * std::log10 ((double) g));
    }
    return p >= 0.5f ? "On" : "Off";
}
} // namespace kelv::fsplit
