#include "fx/classic4/FlangerEffect.h"

#include "fx/EffectSlotRules.h"
#include "fx/dsp/DrGrid.h"
#include "fx/dsp/InterleavedChunks.h"
#include "fx/drmap/DrSlotOf.h"

#include <algorithm>
#include <cmath>

namespace kelv::flangerfx
{
namespace
{
constexpr int maxima[12] = { 1024, 5000, 5000, 360, 5000, 1024, 100, 1024, 1024, 5000, 5000, 5000 };
constexpr std::int32_t engineDefaults[12] = { 0, 2000, 2000, 118, 0, 0, 23, 0, 1024, 3500, 3000, 2500 };

struct LfoTables
{
    std::int32_t T[4096], S[4096], dT[4096], dS[4096];
    float Fr[4096];
};

const LfoTables& lfoTables()
{
    static const LfoTables tables = [] {
        LfoTables t {};
        for (int i = 0; i < 4096; ++i)
        {
            const double tri = i <= 1024 ? i / 1024.0 : (i <= 3072 ? 1.0 - (i - 1024) / 1024.0 : -1.0 + (i - 3072) / 1024.0);
            t.T[i] = (std::int32_t) (tri * 32767.0);
            t.S[i] = (std::int32_t) (std::sin (i * 6.283185307 / 4096.0) * 32767.0);
            t.Fr[i] = (float) i / 4096.0f;
        }
        for (int i = 0; i < 4096; ++i)
        {
            t.dT[i] = t.T[(i + 1) & 4095] - t.T[i];
            t.dS[i] = t.S[(i + 1) & 4095] - t.S[i];
        }
        return t;
    }();
    return tables;
}

float unitOf (std::int32_t v, int maximum) noexcept { return (float) std::clamp ((double) v / maximum, 0.0, 1.0); }
} // namespace

float skewMs (float x) noexcept
{
    const float a = 0.8f;
    return 20.0f * x * (1.0f - a) / (1.0f - a * x);
}

float skewHz (float x) noexcept
{
    const float b = 0.9f;
    return 5.0f * x * (1.0f - b) / (1.0f - b * x);
}

std::optional<FlangerState> parseState (const std::vector<std::uint8_t>& st) noexcept
{
    if (st.size() < 52 || drbytes::i32 (st, 0) > 1)
        return std::nullopt;
    return drbytes::words<12> (st, 4);
}

void paramsFromState (const FlangerState& s, float* p) noexcept { drbytes::unitsFromInts (s, maxima, p); }

FlangerState stateFromParams (const float* p) noexcept { return drbytes::intsFromUnits<12> (p, maxima); }

std::string paramName (int index)
{
    static const char* const names[] = { "Delay", "Depth", "Rate", "Phase", "Damp", "Shape", "Feed", "Invert feed", "Invert wet", "Dry", "Wet", "Cross" };
    return index >= 0 && index < 12 ? names[index] : "";
}

std::string formatParam (int index, float value)
{
    if (index < 0 || index > 11)
        return {};
    const int v = dsp::drGrid (value, 0, maxima[index]);
    const float x = (float) v / (float) maxima[index];
    switch (index)
    {
        case 0:
        case 1: return dsp::drText ("%.2f ms", (double) skewMs (x));
        case 2: return dsp::drText ("%.3f Hz", (double) skewHz (x));
        case 3: return dsp::drText ("%d\xc2\xb0", v);
        case 7:
        case 8: return x > 0.5f ? "on" : "off";
        default: return dsp::drText ("%d%%", (int) std::lround (x * 100.0));
    }
}

std::optional<EffectSlot> slotFromDrState (const std::vector<std::uint8_t>& bytes)
{
    return drbytes::slotOf (EffectKind::rurodiFlanger, parseState (bytes), paramsFromState);
}

// ---------------------------------------------------------------------------------------------

FlangerEngine::FlangerEngine() : lineLeft (8192, 0.0f), lineRight (8192, 0.0f)
{
    for (int i = 0; i < 12; ++i)
        ints[i] = engineDefaults[i];
    for (int i = 0; i < 12; ++i)
        setParam (i, engineDefaults[i]);
}

std::int32_t FlangerEngine::getParam (int index) const noexcept { return index >= 0 && index < 12 ? ints[index] : 0; }

void FlangerEngine::updateDelay() noexcept
{
    delayMs = skewMs (x[0]);
    depthMs = skewMs (x[1]);
    baseDelay = (int) ((depthMs * 0.5f + delayMs) * (float) sampleRate * 4096.0f / 1000.0f);
    halfDepth = (int) (depthMs * 0.5f * (float) sampleRate / 1000.0f);
}

void FlangerEngine::updateRate() noexcept
{
    rateHz = skewHz (x[2]);
    increment = (std::uint32_t) std::llrint (rateHz * 4096.0f / sampleRateF * 4096.0f);
    phaseRight = phaseLeft + (std::uint32_t) std::llrint (x[3] * 16777216.0);
}

void FlangerEngine::setParam (int i, std::int32_t v) noexcept
{
    if (i < 0 || i > 11)
        return;
    ints[i] = v;
    x[i] = unitOf (v, maxima[i]);
    if (i <= 1)
        updateDelay();
    else if (i <= 3)
        updateRate();
    else if (i == 4)
        dampCoef = 1.0f - x[4];
    else if (i == 5)
    {
        const auto& t = lfoTables();
        const std::int32_t A = (std::int32_t) std::llrint (4096.0f * x[5]), B = (std::int32_t) std::llrint ((1.0f - x[5]) * 4096.0f);
        for (int k = 0; k < 4096; ++k)
        {
            wave[(size_t) k] = A * t.T[k] + B * t.S[k];
            waveSlope[(size_t) k] = (A * t.dT[k] + B * t.dS[k]) >> 12;
        }
    }
    else if (i <= 7)
        feedback = x[7] > 0.5f ? -0.98f * x[6] : 0.98f * x[6];
    else
    {
        const float sign = x[8] > 0.5f ? -1.0f : 1.0f;
        dryGain = x[9];
        wetGain = sign * x[10];
        crossGain = sign * x[11];
    }
}

void FlangerEngine::setSampleRate (int rate)
{
    rate = std::max (rate, 1);
    const long long wanted = std::llrint (rate / 10.0);
    int size = 1;
    while (size < wanted)
        size <<= 1;
    if (size != lineSize)
    {
        lineLeft.assign ((size_t) size, 0.0f);
        lineRight.assign ((size_t) size, 0.0f);
        lineSize = size;
        lineMask = size - 1;
        writeIndex = 0;
    }
    sampleRate = rate;
    sampleRateF = (float) rate;
    updateRate();
    updateDelay();
}

void FlangerEngine::resetEngine() noexcept
{
    std::fill (lineLeft.begin(), lineLeft.end(), 0.0f);
    std::fill (lineRight.begin(), lineRight.end(), 0.0f);
    writeIndex = 0;
    phaseLeft = 0;
    updateRate();
    stateLeft = stateRight = 0.0f;
}

void FlangerEngine::processInterleaved (const float* in, float* out, int n) noexcept
{
    const auto& t = lfoTables();
    auto lfo = [this] (std::uint32_t q) {
        const int k = (int) ((q >> 12) & 4095), f = (int) (q & 4095);
        return (f * waveSlope[(size_t) k] + wave[(size_t) k]) >> 12;
    };
    auto read = [this, &t, &lfo] (const std::vector<float>& line, std::uint32_t q) {
        const std::int64_t offset = ((std::int64_t) halfDepth * lfo (q)) >> 3;
        const std::uint32_t u = (std::uint32_t) ((std::int64_t) baseDelay + offset);
        const int j = writeIndex - (int) (u >> 12);
        const float w = line[(size_t) (j & lineMask)], o = line[(size_t) ((j - 1) & lineMask)];
        return (o - w) * t.Fr[u & 4095] + w;
    };
    for (int f = 0; f < n; ++f)
    {
        const float inL = in[2 * f], inR = in[2 * f + 1];
        lineLeft[(size_t) writeIndex] = inL + stateLeft * feedback;
        lineRight[(size_t) writeIndex] = inR + stateRight * feedback;
        const float yL = read (lineLeft, phaseLeft), yR = read (lineRight, phaseRight);
        stateLeft = (yL - stateLeft) * dampCoef + stateLeft;
        stateRight = (yR - stateRight) * dampCoef + stateRight;
        out[2 * f] = crossGain * stateRight + (inL * dryGain + stateLeft * wetGain);
        out[2 * f + 1] = crossGain * stateLeft + (inR * dryGain + stateRight * wetGain);
        writeIndex = (writeIndex + 1) & lineMask;
        phaseLeft += increment;
        phaseRight += increment;
    }
}

// ---------------------------------------------------------------------------------------------

std::unique_ptr<Effect> createFlangerEffect() { return std::make_unique<FlangerEffect>(); }

FlangerEffect::FlangerEffect() : engine (std::make_unique<FlangerEngine>()) {}

void FlangerEffect::prepare (double sampleRate) noexcept { engine->setSampleRate ((int) std::lround (sampleRate)); }

void FlangerEffect::process (float* left, float* right, int n, const float* params, double) noexcept
{
    const auto s = stateFromParams (params);
    for (int i = 0; i < 12; ++i)
        if (s[(size_t) i] != engine->getParam (i))
            engine->setParam (i, s[(size_t) i]);
    dsp::runInterleavedChunks (left, right, n, scratch, [this] (float* frames, int m) { engine->processInterleaved (frames, frames, m); });
}
} // namespace kelv::flangerfx
