#include "fx/classic4/ZangorEffect.h"

#include "fx/EffectSlotRules.h"
#include "fx/classic4/RapidDistEffect.h"
#include "fx/dsp/DrGain.h"
#include "fx/dsp/DrGrid.h"
#include "fx/dsp/InterleavedChunks.h"
#include "fx/drmap/DrSlotOf.h"

#include <algorithm>
#include <cmath>

namespace kelv::zangorfx
{
namespace
{
constexpr float spreadTable[18] = { 0.967f, 1.039f, 1.021f, 0.1013f, 0.977f, 1.033f, 0.997f, 0.971f, 1.061f,
                                    0.947f, 1.031f, 0.1009f, 1.063f, 0.953f, 0.991f, 1.049f, 0.983f, 1.051f };
constexpr int rangeLo[8] = { 1, 0, 0, 0, 0, -128, -128, -128 };
constexpr int rangeHi[8] = { 9, 1024, 1024, 128, 128, 128, 128, 128 };

float powOf (float base, float exponent) noexcept { return (float) std::exp ((double) exponent * std::log ((double) base)); }

float signedGain (std::int32_t v) noexcept { return dsp::drGainSigned (std::clamp (v, -128, 128)); }

/** Output of a ramp towards a target over n frames; returns the per-frame step and moves now. */
dsp::DrRamp rampTowards (float& now, float target, int n, float limit) noexcept { return dsp::drRampStep (now, target, n, limit); }
} // namespace

std::optional<ZangorState> parseState (const std::vector<std::uint8_t>& st) noexcept
{
    if (st.size() < 32)
        return std::nullopt;
    ZangorState s;
    std::int32_t* fields[8] = { &s.order, &s.depth, &s.speed, &s.delay, &s.spread, &s.cross, &s.dry, &s.wet };
    for (size_t i = 0; i < 8; ++i)
        *fields[i] = drbytes::i32 (st, 4 * i);
    return s;
}

void paramsFromState (const ZangorState& s, float* p) noexcept
{
    auto unit = [] (double v) { return (float) std::clamp (v, 0.0, 1.0); };
    p[0] = unit (((double) s.order - 1.0) / 8.0);
    p[1] = unit ((double) s.depth / 1024.0);
    p[2] = unit ((double) s.speed / 1024.0);
    p[3] = unit ((double) s.delay / 128.0);
    p[4] = unit ((double) s.spread / 128.0);
    p[5] = unit (((double) s.cross + 128.0) / 256.0);
    p[6] = unit (((double) s.dry + 128.0) / 256.0);
    p[7] = unit (((double) s.wet + 128.0) / 256.0);
}

ZangorState stateFromParams (const float* p) noexcept
{
    std::int32_t v[8];
    for (int i = 0; i < 8; ++i)
        v[i] = dsp::drGrid (p[i], rangeLo[i], rangeHi[i]);
    return { v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7] };
}

std::string paramName (int index)
{
    static const char* const names[] = { "Order", "Depth", "Speed", "Delay", "Spread", "Cross", "Dry", "Wet" };
    return index >= 0 && index < 8 ? names[index] : "";
}

std::string formatParam (int index, float value)
{
    if (index < 0 || index > 7)
        return {};
    const int v = dsp::drGrid (value, rangeLo[index], rangeHi[index]);
    switch (index)
    {
        case 0: return dsp::drText ("%d", v);
        case 1: return dsp::drText ("%.1f ms", (double) ((powOf (11.0f, (float) v / 1024.0f) - 1.0f) * 109.25f) / 44.1);
        case 2: return dsp::drText ("%d%%", (int) std::lround (v * 100.0 / 1024.0));
        case 3: return dsp::drText ("%.1f ms", (double) ((powOf (11.0f, (float) v / 128.0f) - 1.0f) * 441.0f) / 44.1);
        case 4:
        case 5: return dsp::drText ("%d%%", (int) std::lround (v * 100.0 / 128.0));
        default:
        {
            const float g = signedGain (v);
            return (g < 0.0f ? "-" : "") + rapiddistfx::formatGainDb (std::abs (g));
        }
    }
}

std::optional<EffectSlot> slotFromDrState (const std::vector<std::uint8_t>& bytes)
{
    return drbytes::slotOf (EffectKind::rurodiZangor, parseState (bytes), paramsFromState);
}

// ---------------------------------------------------------------------------------------------

ZangorEngine::ZangorEngine() : wetBuffer (2 * 4096, 0.0f) {}

std::int32_t ZangorEngine::getParam (int index) const noexcept { return index >= 0 && index < 8 ? ints[index] : 0; }

void ZangorEngine::setParam (int index, std::int32_t value) noexcept
{
    if (index < 0 || index > 7)
        return;
    ints[index] = value;
    if (index <= 5)
        recompute();
    else if (index == 6)
        dryGain = signedGain (value);
    else
        wetGain = signedGain (value);
}

void ZangorEngine::setBlockMax (int frames) noexcept { blockMax = std::max (1, frames); }

void ZangorEngine::setSampleRate (int rate)
{
    rate = std::max (1, rate);
    const int needed = (int) std::ceil (7300.0 * rate / 44100.0) + 4160;
    if (lineLength < needed)
    {
        line.assign ((size_t) (2 * needed), 0.0f);
        lineLength = needed;
        writePos = 0;
    }
    sampleRate = rate;
    rampStep = (float) (0.001 * 44100.0 / rate);
    recompute();
}

void ZangorEngine::recompute() noexcept
{
    const int order = std::clamp (ints[0], 1, 9);
    const float depth = (float) std::clamp (ints[1], 0, 1024), speed = (float) std::clamp (ints[2], 0, 1024);
    const float delay = (float) std::clamp (ints[3], 0, 128), spread = (float) std::clamp (ints[4], 0, 128);
    const float cross = (float) std::clamp (ints[5], -128, 128);

    const float D = (powOf (11.0f, depth / 1024.0f) - 1.0f) * 109.25f;
    const float Del = (powOf (11.0f, delay / 128.0f) - 1.0f) * 441.0f;
    spreadNow = spread / 128.0f;
    const float k = (powOf (1001.0f, spreadNow) - 1.0f) / 1000.0f;
    const double P = 2147483648.0 * 500.0 / ((std::pow (101.0, 1.0 - speed / 1024.0) - 1.0) * 75000.0 + 50000.0);
    const float rf = 44100.0f / (float) sampleRate;

    const int newCount = std::min (2 * order, 18);
    for (int i = count; i < newCount; ++i)
        voices[i] = ZangorVoice {};
    count = newCount;

    const int O = order;
    float sum = 0.0f, longest = 0.0f;
    for (int i = 0; i < count; ++i)
    {
        auto& v = voices[i];
        const bool right = i >= O;
        const float F = right ? 1.0f - (float) (count - 1 - i) / (float) O : 1.0f - (float) i / (float) O;
        const float t = spreadTable[i];
        const float E = (1.0f - k) + t * t * k;
        v.channel = right ? 1 : 0;
        v.swing = (D * F + 10.0f) / rf;
        v.centre = std::max ((Del * (1.0f - k) + Del * F * E * k) / rf, 8.0f) + v.swing;
        v.startPhase = (right ? 0x80000000u : 0u) + (std::uint32_t) (256 * std::llrint ((double) F * k * 2147483648.0 / 256.0));
        v.increment = (std::uint32_t) std::llrint ((double) rf * (P / (D + 10.0) * (1.0 - k) + E * P / (D * F + 10.0) * k));
        const float G = cross / 128.0f * F;
        v.gainLeft = right ? G : 1.0f;
        v.gainRight = right ? 1.0f : G;
        const float s = std::sqrt (4.0f * v.swing);
        v.shapeScale = s / 2147483648.0f;
        v.shapeSpan = s;
        v.shapeHalf = s / 2.0f;
        sum += std::abs (v.gainLeft) + std::abs (v.gainRight);
        longest = std::max (longest, v.centre + v.swing);
    }
    if (sum > 0.0f)
    {
        const float N = 1.0f - (powOf (1001.0f, 1.0f - 1.0f / sum) - 1.0f) / 1000.0f;
        for (int i = 0; i < count; ++i)
        {
            voices[i].gainLeft *= N;
            voices[i].gainRight *= N;
        }
    }
    maxDelay = (int) std::llrint (longest) + 8;
    const std::int64_t newSpan = ((std::int64_t) std::max (1, maxDelay) + blockMax) * 8;
    if (newSpan != span || spreadNow != spreadUsed)
    {
        std::fill (line.begin(), line.end(), 0.0f);
        for (int i = 0; i < count; ++i)
            voices[i].phase = voices[i].startPhase;
        spreadUsed = spreadNow;
    }
    span = newSpan;
}

void ZangorEngine::resetEngine() noexcept
{
    dryNow = dryGain;
    wetLeftNow = wetRightNow = wetGain;
    std::fill (line.begin(), line.end(), 0.0f);
    for (int i = 0; i < count; ++i)
        voices[i].phase = voices[i].startPhase;
}

void ZangorEngine::processInterleaved (const float* in, float* out, int n) noexcept
{
    if (n <= 0 || lineLength <= 0)
        return;
    n = std::min (n, 4096);
    for (int f = 0; f < n; ++f)
    {
        const int at = (writePos + f) % lineLength;
        line[(size_t) (2 * at)] = in[2 * f];
        line[(size_t) (2 * at + 1)] = in[2 * f + 1];
    }

    float* wet = wetBuffer.data();
    std::fill (wet, wet + 2 * n, 0.0f);
    const int dMax = std::max (0, lineLength - n - 2);
    for (int i = 0; i < count; ++i)
    {
        auto& v = voices[i];
        const float* x = line.data() + v.channel;
        for (int f = 0; f < n; ++f)
        {
            const std::int32_t q = (std::int32_t) v.phase;
            v.phase += v.increment;
            const double t = std::abs ((double) v.shapeScale * q) - v.shapeHalf;
            const double pos = ((double) v.shapeSpan - std::abs (t)) * t + v.centre;
            const int d = (int) std::clamp (std::trunc (pos), 0.0, (double) dMax);
            int r = writePos - d + f; // within (-lineLength, 2 * lineLength)
            if (r < 0)
                r += lineLength;
            else if (r >= lineLength)
                r -= lineLength;
            const int rPrev = r == 0 ? lineLength - 1 : r - 1;
            const float a = x[2 * r], b = x[2 * rPrev];
            const float y = (float) (a + (b - a) * (pos - d));
            wet[2 * f] += y * v.gainLeft;
            wet[2 * f + 1] += y * v.gainRight;
        }
    }
    writePos = (writePos + n) % lineLength;

    const auto dry = rampTowards (dryNow, dryGain, n, rampStep);
    const auto wetL = rampTowards (wetLeftNow, wetGain, n, rampStep);
    const auto wetR = rampTowards (wetRightNow, wetGain, n, rampStep);
    for (int f = 0; f < n; ++f)
    {
        const float gd = dry.start + (float) f * dry.inc;
        const float gl = wetL.start + (float) f * wetL.inc, gr = wetR.start + (float) f * wetR.inc;
        const float l = in[2 * f], r = in[2 * f + 1];
        out[2 * f] = (gd == 0.0f ? 0.0f : l * gd) + wet[2 * f] * gl;
        out[2 * f + 1] = (gd == 0.0f ? 0.0f : r * gd) + wet[2 * f + 1] * gr;
    }
}

// ---------------------------------------------------------------------------------------------

std::unique_ptr<Effect> createZangorEffect() { return std::make_unique<ZangorEffect>(); }

ZangorEffect::ZangorEffect() : engine (std::make_unique<ZangorEngine>())
{
    const ZangorState defaults;
    const std::int32_t values[8] = { defaults.order, defaults.depth, defaults.speed, defaults.delay,
                                     defaults.spread, defaults.cross, defaults.dry, defaults.wet };
    engine->setBlockMax (512);
    engine->setSampleRate (44100);
    for (int i = 0; i < 8; ++i)
        engine->setParam (i, values[i]);
}

void ZangorEffect::prepare (double sampleRate) noexcept
{
    engine->setSampleRate ((int) std::max (1L, std::lround (sampleRate)));
    resetPending = 1;
}

void ZangorEffect::process (float* left, float* right, int n, const float* params, double) noexcept
{
    const auto s = stateFromParams (params);
    const std::int32_t values[8] = { s.order, s.depth, s.speed, s.delay, s.spread, s.cross, s.dry, s.wet };
    for (int i = 0; i < 8; ++i)
        if (values[i] != engine->getParam (i))
            engine->setParam (i, values[i]);
    if (resetPending != 0)
    {
        engine->resetEngine();
        resetPending = 0;
    }
    dsp::runInterleavedChunks (left, right, n, scratch, [this] (float* frames, int m) { engine->processInterleaved (frames, frames, m); });
}
} // namespace kelv::zangorfx
