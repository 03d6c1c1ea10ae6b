#include "fx/delays/Delay3Effect.h"

#include "fx/delays/Delay3Engine.h"
#include "fx/dsp/DrGrid.h"
#include "fx/drmap/DrBytes.h"

#include <algorithm>
#include <cmath>

namespace kelv::drdelay
{
namespace
{
struct WordRange
{
    const char* name;
    int lo, hi, def;
};
constexpr WordRange ranges[delay3ParamCount] = {
    { "Send", 0, 6000, 6000 },           { "Delay type", 0, 3, 1 },         { "Tempo sync", 0, 1, 1 },
    { "Keep pitch", 0, 1, 0 },           { "Time", 1, 768, 192 },           { "Time R / pan", 0, 6000, 3000 },
    { "Time smoothing", 0, 1000, 500 },  { "Stereo spread", 0, 6000, 6000 }, { "Mod rate", 0, 6000, 3000 },
    { "Mod amount", 0, 6000, 0 },        { "Cutoff mod", 0, 6000, 0 },       { "Diffusion", 0, 6000, 0 },
    { "Diffusion spread", 0, 6000, 0 },  { "Saturation type", 0, 1, 1 },     { "Feedback", 0, 6000, 3000 },
    { "Filter mode", 0, 3, 0 },          { "Cutoff", 0, 6000, 6000 },        { "Resonance", 0, 6000, 0 },
    { "Distortion", 0, 6000, 0 },        { "Hardness", 0, 6000, 0 },         { "Symmetry", 0, 6000, 0 },
    { "Rate reduce", 0, 60000, 60000 },  { "Bit reduce", 0, 6000, 6000 },    { "Wet", 0, 6000, 6000 },
    { "Colour", -3000, 3000, 0 },        { "Dry", 0, 6000, 6000 },
};

/** clamp (round (min + p (max - min))); the value is not clamped first. */
int wordFor (int index, float p) noexcept
{
    const auto& r = ranges[index];
    const double v = std::isnan (p) ? 0.0 : std::clamp ((double) p, -4.0, 4.0);
    return (int) std::clamp<long> (std::lround (r.lo + v * (r.hi - r.lo)), r.lo, r.hi);
}

class Delay3Effect final : public Effect
{
public:
    void prepare (double rate) noexcept override
    {
        sampleRate = rate > 0.0 ? rate : 44100.0;
        engine = std::make_unique<Delay3Engine> (sampleRate);
        first = true;
    }

    // A reset drops every echo and starts from a new engine's state; the lines are kept, so the
    // audio thread allocates nothing here.
    void reset() noexcept override
    {
        if (engine != nullptr)
            engine->restart();
        first = true;
    }

    void process (float* left, float* right, int n, const float* params, double tempo) noexcept override
    {
        if (n <= 0)
            return;
        if (engine == nullptr)
            prepare (sampleRate);
        engine->setTempo (tempo > 0.0 ? tempo : 120.0);
        for (int i = 0; i < delay3ParamCount; ++i)
        {
            const int word = wordFor (i, params[i]);
            if (! first && word == words[(size_t) i])
                continue;
            words[(size_t) i] = word;
            engine->setParam (i, delay3ParamFromWord (i, word));
        }
        if (first)
        {
            engine->flushParams();
            first = false;
        }
        engine->process (left, right, n);
    }

private:
    double sampleRate = 44100.0;
    bool first = true;
    std::array<int, delay3ParamCount> words {};
    std::unique_ptr<Delay3Engine> engine;
};
} // namespace

const char* delay3ParamName (int index) noexcept { return index >= 0 && index < delay3ParamCount ? ranges[index].name : ""; }

std::optional<Delay3DrState> parseDelay3DrState (const std::vector<std::uint8_t>& bytes)
{
    if (bytes.size() <= 107 || drbytes::i32 (bytes, 0) != 1)
        return std::nullopt;
    Delay3DrState s;
    for (int i = 0; i < delay3ParamCount; ++i)
        s.words[(size_t) i] = drbytes::i32 (bytes, 4 + 4 * (size_t) i);
    return s;
}

void delay3ParamsFromDr (const Delay3DrState& state, float* params) noexcept
{
    for (int i = 0; i < delay3ParamCount; ++i)
    {
        const auto& r = ranges[i];
        params[i] = (float) (std::clamp (state.words[(size_t) i], r.lo, r.hi) - r.lo) / (float) (r.hi - r.lo);
    }
}

float delay3ParamFromWord (int index, int word) noexcept
{
    if (index < 0 || index >= delay3ParamCount)
        return 0.0f;
    if (index == 2 || index == 3 || index == 13)
        return (float) word;
    const auto& r = ranges[index];
    return std::clamp ((float) (word - r.lo) / (float) (r.hi - r.lo), 0.0f, 1.0f);
}

std::string formatDelay3Param (int index, float value)
{
    if (index < 0 || index >= delay3ParamCount)
        return {};
    const int word = wordFor (index, value);
    const double e = delay3ParamFromWord (index, word);
    switch (index)
    {
        case 1:
        {
            static const char* const types[] = { "Fake stereo", "True stereo", "Ping pong", "Off" };
            return types[word];
        }
        case 2:
        case 3: return word == 1 ? "On" : "Off";
        case 4:
        {
            const int steps = (int) (767.0 * e + 0.5) + 1;
            const double u = 0.94 * e + 0.06;
            const double ms = ((u * u * u - 2.16e-4) * 1.0002160466660799 * 0.999 + 0.001) * 1000.0;
            return dsp::drText ("%d:%02d (%.0f ms unsynced)", steps / 48, steps % 48, ms);
        }
        case 13: return word == 1 ? "Saturate" : "Limit";
        case 15:
        {
            static const char* const modes[] = { "Low pass", "High pass", "Band pass", "Off" };
            return modes[word];
        }
        case 24: return dsp::drText ("%.0f%%", 200.0 * e - 100.0);
        default: return dsp::drText ("%.0f%%", 100.0 * e);
    }
}

std::unique_ptr<Effect> createDelay3Effect() { return std::make_unique<Delay3Effect>(); }
} // namespace kelv::drdelay
