#include "fx/rozo/RozoState.h"

#include "fx/drmap/DrBytes.h"
#include "fx/dsp/DrGrid.h"

#include <algorithm>
#include <cmath>

namespace kelv::rozofx
{
namespace
{
float clampParam (float p) noexcept { return dsp::drClamp01 (p); }
} // namespace

float cooked (float v) noexcept { return (float) ((std::exp ((double) v * std::log (3.0)) - 1.0) / 2.0); }
float raw (float x) noexcept { return (float) (std::log (2.0 * (double) x + 1.0) / std::log (3.0)); }

float volumeGain (std::int32_t volume) noexcept
{
    const float e = (float) volume / 128.0f;
    if (e == 1.0f)
        return 1.0f;
    return (float) ((std::exp ((double) e * 2.397895336151123) - 1.0) * 0.1);
}

std::optional<RozoState> parseState (const std::vector<std::uint8_t>& b)
{
    if (b.size() <= 4138)
        return std::nullopt;
    const std::uint32_t version = drbytes::u32 (b, 0);
    if (version != 3 && version != 4)
        return std::nullopt;
    RozoState s;
    s.version = (std::int32_t) version;
    size_t at = 4;
    for (auto& band : s.bands)
        for (auto& component : band)
        {
            component.value = drbytes::f32 (b, at);
            component.mode = drbytes::i32 (b, at + 4);
            at += 8;
        }
    for (auto& layer : s.banks)
        for (auto& band : layer)
            for (auto& v : band)
            {
                v = drbytes::f32 (b, at);
                at += 4;
            }
    s.bandShift = drbytes::i32 (b, 4096);
    s.bandMix = drbytes::i32 (b, 4100);
    s.morph = drbytes::i32 (b, 4104);
    s.smoothness = drbytes::i32 (b, 4108);
    s.volume = drbytes::i32 (b, 4112);
    s.oversample = drbytes::i32 (b, 4116);
    s.bandwidth = drbytes::i32 (b, 4120);
    s.spare = drbytes::i32 (b, 4124);
    s.sendOnly = b[4136] != 0;
    s.addMode = b[4137] != 0;
    return s;
}

void paramsFromState (const RozoState& s, float* p) noexcept
{
    p[0] = (float) (s.bandShift + 12000) / 24000.0f;
    p[1] = (float) (s.bandMix + 128) / 256.0f;
    p[2] = (float) s.morph / 7000.0f;
    p[3] = (float) s.smoothness / 1024.0f;
    p[4] = (float) s.volume / 256.0f;
    p[5] = (float) (s.bandwidth - 80) / 420.0f;
    p[6] = s.oversample > 0 ? 1.0f : 0.0f;
    p[7] = s.addMode ? 1.0f : 0.0f;
    p[8] = s.sendOnly ? 1.0f : 0.0f;
}

void applyParams (const float* p, RozoState& s) noexcept
{
    s.bandShift = (int) std::lround (clampParam (p[0]) * 24000.0f) - 12000;
    s.bandMix = (int) std::lround (clampParam (p[1]) * 256.0f) - 128;
    s.morph = (int) std::lround (clampParam (p[2]) * 7000.0f);
    s.smoothness = (int) std::lround (clampParam (p[3]) * 1024.0f);
    s.volume = (int) std::lround (clampParam (p[4]) * 256.0f);
    s.bandwidth = (int) std::lround (clampParam (p[5]) * 420.0f) + 80;
    const bool on = p[6] >= 0.5f;
    if (on && s.oversample <= 0)
        s.oversample = 1;
    else if (! on && s.oversample > 0)
        s.oversample = 0;
    s.addMode = p[7] >= 0.5f;
    s.sendOnly = p[8] >= 0.5f;
}

std::string formatRozoParam (int index, float value)
{
    static constexpr int lo[5] = { -12000, -128, 0, 0, 0 }, hi[5] = { 12000, 128, 7000, 1024, 256 };
    const float v = clampParam (value);
    if (index >= 0 && index <= 4)
    {
        const int n = lo[index] + (int) std::lround ((float) (hi[index] - lo[index]) * v);
        switch (index)
        {
            case 0: return dsp::drText ("%+.2f bands", n * 0.0025);
            case 1: return dsp::drText ("%ld%%", std::lround (n * 100.0 / 128.0));
            case 2: return dsp::drText ("bank %.2f", n * 0.001 + 1.0);
            case 3: return dsp::drText ("%ld%%", std::lround (n * 100.0 / 1024.0));
            default:
            {
                const float g = volumeGain (n);
                return g <= 0.0f ? std::string ("-inf dB") : dsp::drText ("%+.1f dB", 20.0 * std::log10 ((double) g));
            }
        }
    }
    if (index == 5)
        return dsp::drText ("%ld%%", std::lround (v * 420.0f) + 80);
    if (index >= 6 && index <= 8)
        return value >= 0.5f ? "on" : "off";
    return {};
}

void computeTargets (const RozoState& st, float targets[31][3]) noexcept
{
    const float s = (float) (st.bandShift * 0.0025);
    const float r = 1.0f - (float) st.bandMix / 128.0f;
    const float m = (float) (std::clamp (st.morph, 0, 7000) * 0.001);
    const int f = (int) m;
    const float h = m - (float) f;
    const int lo = std::min (f, 8), hi = std::min (f, 7) + 1;
    const auto A = [r] (float y) { return (1.0f - y) * r + y; };

    for (int b = 0; b < 31; ++b)
    {
        const float pos = std::max ((float) b - s, 0.0f);
        const int L = (int) pos;
        const float t = pos - (float) L;
        const int b0 = std::min (L, 30), b1 = std::min (L, 29) + 1;
        for (int c = 0; c < 3; ++c)
        {
            const auto& o = st.bands[b][c];
            float target;
            if (o.mode == 1)
                target = c == 1 ? 0.0f : 1.0f;
            else if (o.mode == 2)
                target = c == 1 ? o.value - 1.0f : cooked (o.value);
            else if (c != 1)
            {
                const auto shifted = [&] (int layer)
                {
                    float x = cooked (A (st.banks[layer][b0][c]));
                    if (t != 0.0f)
                        x = x + (cooked (A (st.banks[layer][b1][c])) - x) * t;
                    return x;
                };
                float x = shifted (lo);
                if (h != 0.0f)
                {
                    const float y = shifted (hi), u = raw (x), w = raw (y);
                    x = cooked (u + (w - u) * h);
                }
                target = cooked (st.banks[8][b][c]) * x;
            }
            else
            {
                const auto shifted = [&] (int layer)
                {
                    float x = A (st.banks[layer][b0][1]) - 1.0f;
                    if (t != 0.0f)
                        x = x + ((A (st.banks[layer][b1][1]) - 1.0f) - x) * t;
                    return x;
                };
                float x = shifted (lo);
                if (h != 0.0f)
                    x = x + (shifted (hi) - x) * h;
                target = std::clamp (st.banks[8][b][1] - 1.0f + x, -1.0f, 1.0f);
            }
            targets[b][c] = target;
        }
    }
}
} // namespace kelv::rozofx
