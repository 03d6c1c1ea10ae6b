// A part's per-harmonic tables for the spectral modules, sampled once per patch: the timbre mask
// (static gains), the protection weights, the clip thresholds and the depths of the per-voice
// random partial gains.
#include "instruments/vozude/VozudePatch.h"

#include <algorithm>
#include <cmath>

namespace kelv::vozude
{
namespace
{
/** The slots [start, end) that differ from `neutral`, widened outward to multiples of 8; both
    520 when none differs. */
std::pair<int, int> activeRange (const float* table, float neutral)
{
    int first = -1, last = -1;
    for (int i = 0; i < vozudeSlots; ++i)
        if (table[i] != neutral)
        {
            if (first < 0)
                first = i;
            last = i;
        }
    if (first < 0)
        return { vozudeSlots, vozudeSlots };
    const int start = first < 8 ? 0 : first / 8 * 8;
    const int end = std::min (vozudeSlots, (last + 1 + 7) / 8 * 8);
    return { start, end };
}
} // namespace

void vozudeMaskTable (float out[vozudeSlots], const DrEnvelope& curve, int layout, int halfHarmonicSwitch)
{
    bool flat = false;
    double level = 0.0;
    harmonicTable (out, halfHarmonicSwitch, curve, flat, level);
    if (flat)
        std::fill (out, out + vozudeSlots, (float) level);
    if (layout < 1)
        for (int i = 0; i < vozudeSlots; ++i)
            out[i] = out[i] * out[i];
    else
    {
        // Spread harmonics: a harmonic's share falls with its number.
        const auto square = [] (float v) { return (4.0f * v) * (4.0f * v); };
        for (int n = 1; n <= vozudeSlots - 4; ++n)
            out[n + 3] = square (out[n + 3]) / (float) n;
        out[1] = square (out[1]);
        out[2] = square (out[2]) / (halfHarmonicSwitch == 0 ? 1.5f : 1.0f);
        out[3] = square (out[3]) / (halfHarmonicSwitch == 0 ? 2.5f : 1.0f);
    }
    out[0] = 1.0f;
}

void buildVozudeSpectralTables (PatchPart& part, const VozudeStatePart& source)
{
    if (source.curves.size() != vozudeCurves)
        return;
    auto& m = part.modules;
    const int halfSwitch = part.halfHarmonicSwitch;

    // The mask: a stage of its own when the order names it, else part of both timbres.
    vozudeMaskTable (m.staticGain.data(), source.curves[0], part.harmonicLayout, halfSwitch);
    if (source.headI32 (1544) == 0)
    {
        for (int i = 0; i < vozudeSlots; ++i)
        {
            part.timbre[(size_t) i] *= m.staticGain[(size_t) i];
            if (part.timbreBlendMode != 5)
                part.timbreB[(size_t) i] *= m.staticGain[(size_t) i];
        }
    }

    // The pluck: every partial falls to 1 % over the pluck time; in the fifth blend mode the rate
    // of each follows timbre B raised by curve 14 (2^(16 (v - 1)) per harmonic).
    m.pluckRateConstant = part.controlInterval * std::log (0.01) / part.sampleRate;
    m.pluckWeight.fill (1.0f);
    m.pluckByTimbre = part.timbreBlendMode == 5;
    if (m.pluckByTimbre)
    {
        float raise[vozudeSlots];
        bool constant = false;
        double level = 0.0;
        harmonicTable (raise, halfSwitch, source.curves[14], constant, level);
        for (int i = 0; i < vozudeSlots; ++i)
        {
            const float up = i == 0 ? 1.0f : toFloat (std::exp2 (16.0 * (raise[i] - 1.0)));
            m.pluckTimbreB[(size_t) i] = part.timbreB[(size_t) i];
            m.pluckTimbreRaised[(size_t) i] = std::max (1.0f / 65536.0f, part.timbreB[(size_t) i] * up);
        }
    }

    // Per-voice random gains: drawn along the harmonics, centred on 0, up to ln 256 either way.
    {
        auto& depth = m.voiceGainDepth;
        const auto curve = buildCurve (source.curves[4].points, 0.5);
        const double L = curve.total;
        auto cursor = startCursor (curve);
        double at = 0.0;
        for (int n = 1; n <= vozudeSlots - 4; ++n)
        {
            const double x = (n - 1) * L / 515.0;
            depth[(size_t) (3 + n)] = (float) evalCurveAt (curve, cursor, x - at);
            at = x;
        }
        depth[1] = depth[4];
        for (int slot : { 2, 3 })
        {
            auto fresh = startCursor (curve);
            depth[(size_t) slot] = halfSwitch == 0 ? (float) evalCurveAt (curve, fresh, (slot == 2 ? 1.0 : 3.0) * L / 1030.0) : depth[4];
        }
        depth[0] = 0.0f;
        const auto [start, end] = activeRange (depth.data(), 0.0f);
        m.voiceGainFirst = start;
        m.voiceGainCount = std::max (end - start, 0);
        for (int i = start; i < end; ++i)
            depth[(size_t) i] *= 5.5451775f;
    }

    // Protection: how much of the dry timbre each harmonic keeps.
    {
        bool flat = false;
        double level = 0.0;
        harmonicTable (m.protectionWeight.data(), halfSwitch, source.curves[5], flat, level);
        const auto [start, end] = activeRange (m.protectionWeight.data(), 0.0f);
        for (int i = std::max (start, 1); i < end; ++i)
            m.protectionWeight[(size_t) i] *= m.protectionWeight[(size_t) i];
        m.protectionCount = end > start ? end : 0;
        m.protectionAmount = 1.0f;
    }

    // Clip thresholds by mode: hard clip, two soft clips, gate, subtraction; above 4 off.
    {
        m.clipMode = (std::int32_t) source.headByte (1612);
        m.clipCount = 0;
        m.clipRangeMode = 1;
        if (m.clipMode <= 4)
        {
            static constexpr float scales[5] = { 4.0f, 128.0f, 32.0f, 2.0f, 2.0f };
            const float scale = scales[m.clipMode];
            bool flat = false;
            double level = 0.0;
            auto& table = m.clipWeight;
            harmonicTable (table.data(), halfSwitch, source.curves[6], flat, level);
            const float neutral = m.clipMode == 0 ? 1.0f : 0.0f;
            const auto [start, end] = activeRange (table.data(), neutral);
            for (int i = start; i < end; ++i)
            {
                const float v = table[(size_t) i];
                if (m.clipMode == 0 && v == 1.0f)
                {
                    table[(size_t) i] = 3.4e38f;
                    continue;
                }
                double w = (2.0 * v) * (2.0 * v) * scale;
                if (m.clipMode == 1 || m.clipMode == 2)
                    w = 1.0 / std::max (w, 1.0 / 16777216.0);
                table[(size_t) i] = toFloat (w);
            }
            m.clipFirst = start;
            m.clipCount = end - start;
            if (flat && m.clipMode == 0 && (float) level == 1.0f)
                m.clipRangeMode = 1;
            else if (flat)
            {
                m.clipRangeMode = 2;
                m.clipScale = toFloat (scale * (2.0 * level) * (2.0 * level));
            }
            else
                m.clipRangeMode = 0;
        }
    }
}
} // namespace kelv::vozude
