#include "fx/classic5/RurodiChorus.h"

#include "fx/classic5/ChorusWords.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>

namespace kelv::rurodichorusfx
{
namespace
{
using Tables = std::array<std::array<std::int32_t, 4096>, 4>;

constexpr std::int32_t minima[paramCount] {};
constexpr std::int32_t maxima[paramCount] = { 1024, 5000, 1024, 5000, 5000, 5000, 1024, 1024, 1024, 100, 5000, 1024 };
constexpr std::int32_t defaults[paramCount] = { 512, 2250, 341, 1500, 2500, 3500, 23, 0, 0, 0, 2500, 0 };
const char* const names[paramCount] = { "Delay",      "Depth",      "Stereo",     "LFO 1 freq", "LFO 2 freq",   "LFO 3 freq",
                                        "LFO 1 wave", "LFO 2 wave", "LFO 3 wave", "Cross type", "Cross cutoff", "Wet only" };
const char* const waveNames[4] = { "parabola", "sharp", "sine", "sharp sine" };
constexpr int chunkFrames = 512;

const Tables& waveTables()
{
    static const Tables tables = []
    {
        Tables t {};
        for (int i = 0; i < 4096; ++i)
        {
            const float x = (float) i / 2048.0f;
            const float p = x < 1.0f ? 4.0f * x * (1.0f - x) : -4.0f * (x - 1.0f) * (2.0f - x);
            const auto s = (float) (3.0 / 3.8284271247461903 * (std::sin (3.1415 * x) + (std::sin (6.283 * x) + std::sin (9.4245 * x)) / 3.0));
            t[0][(size_t) i] = (std::int32_t) ((p + 1.0f) * 16383.0f);
            t[1][(size_t) i] = (std::int32_t) ((p * p * p + 1.0f) * 16383.0f);
            t[2][(size_t) i] = (std::int32_t) ((s + 1.0f) * 16383.0f);
            t[3][(size_t) i] = (std::int32_t) ((s * s * s + 1.0f) * 16383.0f);
        }
        return t;
    }();
    return tables;
}

std::int32_t rawOf (int index, float p) noexcept { return choruswords::wordOf (p, 0, maxima[index]); }

class RurodiChorusEffect final : public Effect
{
public:
    void prepare (double rate) noexcept override
    {
        engine.setSampleRate ((int) std::lround (rate));
        RawValues values;
        for (int i = 0; i < paramCount; ++i)
            values[(size_t) i] = engine.rawParam (i);
        engine.applyRawParams (values);
    }

    void reset() noexcept override { engine.reset (0, 0, 0); }

    void process (float* left, float* right, int n, const float* params, double) noexcept override
    {
        for (int i = 0; i < paramCount; ++i)
            if (const auto raw = rawOf (i, params[i]); raw != engine.rawParam (i))
                engine.setParam (i, raw);
        choruswords::processInterleaved<chunkFrames> (left, right, n, scratch, [this] (float* frames, int m) { engine.process (frames, frames, m); });
    }

private:
    Engine engine;
    float scratch[2 * chunkFrames] {};
};
} // namespace

Engine::Engine() : tables (&waveTables())
{
    for (int i = 0; i < paramCount; ++i)
        raw[i] = defaults[i];
    for (int i = 0; i < paramCount; ++i)
        setParam (i, defaults[i]);
}

void Engine::applyRawParams (const RawValues& values) noexcept
{
    for (int i = 0; i < paramCount; ++i)
        setParam (i, values[(size_t) i]);
}

void Engine::setParam (int k, std::int32_t value) noexcept
{
    if (k < 0 || k >= paramCount)
        return;
    raw[k] = value;
    const auto v = (float) std::clamp ((double) value * (1.0 / maxima[k]), 0.0, 1.0);
    norm[k] = v;
    switch (k)
    {
        case 0: delayFixed = (std::int32_t) (sampleRate * (29.95 * v + 0.05) * 4.096); break;
        case 1: depth = (std::int32_t) ((double) ((float) sampleRate * (5.0f * v)) * 4.096 / 64.0); break;
        case 2: stereoOffset = (std::int32_t) ((v * 4096.0f) * 0.5f) - 1; break;
        case 3:
        case 4:
        case 5: increment[k - 3] = (std::uint32_t) (v * v * 83886080.0f / (float) sampleRate); break;
        case 6:
        case 7:
        case 8: wave[k - 6] = std::clamp ((int) (3.0f * v), 0, 3); break;
        case 9: crossLow = v > 0.25f; break;
        case 10:
        {
            auto f = (float) (440.0 * std::pow (2.0, (127.0 * v - 69.0) / 12.0));
            if (f > (float) sampleRate / 4.1f)
                f = (float) sampleRate / 4.1f;
            const double w = (double) f / sampleRate * 6.283184;
            a = (float) ((1.0 - std::sin (w)) / std::cos (w));
            b = (1.0f - a) * 0.5f;
            break;
        }
        default: wetOnly = v > 0.25f; break;
    }
}

void Engine::reset (std::uint32_t phase1, std::uint32_t phase2, std::uint32_t phase3) noexcept
{
    for (auto& line : lines)
        std::fill (std::begin (line), std::end (line), 0.0f);
    prevOut[0] = prevOut[1] = prevIn[0] = prevIn[1] = 0.0f;
    writeIndex = 0;
    phase[0] = phase1;
    phase[1] = phase2;
    phase[2] = phase3;
}

void Engine::process (const float* in, float* out, int frames) noexcept
{
    const juce::ScopedNoDenormals noDenormals;
    const auto& t = *tables;
    for (int f = 0; f < frames; ++f)
    {
        const float x[2] = { (float) (in[2 * f] * 0.7), (float) (in[2 * f + 1] * 0.7) };
        std::uint32_t mod[2][3];
        for (int j = 0; j < 3; ++j)
        {
            const std::uint32_t index = phase[j] >> 12;
            mod[0][j] = ((std::uint32_t) depth * (std::uint32_t) t[(size_t) wave[j]][index & 4095]) >> 9;
            mod[1][j] = ((std::uint32_t) depth * (std::uint32_t) t[(size_t) wave[j]][(index + (std::uint32_t) stereoOffset) & 4095]) >> 9;
            phase[j] += increment[j];
        }
        for (int c = 0; c < 2; ++c)
        {
            const float y = (prevIn[c] + x[c]) * b + a * prevOut[c];
            prevOut[c] = y;
            prevIn[c] = x[c];
            lines[c][writeIndex] = crossLow ? y : x[c] - y;
        }
        for (int c = 0; c < 2; ++c)
        {
            float sum = 0.0f;
            for (int j = 0; j < 3; ++j)
            {
                const std::uint32_t pos = (std::uint32_t) writeIndex * 4096u - (mod[c][j] + (std::uint32_t) delayFixed);
                const std::uint32_t i0 = (pos >> 12) & 4095, frac = pos & 4095, i1 = (i0 + 1) & 4095;
                sum += (float) (lines[c][i0] + (double) frac * (lines[c][i1] - lines[c][i0]) / 4096.0);
            }
            float o = (float) (0.6 * sum);
            if (! wetOnly)
                o += x[c];
            out[2 * f + c] = o;
        }
        writeIndex = (writeIndex + 1) & 4095;
    }
    for (int c = 0; c < 2; ++c)
        if (std::abs (prevOut[c]) < 1e-11f)
            prevOut[c] = 0.0f;
}

std::optional<RawValues> parseState (const std::vector<std::uint8_t>& bytes) { return choruswords::readChorusWords<paramCount> (bytes, 52, 2); }

std::array<float, paramCount> paramsFromState (const RawValues& values) noexcept { return choruswords::valuesOf (values, minima, maxima); }

RawValues stateFromParams (const float* params) noexcept { return choruswords::wordsOf<paramCount> (params, minima, maxima); }

std::string paramName (int index) { return index >= 0 && index < paramCount ? names[index] : ""; }

std::string formatParam (int index, float value)
{
    index = std::clamp (index, 0, paramCount - 1);
    const double q = (double) rawOf (index, value) / maxima[index];
    switch (index)
    {
        case 0: return dsp::drText ("%.2f ms", 0.05 + 29.95 * q);
        case 1: return dsp::drText ("%.2f ms", q * 5.0 * 4.096 / 64.0 * 32766.0 / 512.0);
        case 2: return dsp::drText ("%d%%", (int) std::lround (100.0 * q));
        case 3:
        case 4:
        case 5: return dsp::drText ("%.3f Hz", 5.0 * q * q);
        case 6:
        case 7:
        case 8: return waveNames[std::clamp ((int) (3.0 * q), 0, 3)];
        case 9: return q > 0.25 ? "low" : "high";
        case 10: return dsp::drText ("%.0f Hz", 440.0 * std::pow (2.0, (127.0 * q - 69.0) / 12.0));
        default: return q > 0.25 ? "on" : "off";
    }
}

std::unique_ptr<Effect> createRurodiChorusEffect() { return std::make_unique<RurodiChorusEffect>(); }
} // namespace kelv::rurodichorusfx
