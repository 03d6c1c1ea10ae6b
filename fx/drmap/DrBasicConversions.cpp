// Conversions of DO Rodive plugin states to the basic built-in effects. Every read is checked
// against the state's length first (and DrBytes reads 0 outside the bytes anyway).

#include "fx/drmap/DrEffectConversion.h"

#include "fx/EffectSlotRules.h"
#include "fx/NativeParams.h"
#include "fx/core/PeqDrState.h"
#include "fx/drmap/DrBytes.h"
#include "fx/drmap/VadezizavovorState.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kelv
{
namespace
{
using Bytes = std::vector<std::uint8_t>;
using drbytes::i32;
using drbytes::u32;

double clamp01 (double v) { return std::isnan (v) ? 0.0 : std::clamp (v, 0.0, 1.0); }
double dB (double g) { return 20.0 * std::log10 (std::max (g, 1e-6)); }
double faderLaw (double v, double n) { return (std::pow (11.0, std::max (v, 0.0) / n) - 1.0) / 10.0; }
double sevenLaw (double v) { return (std::pow (7.0, std::max (v / 1000.0, 0.0)) - 1.0) / 6.0; }
double threeLaw (double v) { return (std::pow (3.0, std::max (v / 1000.0, 0.0)) - 1.0) / 2.0; }
double attackMs (double v) { return 2.0 * (std::pow (501.0, std::clamp (v, 0.0, 10000.0) / 10000.0) - 1.0); }
double releaseMs (double v) { return 4.0 * (std::pow (501.0, std::clamp (v, 0.0, 10000.0) / 10000.0) - 1.0); }

void set (EffectSlot& s, int index, double value) { s.params[(size_t) index] = (float) clamp01 (value); }

// Parameter laws of the basic kinds.
double compThreshold (double db) { return (db + 60.0) / 60.0; }
double compRatio (double r) { return r < 1.0 ? 0.0 : (std::min (r, 20.0) - 1.0) / 19.0; }
double compAttack (double ms) { return std::log (std::max (ms, 0.1) / 0.1) / std::log (1000.0); }
double compRelease (double ms) { return std::log (std::max (ms, 10.0) / 10.0) / std::log (100.0); }
double compMakeup (double db) { return db / 24.0; }
double limCeiling (double db) { return (std::min (db, 0.0) + 12.0) / 12.0; }
double limGain (double db) { return std::max (db, 0.0) / 24.0; }
double utilityGain (double db) { return db / 48.0 + 0.5; }

void allBandsOff (EffectSlot& s)
{
    for (int b = 0; b < 7; ++b)
        s.params[(size_t) (4 * b)] = 0.0f;
}

void setBand (EffectSlot& s, int band, int type, double hz, double gainDb, double q, int slope = 1)
{
    set (s, 4 * band, natives::stepToParam7 (type));
    set (s, 4 * band + 1, natives::freqToParam (hz));
    set (s, 4 * band + 2, natives::gainDbToParam (std::clamp (gainDb, -18.0, 18.0)));
    set (s, 4 * band + 3, natives::qToParam (q));
    set (s, 29 + band, natives::choice4ToParam (slope));
}
} // namespace

bool drLimiterToBasic (const Bytes& st, EffectSlot& slot, bool forceCompressor)
{
    if (st.size() < 76)
        return false;
    const double gainDb = dB (sevenLaw (i32 (st, 4)));
    const double ceilingDb = dB (threeLaw (i32 (st, 12)));
    const double thresholdDb = dB (sevenLaw (i32 (st, 36)));
    const int r40 = i32 (st, 40);
    const double ratio = r40 > 0 ? 1.0 + 0.38 * (std::pow (51.0, r40 / 1000.0) - 1.0) : 1.0;
    if (forceCompressor || (thresholdDb < -0.5 && ceilingDb > -0.1 && ratio > 1.05))
    {
        slot = initEffectSlot (EffectKind::compressor);
        set (slot, 0, compThreshold (thresholdDb));
        set (slot, 1, compRatio (ratio));
        set (slot, 2, compAttack (attackMs (i32 (st, 48))));
        set (slot, 3, compRelease (releaseMs (i32 (st, 52))));
        set (slot, 4, compMakeup (gainDb));
    }
    else
    {
        slot = initEffectSlot (EffectKind::limiter);
        set (slot, 0, limCeiling (ceilingDb));
        set (slot, 1, limGain (gainDb));
        set (slot, 2, compRelease (releaseMs (i32 (st, 24))));
    }
    return true;
}

std::optional<EffectSlot> drLimiterAsCompressor (const Bytes& state)
{
    auto slot = initEffectSlot (EffectKind::compressor);
    drLimiterToBasic (state, slot, true);
    return slot;
}

void drCompressorToBasic (const Bytes& st, EffectSlot& slot)
{
    if (st.size() < 28)
        return;
    const double t = i32 (st, 4) / 10.0;
    set (slot, 0, t < -60.0 ? 0.0 : (std::min (t, 0.0) + 60.0) / 60.0);
    set (slot, 1, compRatio (i32 (st, 8) / 10.0));
    const double m = i32 (st, 12) / 10.0;
    set (slot, 4, m < 0.0 ? 0.0 : std::min (m, 24.0) / 24.0);
    set (slot, 2, compAttack (i32 (st, 16) / 10.0));
    set (slot, 3, compRelease ((double) i32 (st, 20)));
}

void zavovarToBasic (const Bytes& st, EffectSlot& slot)
{
    if (st.size() < 240)
        return;
    const auto version = drbytes::version (u32 (st, 0));
    const double inDb = dB (sevenLaw (i32 (st, 192)));
    const double outDb = dB (sevenLaw (i32 (st, 196)));
    const int mode = i32 (st, 188);
    if (mode == 3)
    {
        slot = initEffectSlot (EffectKind::utility);
        return;
    }
    if (mode != 0)
    {
        slot = initEffectSlot (EffectKind::utility);
        set (slot, 0, utilityGain (dB (std::pow (10.0, (inDb + outDb) / 20.0))));
        return;
    }

    // The master band's transfer curve: the seventh of eight curve records.
    struct Point
    {
        double x, y;
    };
    Point points[513];
    int count = 0;
    size_t o = version < 14 ? 510 : (version == 14 ? 539 : 543);
    for (int record = 0; record < 8; ++record)
    {
        if (st.size() < o + 12)
            break;
        std::uint32_t n = u32 (st, o + 8);
        if ((std::int32_t) n < 1)
            n = 0;
        if (n > 512)
            break;
        const size_t length = 32 + 24 * (size_t) n;
        if (st.size() < o + length)
            break;
        if (record == 6)
        {
            double x = 0.0;
            for (std::uint32_t j = 0; j < n; ++j)
            {
                const double dx = drbytes::f64 (st, o + 12 + 24 * j);
                const double y = drbytes::f64 (st, o + 20 + 24 * j);
                x += dx;
                if (! std::isfinite (x) || ! std::isfinite (y))
                    continue;
                points[count++] = { std::clamp (x, 0.0, 1.0), std::clamp (y, 0.0, 1.0) };
            }
        }
        o += length;
    }
    if (count < 2)
    {
        points[0] = { 0.0, 0.0 };
        points[1] = { 0.5, 0.5 };
        points[2] = { 1.0, 0.5 };
        count = 3;
    }
    auto curve = [&] (double t) {
        if (t <= points[0].x)
            return points[0].y;
        for (int k = 1; k < count; ++k)
            if (t <= points[k].x)
            {
                const double span = points[k].x - points[k - 1].x;
                return span == 0.0 ? points[k].y : points[k - 1].y + (t - points[k - 1].x) * (points[k].y - points[k - 1].y) / span;
            }
        return points[count - 1].y;
    };
    double maxOut = -120.0, kneeIn = 0.0, kneeOut = 0.0;
    bool knee = false;
    for (int i = 1; i <= 400; ++i)
    {
        const double x = i / 400.0;
        const double in = dB ((std::pow (3.0, 2.0 * x) - 1.0) / 2.0);
        const double out = dB ((std::pow (3.0, 2.0 * curve (x)) - 1.0) / 2.0 * 0.975);
        maxOut = std::max (maxOut, out);
        if (! knee && out < in - 0.5)
        {
            knee = true;
            kneeIn = in;
            kneeOut = out;
        }
    }
    const double top = dB ((std::pow (3.0, 2.0 * curve (1.0)) - 1.0) / 2.0 * 0.975);
    const double ratio = top - kneeOut != 0.0 ? (12.041199826559248 - kneeIn) / (top - kneeOut) : std::numeric_limits<double>::infinity();
    if (! knee || top - kneeOut <= 0.05 || kneeIn >= -0.5 || ratio >= 8.0)
    {
        slot = initEffectSlot (EffectKind::limiter);
        set (slot, 0, limCeiling (outDb + maxOut));
        set (slot, 1, limGain (inDb));
        set (slot, 2, compRelease (releaseMs (i32 (st, 224))));
    }
    else
    {
        slot = initEffectSlot (EffectKind::compressor);
        set (slot, 0, compThreshold (kneeIn));
        set (slot, 1, compRatio (ratio));
        set (slot, 2, compAttack (attackMs (i32 (st, 212))));
        set (slot, 3, compRelease (releaseMs (i32 (st, 224))));
        set (slot, 4, compMakeup (inDb + outDb));
    }
}

std::vector<EffectSlot> vadezizavovorChain (std::int32_t preset, std::int32_t amount)
{
    struct Row
    {
        double threshold, ratio, makeup;
    };
    static constexpr Row rows[4] = { { -6.0, 2.5, 5.3 }, { -10.5, 2.2, 6.6 }, { -10.8, 2.5, 7.9 }, { -14.0, 1.9, 8.5 } };
    const int p = std::clamp (preset, 0, 3);
    const double x = std::clamp (amount, 0, 1000) / 1000.0 / 0.6;
    auto comp = initEffectSlot (EffectKind::compressor);
    set (comp, 0, (rows[p].threshold + 60.0) / 60.0);
    set (comp, 1, ((rows[p].ratio - 1.0) * x) / 19.0);
    comp.params[2] = 0.43367666f;
    comp.params[3] = 0.46470946f;
    set (comp, 4, x * rows[p].makeup / 24.0);
    auto lim = initEffectSlot (EffectKind::limiter);
    lim.params[0] = 0.98333335f;
    lim.params[1] = 0.0f;
    lim.params[2] = 0.46724921f;
    return { comp, lim };
}

EffectSlot vadezizavovorSlot (std::int32_t preset, std::int32_t amount)
{
    const int p = std::clamp (preset, 0, 3);
    const int a = std::clamp (amount, 0, 1000);
    auto slot = initEffectSlot (EffectKind::parallel);
    ParallelChain chain;
    chain.chain = vadezizavovorChain (p, a);
    chain.gain = 1.0f;
    slot.branches.push_back (std::move (chain));
    slot.state.clear();
    for (std::int32_t v : { 1, p, a })
        for (int k = 0; k < 4; ++k)
            slot.state.push_back ((std::uint8_t) (((std::uint32_t) v >> (8 * k)) & 0xff));
    return slot;
}

void emphasisToBasic (const Bytes& st, EffectSlot& slot)
{
    if (st.size() < 56)
        return;
    set (slot, 0, limCeiling (dB (faderLaw (std::clamp (i32 (st, 40), 0, 10000), 10000.0))));
    set (slot, 1, std::min (1.0, std::clamp (i32 (st, 28), 0, 10000) / 10000.0));
    slot.on = i32 (st, 4) == 0;
}

void parametricEq2ToBasic (const Bytes& st, EffectSlot& slot)
{
    if (const auto state = peqdr::readEq2State (st))
    {
        state->toParams (slot.params.data());
        return;
    }
    // States too short for the equaliser's DR mode: the fixed layout below is read instead.
    if (st.size() < 148)
        return;
    const int mask = (st.size() < 322 || i32 (st, 0) < 4) ? 127 : i32 (st, 318);
    auto bw = [] (double s) { return 1.0 / (2.0 * std::sinh (std::log (2.0) / 2.0 * std::max (0.01, s))); };
    for (int i = 0; i < 7; ++i)
    {
        const double gain = std::clamp (i32 (st, 4 + 4 * i) / 100.0, -18.0, 18.0);
        const int c = std::clamp (i32 (st, 32 + 4 * i), 0, 65536);
        const double hz = 20.0 * std::pow (1000.0, c / 65536.0);
        const double w = std::clamp (i32 (st, 60 + 4 * i), 0, 65536) / 65536.0;
        const int t = i32 (st, 88 + 4 * i);
        int g = std::min (i32 (st, 116 + 4 * i), 3);
        if (g < -2)
            g = -3;
        const int n = std::abs (g) + 1;
        const double m = 4.9 * w + 0.1;
        int type = 0;
        double q = 1.0;
        if ((mask >> i & 1) != 0 && t >= 1 && t <= 7)
        {
            switch (t)
            {
                case 1: type = 5; q = std::pow (1.0 - w, 3.0) * 9.9 + 0.1; break;
                case 2: type = 6; q = bw (std::sqrt ((double) n) * m * 0.708); break;
                case 3: type = 4; q = std::pow (1.0 - w, 3.0) * 9.9 + 0.1; break;
                case 4: type = 7; q = bw (m / (std::sqrt ((double) n) * 0.708)); break;
                case 5: type = 2; q = (1.0 - w) * 1.7193 + 1.0 / 3.0; break;
                case 6: type = 1; q = bw (m); break;
                default: type = 3; q = (1.0 - w) * 1.7193 + 1.0 / 3.0; break;
            }
        }
        setBand (slot, i, type, hz, gain, q, n);
    }
    set (slot, 28, natives::gainDbToParam (std::clamp (i32 (st, 144) / 100.0, -18.0, 18.0)));
}

void lowRaiserToBasic (const Bytes& st, EffectSlot& slot)
{
    if (st.size() < 64)
        return;
    allBandsOff (slot);
    const double l = std::clamp (i32 (st, 8), 0, 10000) / 10000.0;
    const double g = std::clamp ((std::clamp (i32 (st, 12), 0, 10000) / 10000.0 - 0.5) * 24.0, -18.0, 12.0);
    const double e = std::clamp (100.0 * std::log10 (std::max (std::clamp (i32 (st, 40), 0, 10000) / 10000.0, 0.001)), -18.0, 0.0);
    const double hp = st.size() < 52 ? 0.0 : std::clamp (i32 (st, 48), 0, 10000) / 10000.0;
    if (100.0 * hp * hp + 20.0 > 21.0)
        setBand (slot, 0, 4, 100.0 * hp * hp + 20.0, 0.0, 0.707);
    const double s = std::clamp (i32 (st, 44), 0, 10000) / 10000.0;
    setBand (slot, 1, 2, 100.0 * s * s + 20.0, std::clamp ((g - e) * l, -18.0, 18.0), 1.0);
    set (slot, 28, natives::gainDbToParam (l * e));
    slot.on = i32 (st, 4) != 0;
}

bool frequencySplitterToPeq (const Bytes& st, EffectSlot& slot)
{
    if (st.size() < 60)
        return false;
    allBandsOff (slot);
    const double low = std::clamp (i32 (st, 48) / 100.0, -18.0, 18.0);
    const double mid = std::clamp (i32 (st, 52) / 100.0, -18.0, 18.0);
    const double high = std::clamp (i32 (st, 56) / 100.0, -18.0, 18.0);
    auto crossover = [] (int v) { return 30.0 * std::pow (16000.0 / 30.0, std::clamp (v, 0, 65536) / 65536.0); };
    setBand (slot, 0, 2, crossover (i32 (st, 4)), low - mid, 1.0);
    if (i32 (st, 24) != 0)
        setBand (slot, 6, 3, st.size() < 12 ? 30.0 : crossover (i32 (st, 8)), high - mid, 1.0);
    set (slot, 28, natives::gainDbToParam (mid));
    return true;
}

void squeezeToBasic (const Bytes& st, EffectSlot& slot)
{
    if (st.size() < 52)
        return;
    slot = initEffectSlot (EffectKind::squeeze);
    static constexpr int ranges[12] = { 160, 128, 32768, 1, 4, 65536, 65536, 1, 3, 44100, 44100, 65536 };
    for (int k = 0; k < 12; ++k)
        set (slot, k, (double) std::clamp (i32 (st, 4 + 4 * (size_t) k), 0, ranges[k]) / ranges[k]);
}

void peakControllerToBasic (const Bytes& st, EffectSlot& slot)
{
    if (st.size() < 40)
        return;
    set (slot, 0, i32 (st, 0) / 65536.0);
    set (slot, 4, i32 (st, 16) / 65536.0);
    set (slot, 1, (std::clamp (i32 (st, 4), -256, 256) / 256.0 + 1.0) / 2.0);
    set (slot, 5, (std::clamp (i32 (st, 20), -256, 256) / 256.0 + 1.0) / 2.0);
    set (slot, 2, (std::clamp (i32 (st, 8), -128, 128) / 128.0 + 1.0) / 2.0);
    set (slot, 6, (std::clamp (i32 (st, 24), -128, 128) / 128.0 + 1.0) / 2.0);
    set (slot, 3, std::min (1.0, (std::max (std::min (i32 (st, 12), 128), 5) - 5) / 123.0));
    set (slot, 7, std::min (1.0, (std::max (std::min (i32 (st, 28), 65536), 200) - 200) / 65336.0));
    set (slot, 8, std::min (1.0, std::clamp (i32 (st, 32), 0, 4) / 4.0));
    set (slot, 9, std::min (1.0, std::clamp (i32 (st, 36), 0, 65535) / 65536.0));
    slot.params[10] = st.size() > 40 && st[40] != 0 ? 1.0f : 0.0f;
    slot.params[11] = st.size() > 41 && st[41] != 0 ? 1.0f : 0.0f;
}

void softClipperToBasic (const Bytes& st, EffectSlot& slot)
{
    if (st.size() < 8)
        return;
    const int t = i32 (st, 0);
    const double postDb = dB (faderLaw (std::clamp (i32 (st, 4), 0, 160), 128.0));
    const double loss = t > 99 ? 1.5 : (t >= 64 ? 2.0 - 0.5 * (t - 64) / 36.0 : 3.8 - 1.8 * (std::max (t, 1) - 1) / 63.0);
    slot.params[0] = 0.0f;
    slot.params[1] = 1.0f;
    slot.params[2] = 1.0f;
    set (slot, 3, (postDb - loss) / 24.0 + 0.5);
}

void revora2ToBasic (const Bytes& st, EffectSlot& slot, double tempoBpm)
{
    const int version = i32 (st, 0);
    size_t syncByte;
    if (version == 10000 && st.size() >= 56)
        syncByte = 56;
    else if (version == 10001 && st.size() >= 64)
        syncByte = 64;
    else
        return;
    const double T = std::clamp (i32 (st, 24) / 10.0, 0.1, 20.0);
    set (slot, 0, (std::pow (10.0, -0.09 / T) - 0.7) / 0.28);
    const int d = i32 (st, 28);
    const double h = d > 220 ? 44.0 : (d / 10.0 < 0.5 ? 1.0 : 2.0 * std::min (d / 10.0, 22.0));
    set (slot, 1, 1.0 - std::log (h) / std::log (44.0));
    const double w = std::clamp (i32 (st, 40) / 64.0, -1.0, 1.0);
    set (slot, 2, 1.0 + std::min (w, 0.0));
    set (slot, 3, 4.0 * (std::pow (11.0, std::max (i32 (st, 52) / 256.0, 0.0)) - 1.0) / 10.0);
    set (slot, 4, (std::pow (11.0, std::max (i32 (st, 44) / 128.0, 0.0)) - 1.0) / 10.0);
    const int c = i32 (st, 4);
    set (slot, 5, c < 20 ? 0.0 : std::max (0.002, clamp01 (std::log (c / 20.0) / std::log (150.0))));
    const int e = i32 (st, 8);
    set (slot, 6, e > 220 ? 1.0 : std::min (0.998, clamp01 (std::log (std::max (100.0 * e, 500.0) / 500.0) / std::log (44.0))));
    double ms;
    if (syncByte < st.size() && st[syncByte] != 0)
        ms = i32 (st, 12) / 48.0 * 60000.0 / std::max (tempoBpm, 1.0);
    else
        ms = i32 (st, 12) * 1000.0 / 384.0;
    set (slot, 7, ms / 1000.0);
}

float delayTimeToStep (double beats) noexcept
{
    static constexpr double times[8] = { 0.25, 0.5, 0.75, 1.0, 1.5, 2.0, 3.0, 4.0 };
    int best = 0;
    double bestDistance = std::abs (std::log (times[0] / beats));
    for (int i = 1; i < 8; ++i)
    {
        const double d = std::abs (std::log (times[i] / beats));
        if (d < bestDistance)
        {
            bestDistance = d;
            best = i;
        }
    }
    return (float) ((best + 0.5) / 8.0);
}

void delay2ToBasic (const Bytes& st, EffectSlot& slot)
{
    if (st.size() < 32)
        return;
    int b = std::min (i32 (st, 16), 768);
    if (b < 2)
        b = 1;
    slot.params[0] = delayTimeToStep (b / 48.0);
    set (slot, 1, i32 (st, 12) / 127.0 * 0.9);
    set (slot, 2, faderLaw (i32 (st, 4), 128.0) / 2.0);
    slot.params[3] = i32 (st, 24) == 2 ? 1.0f : 0.0f;
    set (slot, 4, 1.0 - i32 (st, 28) / 128.0);
}

void delay3ToBasic (const Bytes& st, EffectSlot& slot)
{
    if (st.size() < 108)
        return;
    if (i32 (st, 12) == 0)
        slot.params[0] = delayTimeToStep (1.0);
    else
    {
        int b = std::min (i32 (st, 20), 768);
        if (b < 2)
            b = 1;
        slot.params[0] = delayTimeToStep (b / 96.0);
    }
    set (slot, 1, i32 (st, 60) / 6000.0 * 0.9);
    set (slot, 2, i32 (st, 96) / 6000.0 * 0.5);
    slot.params[3] = i32 (st, 8) == 2 ? 1.0f : 0.0f;
    set (slot, 4, 1.0 - i32 (st, 68) / 6000.0);
}

void balanceToBasic (const Bytes& st, EffectSlot& slot)
{
    if (st.size() < 8)
        return;
    set (slot, 1, std::clamp (i32 (st, 0), -128, 128) / 256.0 + 0.5);
    set (slot, 0, utilityGain (dB (faderLaw (i32 (st, 4), 256.0))));
}

void panziraToBasic (const Bytes& st, EffectSlot& slot)
{
    if (st.size() < 8)
        return;
    set (slot, 1, std::clamp (i32 (st, 0), 0, 256) / 256.0);
    set (slot, 0, utilityGain (dB (faderLaw (i32 (st, 4), 256.0))));
}

void stereoShaperToBasic (const Bytes& st, EffectSlot& slot)
{
    if (st.size() < 20)
        return;
    auto gain = [] (int v) { return (v / 12800.0 + 2.0) / 4.0; };
    set (slot, 3, gain (i32 (st, 4)));
    set (slot, 2, gain (i32 (st, 8)));
    set (slot, 5, gain (i32 (st, 12)));
    set (slot, 4, gain (i32 (st, 16)));
}

void sendToBasic (const Bytes& st, EffectSlot& slot)
{
    if (st.size() < 12)
        return;
    set (slot, 0, utilityGain (dB (std::clamp (i32 (st, 8), 0, 256) / 256.0)));
    slot.params[1] = 0.5f;
}

void portavoToBasic (const Bytes& st, EffectSlot& slot)
{
    if (st.size() < 8)
        return;
    set (slot, 0, utilityGain (dB (faderLaw (std::clamp (i32 (st, 4), 0, 16000), 12800.0))));
}

void rapidDistToBasic (const Bytes& st, EffectSlot& slot)
{
    if (st.size() < 20)
        return;
    const double P = faderLaw (std::clamp (i32 (st, 0), 64, 192), 128.0);
    int k = std::clamp (i32 (st, 4), 1, 10);
    const bool typeA = i32 (st, 8) == 0;
    const double M = faderLaw (std::clamp (i32 (st, 12), 0, 128), 128.0);
    const double Q = faderLaw (std::clamp (i32 (st, 16), 0, 128), 128.0);
    static constexpr double compA[10] = { 0, 0, 0, 2.2, 4.5, 6.8, 9.2, 12.8, 17.8, 22.8 };
    double comp, l;
    if (typeA)
    {
        comp = compA[k - 1];
        l = std::pow (10.0, -0.9 * (k - 1) / 20.0);
    }
    else
    {
        comp = k >= 6 ? std::max ((k - 6) * 0.85 + 0.8, 0.0) : 0.0;
        l = 1.0;
    }
    const double W = M * Q;
    const double total = (Q - W) * P * Q + W * l;
    set (slot, 0, (dB (P) + comp) / 36.0);
    slot.params[1] = 1.0f;
    set (slot, 2, total > 1e-6 ? W * l / total : 1.0);
    set (slot, 3, dB (total) / 24.0 + 0.5);
}

void drFilterToBasic (const Bytes& st, EffectSlot& slot)
{
    if (st.size() < 28)
        return;
    const double lp = faderLaw (std::clamp (i32 (st, 12), 0, 1024), 1024.0);
    const double bp = faderLaw (std::clamp (i32 (st, 16), 0, 1024), 1024.0);
    const double hp = faderLaw (std::clamp (i32 (st, 20), 0, 1024), 1024.0);
    double type = 0.0;
    if (lp < hp && bp <= hp && ! (lp >= 0.5 && hp >= 0.5))
        type = 0.4;
    else if (lp < bp && bp > hp)
        type = 0.7;
    slot.params[0] = (float) type;
    const double p = std::clamp (i32 (st, 4), 0, 1024) / 1024.0;
    const double k = (std::pow (26.0, p) - 1.0) * 0.04;
    const double f = std::asin (std::min (k, 1.0) / 2.0) * 14037.465980705168;
    set (slot, 1, std::log (std::max (f, 20.0) / 20.0) / std::log (1000.0));
    double m = 1.0 / (1.0 - 0.8 * std::clamp (i32 (st, 8), 0, 1024) / 1024.0);
    if (i32 (st, 24) != 0)
        m *= 1.3;
    set (slot, 2, std::log (2.0 * std::max (m, 0.5)) / std::log (24.0));
    slot.params[3] = 1.0f;
}

void zangorToBasic (const Bytes& st, EffectSlot& slot)
{
    if (st.size() < 32)
        return;
    const double D = faderLaw (std::clamp (i32 (st, 4), 0, 1024), 1024.0) * 24.8;
    const double s = std::clamp (i32 (st, 8), 0, 1024) / 1024.0;
    const double e = std::pow (101.0, 1.0 - s);
    const double rate = 11025000.0 / ((44.1 * D + 10.0) * ((e - 1.0) * 75000.0 + 50000.0));
    const double dry = faderLaw (std::abs (std::clamp (i32 (st, 24), -128, 128)), 128.0);
    const double wet = faderLaw (std::abs (std::clamp (i32 (st, 28), -128, 128)), 128.0);
    const double r = dry > 1e-6 ? wet / dry : 1000.0;
    set (slot, 0, std::log (std::max (rate, 0.05) / 0.05) / std::log (100.0));
    set (slot, 1, D / 4.0);
    set (slot, 2, 2.0 * r / (r + 1.0));
    slot.params[3] = 0.0f;
}

void zivezUzivToBasic (const Bytes& st, EffectSlot& slot)
{
    for (int i = 0; i < 32; ++i)
        slot.params[(size_t) i] = 1.0f;
    if (st.size() < 64)
        return;
    const auto version = drbytes::version (u32 (st, 0));
    if (version < 3 || version > 9)
        return;
    const int selected = 36 + std::clamp (i32 (st, 8), 0, 35);

    // Walk the 72 envelope records; remember where the selected one's points are.
    size_t p = version >= 5 ? 49 : 48;
    size_t selectedPoints = 0;
    std::uint32_t selectedCount = 0;
    int read = 0;
    for (; read < 72; ++read)
    {
        if (p >= st.size())
            break;
        const size_t L = st[p];
        if (st.size() < p + L + 28)
            break;
        const std::uint32_t n = u32 (st, p + L + 24);
        if (n > 5000)
            break;
        const size_t points = p + L + 28;
        if (st.size() < points + 24 * (size_t) n)
            break;
        if (read == selected)
        {
            selectedPoints = points;
            selectedCount = n;
        }
        const size_t next = p + L + 48 + 24 * (size_t) n;
        if (next > st.size() && read < 71)
        {
            ++read;
            break;
        }
        p = next;
    }
    if (read < 72 || selectedCount == 0)
        return;

    std::vector<double> xs (selectedCount), ys (selectedCount);
    std::vector<int> types (selectedCount);
    double x = 0.0;
    for (std::uint32_t j = 0; j < selectedCount; ++j)
    {
        const double dx = drbytes::f64 (st, selectedPoints + 24 * j);
        const double y = drbytes::f64 (st, selectedPoints + 24 * j + 8);
        if (dx > 0.0 && std::isfinite (dx))
            x += dx;
        xs[j] = x;
        ys[j] = std::isfinite (y) ? std::clamp (y, 0.0, 1.0) : 1.0;
        types[j] = drbytes::u8 (st, selectedPoints + 24 * j + 20);
    }
    const int n = (int) selectedCount;
    for (int i = 0; i < 32; ++i)
    {
        const double t = (i + 0.5) * 0.125;
        double value = ys[n - 1];
        if (t <= xs[0])
            value = ys[0];
        else
            for (int k = 1; k < n; ++k)
                if (t < xs[k])
                {
                    value = ys[k - 1];
                    if (types[k] != 2 && xs[k - 1] < xs[k])
                        value += (t - xs[k - 1]) * (ys[k] - ys[k - 1]) / (xs[k] - xs[k - 1]);
                    break;
                }
        slot.params[(size_t) i] = (float) value;
    }
    set (slot, 32, i32 (st, 16) / 256.0);
    set (slot, 33, i32 (st, 20) / 10000.0);
    set (slot, 34, i32 (st, 24) / 10000.0);
}

void pitchShifterToBasic (const Bytes& st, EffectSlot& slot)
{
    if (st.size() < 56)
        return;
    const int a = std::clamp (i32 (st, 4), -1200, 1200);
    const double st100 = std::round (a / 100.0);
    const double rest = a - 100.0 * st100;
    set (slot, 0, st100 / 48.0 + 0.5);
    set (slot, 1, rest / 200.0 + 0.5);
    set (slot, 2, std::min (1.0, std::clamp (i32 (st, 16), 0, 2400) / 2400.0));
    slot.params[3] = 0.4f;
    if (st.size() > 64 && i32 (st, 61) == 1)
        set (slot, 3, (std::clamp (i32 (st, 20), 2000, 15000) - 2000) / 10000.0);
}

void frequencyShifterToBasic (const Bytes& st, EffectSlot& slot)
{
    if (st.size() < 44)
        return;
    const double b = std::clamp (i32 (st, 12), -70000, 70000) / 70000.0;
    const double K = i32 (st, 36) == 0 ? 17.6096 : 10.9658;
    const double sign = b > 0 ? 1.0 : (b < 0 ? -1.0 : 0.0);
    const double shift = b == 0.0 ? 0.0 : sign * 0.1 * std::pow (2.0, std::abs (b) * K);
    const double ss = shift > 0 ? 1.0 : (shift < 0 ? -1.0 : 0.0);
    set (slot, 0, 0.5 + 0.5 * ss * std::sqrt (std::min (std::abs (shift) / 2000.0, 1.0)));
    set (slot, 1, std::min (1.0, std::clamp (i32 (st, 4), 0, 10000) / 10000.0));
    slot.params[2] = 0.0f;
}
} // namespace kelv
