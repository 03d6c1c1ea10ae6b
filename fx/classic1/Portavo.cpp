#include "fx/classic1/Portavo.h"

#include "fx/drmap/DrBytes.h"
#include "fx/dsp/ClassicMath.h"
#include "fx/dsp/DrGrid.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kelv::portavo
{
namespace
{
struct Range
{
    int lo, hi;
};
constexpr Range ranges[paramCount] = { { 0, 12800 }, { 0, 12800 }, { 0, 12800 }, { 0, 10000 }, { 0, 10000 }, { 0, 10000 }, { 0, 1024 },
                                       { 20, 2000 }, { 0, 36 },    { 0, 1024 },  { 0, 1024 },  { 0, 1 },     { 0, 1 },     { 0, 3 },
                                       { 0, 1 },     { 0, 1 },     { 0, 1 },     { 0, 1 },     { 0, 1 },     { 0, 20 },    { 0, 21 },
                                       { 0, 10000 }, { 0, 2 },     { 0, 1 },     { 0, 500 } };
constexpr int pulseIndexes[4] = { 12, 15, 16, 17 };
constexpr int chunk = 512;

double unitOf (int index, int value) noexcept
{
    const auto& r = ranges[std::clamp (index, 0, paramCount - 1)];
    return std::clamp ((double) (value - r.lo) / (r.hi - r.lo), 0.0, 1.0);
}
} // namespace

std::int32_t paramToInt (int index, float value) noexcept
{
    const auto& r = ranges[std::clamp (index, 0, paramCount - 1)];
    return r.lo + (std::int32_t) std::lround ((double) (r.hi - r.lo) * dsp::drClamp01 (value));
}

float engineValue (int index, int value) noexcept
{
    const double u = unitOf (index, value);
    switch (index)
    {
        case 0:
        case 1:
        case 2:
        {
            if (u == 1.0)
                return 0.0f;
            const double g = 0.1 * (std::exp ((double) (2.3978953f * (float) u)) - 1.0);
            return g <= 0.0 ? -std::numeric_limits<float>::infinity() : (float) (20.0 * std::log10 (g));
        }
        case 3:
        case 4:
        case 5:
        case 9:
        case 21: return (float) u;
        case 6:
        case 10: return (float) ((u - 0.5) * 2.0);
        case 7: return (float) (u * 1.98 + 0.02);
        case 8: return (float) (u * 9.0 + 1.0);
        default: return (float) value;
    }
}

std::string formatParam (int index, float value)
{
    const int v = paramToInt (index, value);
    const double u = unitOf (index, v);
    const auto onOff = [v] { return std::string (v != 0 ? "On" : "Off"); };
    switch (std::clamp (index, 0, paramCount - 1))
    {
        case 0:
        case 1:
        case 2:
        {
            const float db = engineValue (index, v);
            return std::isinf (db) ? "-inf" : dsp::drText ("%.1f dB", (double) db);
        }
        case 3:
        case 4:
        case 5:
        case 9:
        case 21: return dsp::drText ("%.0f%%", 100.0 * u);
        case 6:
        {
            const double s = (u - 0.5) * 2.0;
            return s >= 0.0 ? dsp::drText ("%.0f%%", 100.0 * s) : dsp::drText ("Auto-pan %.0f%%", 100.0 * std::abs (s));
        }
        case 7: return dsp::drText ("%.0f ms", 1000.0 * (double) engineValue (7, v));
        case 8:
        case 10: return dsp::drText ("%.2f", (double) engineValue (index, v));
        case 13:
        {
            static const char* const modes[] = { "Auto", "Bouncing", "Adaptive", "Tempo" };
            return modes[std::clamp (v, 0, 3)];
        }
        case 18: return v != 0 ? "Deterministic" : "Probabilistic";
        case 19:
        case 20: return divisionNames[std::clamp (v, 0, 21)];
        case 22:
        {
            static const char* const sources[] = { "Left", "Right", "Left + right" };
            return sources[std::clamp (v, 0, 2)];
        }
        case 23: return v != 0 ? "Stereo" : "Mono";
        case 24: return v < 1 ? std::string ("None") : dsp::drText ("Insert %d", v);
        default: return onOff();
    }
}

std::optional<State> parseState (const std::vector<std::uint8_t>& st)
{
    if (st.size() < 4)
        return std::nullopt;
    const auto version = drbytes::i32 (st, 0);
    if (version < 1 || version > 8)
        return std::nullopt;
    const size_t count = version == 8 ? 22 : 20, flagAt = 4 + 4 * count;
    if (st.size() < flagAt)
        return std::nullopt;
    State s;
    for (size_t i = 0; i < count; ++i)
        s.values[i] = std::clamp (drbytes::i32 (st, 4 + 4 * i), ranges[i].lo, ranges[i].hi);
    if (version < 8)
    {
        s.values[20] = 21;
        s.values[21] = 0;
    }
    s.flag = st.size() <= flagAt || st[flagAt] != 0;
    const auto trailing = [&st] (size_t at, std::int32_t fallback) { return st.size() >= at + 4 ? drbytes::i32 (st, at) : fallback; };
    s.source = std::clamp (trailing (flagAt + 2, 2), 0, 2);
    s.stereo = trailing (flagAt + 6, 1) > 0 ? 1 : 0;
    s.sendTarget = trailing (flagAt + 10, 0);
    s.sidechainInput = trailing (flagAt + 14, 0);
    s.parsed = true;
    return s;
}

void stateToParams (const State& s, float* params)
{
    for (size_t i = 0; i < 22; ++i)
        params[i] = (float) ((double) (s.values[i] - ranges[i].lo) / (ranges[i].hi - ranges[i].lo));
    params[22] = (float) s.source / 2.0f;
    params[23] = (float) s.stereo;
    params[24] = (float) std::clamp (s.sendTarget, 0, 500) / 500.0f;
}

//==============================================================================
PortavoEffect::PortavoEffect()
    : engine (std::make_unique<Engine>()), beat (chunk), sideL (chunk), sideR (chunk), sendScratchL (chunk), sendScratchR (chunk)
{
}

void PortavoEffect::prepare (double rate) noexcept
{
    sampleRate = (float) rate;
    prepared = false;
}

void PortavoEffect::reset() noexcept
{
    if (! prepared)
        return;
    engine->reset();
    engine->setParameter (12, 1.0f); // flush once the output has faded
}

void PortavoEffect::setSidechain (const float* left, const float* right) noexcept
{
    sidechainLeft = left;
    sidechainRight = right;
    sidechainGiven = true;
}

void PortavoEffect::setSendOutput (float* left, float* right) noexcept
{
    sendLeft = left;
    sendRight = right;
}

void PortavoEffect::sendValue (int index, int value) noexcept
{
    if (index == 22 || index == 23)
        engine->setParameter (index + 2, (float) value);
    else if (index < 22)
        engine->setParameter (index, engineValue (index, value));
}

void PortavoEffect::process (float* left, float* right, int n, const float* params, double tempo) noexcept
{
    std::array<std::int32_t, paramCount> values;
    for (int i = 0; i < paramCount; ++i)
        values[(size_t) i] = paramToInt (i, params[i]);

    if (! prepared)
    {
        engine->prepare (sampleRate);
        for (int i = 0; i < 24; ++i)
            if (i != 12)
                sendValue (i, values[(size_t) i]);
        lastValues = values;
        pulseActive.fill (false);
        pendingPulses.fill (0);
        lastTempo = -1.0;
        prepared = true;
    }
    else
    {
        for (size_t k = 0; k < 4; ++k)
        {
            const int index = pulseIndexes[k];
            const bool wasActive = pulseActive[k];
            if (wasActive)
            {
                engine->setParameter (index, 0.0f);
                pulseActive[k] = false;
            }
            if (values[(size_t) index] != lastValues[(size_t) index])
            {
                lastValues[(size_t) index] = values[(size_t) index];
                pendingPulses[k] = (pendingPulses[k] > 0 ? 1 : pendingPulses[k]) + 1;
            }
            if (pendingPulses[k] > 0 && ! wasActive)
            {
                engine->setParameter (index, 1.0f);
                pulseActive[k] = true;
                --pendingPulses[k];
            }
        }
        for (int i = 0; i < paramCount; ++i)
            if (values[(size_t) i] != lastValues[(size_t) i])
            {
                lastValues[(size_t) i] = values[(size_t) i];
                sendValue (i, values[(size_t) i]);
            }
    }

    if (tempo > 0.0 && tempo != lastTempo)
    {
        engine->setParameter (22, (float) tempo);
        lastTempo = tempo;
    }

    const double beatTempo = tempo > 0.0 ? tempo : 120.0;
    for (int f = 0; f < n; f += chunk)
    {
        const int count = std::min (chunk, n - f);
        for (int i = 0; i < count; ++i)
        {
            const double ticks = std::trunc (960.0 * (f + i) * beatTempo / (sampleRate * 60.0)) + positionTicks;
            const float beats = (float) ticks * (1.0f / 960.0f);
            const double b = (double) beats / 4.0;
            beat[(size_t) i] = (float) (4.0 * (b - std::trunc (b)));
        }
        const float* detectL = left + f;
        const float* detectR = right + f;
        if (sidechainGiven)
        {
            if (sidechainLeft != nullptr && sidechainRight != nullptr)
            {
                std::copy (sidechainLeft + f, sidechainLeft + f + count, sideL.begin());
                std::copy (sidechainRight + f, sidechainRight + f + count, sideR.begin());
            }
            else
            {
                std::fill (sideL.begin(), sideL.begin() + count, 0.0f);
                std::fill (sideR.begin(), sideR.begin() + count, 0.0f);
            }
            detectL = sideL.data();
            detectR = sideR.data();
        }
        engine->processBlock (left + f, right + f, detectL, detectR, beat.data(), left + f, right + f, sendScratchL.data(), sendScratchR.data(),
                              count);
        if (sendLeft != nullptr && sendRight != nullptr)
            for (int i = 0; i < count; ++i)
            {
                sendLeft[f + i] += sendScratchL[(size_t) i];
                sendRight[f + i] += sendScratchR[(size_t) i];
            }
    }
    sidechainGiven = false;
    sidechainLeft = sidechainRight = nullptr;
    sendLeft = sendRight = nullptr;
}

std::unique_ptr<Effect> createPortavoEffect() { return std::make_unique<PortavoEffect>(); }
} // namespace kelv::portavo
