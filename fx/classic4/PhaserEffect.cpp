#include "fx/classic4/PhaserEffect.h"

#include "fx/EffectSlotRules.h"
#include "fx/dsp/DrGrid.h"
#include "fx/dsp/InterleavedChunks.h"
#include "fx/drmap/DrSlotOf.h"

#include <algorithm>
#include <cmath>

namespace kelv::phaserfx
{
namespace
{
constexpr int maxima[9] = { 5000, 1000, 1000, 1024, 1024, 22, 1000, 1024, 5000 };

struct RaisedSine
{
    float R[4096], dR[4096], Fr[4096];
};

const RaisedSine& lfoTables()
{
    static const RaisedSine tables = [] {
        RaisedSine t {};
        for (int i = 0; i < 4096; ++i)
        {
            t.R[i] = (float) ((std::sin (i * 6.283185307 / 4096.0) + 1.0) * 0.5);
            t.Fr[i] = (float) i * 0x1p-12f;
        }
        for (int i = 0; i < 4096; ++i)
            t.dR[i] = t.R[(i + 1) & 4095] - t.R[i];
        return t;
    }();
    return tables;
}

float unitOf (std::int32_t v, int maximum) noexcept { return (float) std::clamp ((double) v / maximum, 0.0, 1.0); }
} // namespace

float sweepCurve (float x, bool large) noexcept
{
    return (float) ((std::exp (4.0 * (double) x) - 1.0) / 53.598150033144236 * (large ? 10.0 : 2.0));
}

int stageCountOf (int s) noexcept { return s < 2 ? 3 : (s < 22 ? s + 1 : 23); }

std::optional<PhaserState> parseState (const std::vector<std::uint8_t>& st) noexcept
{
    if (st.size() < 40 || drbytes::i32 (st, 0) > 1)
        return std::nullopt;
    return drbytes::words<9> (st, 4);
}

std::vector<std::uint8_t> writeState (const PhaserState& s)
{
    std::vector<std::uint8_t> bytes (40, 0);
    auto put = [&bytes] (size_t at, std::int32_t v) {
        for (int b = 0; b < 4; ++b)
            bytes[at + (size_t) b] = (std::uint8_t) (((std::uint32_t) v >> (8 * b)) & 0xFF);
    };
    put (0, 1);
    for (size_t i = 0; i < 9; ++i)
        put (4 + 4 * i, s[i]);
    return bytes;
}

void paramsFromState (const PhaserState& s, float* p) noexcept { drbytes::unitsFromInts (s, maxima, p); }

PhaserState stateFromParams (const float* p) noexcept { return drbytes::intsFromUnits<9> (p, maxima); }

std::string paramName (int index)
{
    static const char* const names[] = { "Sweep freq.", "Min depth", "Max depth", "Freq. range", "Stereo", "Stages", "Feedback", "Dry-wet", "Out gain" };
    return index >= 0 && index < 9 ? names[index] : "";
}

std::string formatSweep (float value, bool large)
{
    const float x = (float) dsp::drGrid (value, 0, 5000) / 5000.0f;
    return dsp::drText ("%.3f Hz", (double) sweepCurve (x, large));
}

std::string formatParam (int index, float value)
{
    if (index < 0 || index > 8)
        return {};
    const int v = dsp::drGrid (value, 0, maxima[index]);
    const float x = (float) v / (float) maxima[index];
    switch (index)
    {
        case 0: return formatSweep (value, false);
        case 3: return x > 0.5f ? "large" : "small";
        case 4: return dsp::drText ("%.0f\xc2\xb0", (double) x * 180.0);
        case 5: return dsp::drText ("%d", stageCountOf (v));
        case 7: return dsp::drText ("%d%% wet", 100 - (int) std::lround (x * 100.0));
        case 8: return 2.0f * x <= 0.0f ? std::string ("-inf dB") : dsp::drText ("%+.1f dB", 20.0 * std::log10 (2.0 * x));
        default: return dsp::drText ("%d%%", (int) std::lround (x * 100.0));
    }
}

std::optional<EffectSlot> slotFromDrState (const std::vector<std::uint8_t>& bytes)
{
    return drbytes::slotOf (EffectKind::rurodiPhaser, parseState (bytes), paramsFromState);
}

// ---------------------------------------------------------------------------------------------

PhaserEngine::PhaserEngine()
{
    lfoTables();
    for (int i = 0; i < 9; ++i)
        setParam (i, defaultPhaserState[(size_t) i]);
    resetEngine();
}

std::int32_t PhaserEngine::getParam (int index) const noexcept { return index >= 0 && index < 9 ? ints[index] : 0; }

void PhaserEngine::setParam (int i, std::int32_t v) noexcept
{
    if (i < 0 || i > 8)
        return;
    ints[i] = v;
    x[i] = unitOf (v, maxima[i]);
    if (i == 5)
        stageCount = stageCountOf (v);
    else if (i == 0 || i == 3)
    {
        if (i == 3)
            x[0] = std::clamp ((float) ints[0] * 0.0002f, 0.0f, 1.0f);
        sweepHz = sweepCurve (x[0], x[3] > 0.5f);
    }
}

void PhaserEngine::setSampleRate (double rate) noexcept
{
    hzToIncrement = 4096.0f / (float) std::max (1L, std::lround (rate)) * 4096.0f;
}

void PhaserEngine::resetEngine() noexcept
{
    left = Chain {};
    right = Chain {};
    lastLeft = lastRight = 0.0f;
    phaseLeft = 0;
    phaseRight = (std::uint32_t) std::nearbyint (x[4] * 8388608.0f);
}

void PhaserEngine::processInterleaved (float* frames, int n) noexcept
{
    const auto& t = lfoTables();
    const float gOut = std::sqrt (1.0f - x[6] * x[6]) * 2.0f * x[8];
    const std::uint32_t inc = (std::uint32_t) (std::int64_t) std::nearbyint (sweepHz * hzToIncrement);
    phaseRight = (std::uint32_t) std::nearbyint (x[4] * 8388608.0f) + phaseLeft;
    const float minDepth = x[1], span = x[2] - x[1], feedback = x[6] * 0.99f, mix = x[7];

    auto run = [&] (Chain& chain, float& last, std::uint32_t& phase, float in) {
        const int k = (int) ((phase >> 12) & 4095);
        const float l = t.Fr[phase & 4095] * t.dR[k] + t.R[k];
        phase += inc;
        const float a = -minDepth - l * span;
        const float u = last * feedback + in;
        float previousOld = chain.previousInput;
        float input = u;
        for (int s = 0; s < stageCount; ++s)
        {
            const float old = chain.y[s];
            chain.y[s] = (input - old) * a + previousOld;
            previousOld = old;
            input = chain.y[s];
        }
        chain.previousInput = u;
        last = chain.y[stageCount - 1];
        return ((in - last) * mix + last) * gOut;
    };
    for (int f = 0; f < n; ++f)
    {
        frames[2 * f] = run (left, lastLeft, phaseLeft, frames[2 * f]);
        frames[2 * f + 1] = run (right, lastRight, phaseRight, frames[2 * f + 1]);
    }
}

// ---------------------------------------------------------------------------------------------

std::unique_ptr<Effect> createPhaserEffect() { return std::make_unique<PhaserEffect>(); }

PhaserEffect::PhaserEffect() : engine (std::make_unique<PhaserEngine>()) {}

void PhaserEffect::process (float* left, float* right, int n, const float* params, double) noexcept
{
    const auto s = stateFromParams (params);
    for (int i = 0; i < 9; ++i)
        if (s[(size_t) i] != engine->getParam (i))
            engine->setParam (i, s[(size_t) i]);
    dsp::runInterleavedChunks (left, right, n, scratch, [this] (float* frames, int m) { engine->processInterleaved (frames, m); });
}
} // namespace kelv::phaserfx
