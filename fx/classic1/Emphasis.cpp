#include "fx/classic1/Emphasis.h"

#include "fx/drmap/DrBytes.h"
#include "fx/dsp/ClassicMath.h"
#include "fx/dsp/DrGrid.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kelv::emphasis
{
namespace
{
struct Row
{
    int lo, hi, defaultValue;
};
constexpr Row rows[effectParamCount] = { { 0, 1, 0 },     { 0, 1, 0 },         { 1, 4, 1 },         { 0, 1, 0 },
                                         { 0, 1, 0 },     { 0, 3, 0 },         { 0, 10000, 0 },     { 0, 10000, 10000 },
                                         { 0, 10000, 10000 }, { 0, 10000, 9912 }, { 0, 1, 0 },         { 0, 4, 2 },
                                         { 0, 9, 7 },     { 0, 1, 0 },         { 0, 1, 1 },         { 0, 1, 1 } };
// Level matching after oversampling and hardness; loudness compensation last.
constexpr int configureOrder[effectParamCount] = { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 10, 14, 15, 13 };

const Row& rowOf (int index) noexcept { return rows[std::clamp (index, 0, effectParamCount - 1)]; }
} // namespace

int engineIndex (int index) noexcept { return index <= 12 ? index : index + 12; }

int paramToInt (int index, float value01) noexcept
{
    const auto& r = rowOf (index);
    return r.lo + (int) std::lround ((double) (r.hi - r.lo) * dsp::drClamp01 (value01));
}

float physicalValue (int index, int n) noexcept
{
    switch (std::clamp (index, 0, effectParamCount - 1))
    {
        case 2: return (float) (n - 1);
        case 6: return (float) n * 1e-4f * 24.0f;
        case 7:
        case 8: return (float) n * 1e-4f;
        case 9:
        {
            const float r = (float) n * 1e-4f;
            if (r == 1.0f)
                return 0.0f;
            const double f = (dsp::exp (2.3978953 * r) - 1.0) * 0.1;
            return f <= 0.0 ? -std::numeric_limits<float>::infinity() : (float) (dsp::log (f) * 0.4342944819032518 * 20.0);
        }
        default: return (float) n;
    }
}

std::string formatParam (int index, float value01)
{
    if (index < 0 || index >= effectParamCount)
        return {};
    const int n = paramToInt (index, value01);
    const auto onOff = [n] { return std::string (n != 0 ? "On" : "Off"); };
    switch (index)
    {
        case 2:
        case 12: return dsp::drText ("%d", n);
        case 4: return n == 0 ? "L/R" : "M/S";
        case 5:
        {
            static const char* const modes[] = { "Versatile", "Loud", "Transient", "Steady" };
            return modes[std::clamp (n, 0, 3)];
        }
        case 6: return dsp::drText ("%+.1f dB", (double) physicalValue (6, n));
        case 7: return dsp::drText ("%.0f%%", n / 100.0);
        case 8: return n == 0 ? "Off" : dsp::drText ("%.0f%%", n / 100.0);
        case 9:
        {
            const float db = physicalValue (9, n);
            return std::isfinite (db) ? dsp::drText ("%.2f dB", (double) db) : "-inf dB";
        }
        case 11: return n == 0 ? "Off" : dsp::drText ("%dx", 1 << n);
        default: return onOff();
    }
}

std::optional<State> parseState (const std::vector<std::uint8_t>& bytes)
{
    if (bytes.size() < 56)
        return std::nullopt;
    State s;
    s.version = drbytes::u32 (bytes, 0);
    if (s.version < 1 || s.version > 10)
        return std::nullopt;
    for (size_t i = 0; i < (size_t) effectParamCount; ++i)
        s.values[i] = rows[i].defaultValue;
    for (size_t i = 0; i <= 12; ++i)
        s.values[i] = drbytes::i32 (bytes, 4 + 4 * i);
    s.values[13] = s.values[14] = s.values[15] = 0;
    if (s.version < 8)
        s.values[2] += 1; // those versions count the envelope order from 0
    if (s.version >= 9 && bytes.size() >= 65)
        s.values[13] = bytes[64] != 0 ? 1 : 0;
    if (s.version == 10 && bytes.size() >= 67)
    {
        s.values[14] = bytes[65] != 0 ? 1 : 0;
        s.values[15] = bytes[66] != 0 ? 1 : 0;
    }
    for (size_t i = 0; i < (size_t) effectParamCount; ++i)
        s.values[i] = std::clamp (s.values[i], rows[i].lo, rows[i].hi);
    return s;
}

void stateToSlotParams (const State& s, float* params)
{
    for (size_t i = 0; i < (size_t) effectParamCount; ++i)
        params[i] = (float) std::clamp ((double) (s.values[i] - rows[i].lo) / (rows[i].hi - rows[i].lo), 0.0, 1.0);
}

//==============================================================================
EmphasisEffect::EmphasisEffect (const float* values)
{
    engine.reserve (512);
    for (int i = 0; i < effectParamCount; ++i)
    {
        const int n = values != nullptr ? paramToInt (i, values[i]) : rows[i].defaultValue;
        physical[(size_t) engineIndex (i)] = physicalValue (i, n);
    }
}

void EmphasisEffect::prepare (double rate) noexcept
{
    sampleRate = (float) rate;
    configured = false;
}

int EmphasisEffect::latencySamples() const noexcept
{
    return configured ? latency : latencyFromParams (sampleRate, physical.data());
}

void EmphasisEffect::process (float* left, float* right, int n, const float* params, double) noexcept
{
    std::array<std::int32_t, effectParamCount> values;
    for (int i = 0; i < effectParamCount; ++i)
        values[(size_t) i] = paramToInt (i, params[i]);

    if (configured)
    {
        bool sent = false;
        for (int i = 0; i < effectParamCount; ++i)
            if (values[(size_t) i] != cached[(size_t) i])
            {
                engine.setParameter (engineIndex (i), physicalValue (i, values[(size_t) i]));
                cached[(size_t) i] = values[(size_t) i];
                sent = true;
            }
        if (sent)
            latency = (int) engine.latency();
    }
    else
    {
        // The buffers were reserved at creation, so configuring here allocates nothing.
        engine.configure (sampleRate, 512);
        for (int i : configureOrder)
            engine.setParameter (engineIndex (i), physicalValue (i, values[(size_t) i]));
        cached = values;
        configured = true;
        latency = (int) engine.latency();
        float warmL[512], warmR[512];
        for (int chunk : { 512, 512, 512, 512, 256 })
        {
            std::fill (warmL, warmL + chunk, 0.0f);
            std::fill (warmR, warmR + chunk, 0.0f);
            engine.process (warmL, warmR, warmL, warmR, chunk);
        }
    }
    for (int start = 0; start < n; start += 512)
    {
        const int count = std::min (512, n - start);
        engine.process (left + start, right + start, left + start, right + start, count);
    }
}

std::unique_ptr<Effect> createEmphasisEffect (const float* values) { return std::make_unique<EmphasisEffect> (values); }
} // namespace kelv::emphasis
