#include "fx/core/PeqDrState.h"

#include "fx/dsp/DrGain.h"
#include "fx/drmap/DrBytes.h"

#include <algorithm>
#include <cmath>

namespace kelv::peqdr
{
namespace
{
constexpr int typeIndexToCode[8] = { 0, 6, 5, 7, 3, 1, 2, 4 };
constexpr int codeToTypeIndex[8] = { 0, 5, 6, 4, 7, 2, 1, 3 };
constexpr double logThousand = 6.907755278982137;
constexpr double style2Curve = 4.61512051684126;

/** NaN counts as 0. */
double unit (float v) noexcept { return v >= 0.0f ? (v <= 1.0f ? (double) v : 1.0) : 0.0; }

float clampedFloat (double v) noexcept { return (float) std::clamp (v, 0.0, 1.0); }

std::int32_t roundedInt (double v, double lo, double hi) noexcept { return (std::int32_t) std::lround (std::clamp (v, lo, hi)); }

/** The frequency parameter (20 Hz .. 20 kHz, logarithmic) of a style-2 DR frequency. */
float style2FreqParam (std::int32_t freq) noexcept
{
    const double hz = style2FrequencyHz (std::clamp (freq, 0, 65536));
    return clampedFloat (std::log (std::max (1.0, hz) / 20.0) / logThousand);
}

/** The output parameter (dB / 36 + 0.5) of a style-2 main value. */
float style2MainParam (std::int32_t main) noexcept
{
    const double g = mainGainStyle2 (main);
    return clampedFloat (20.0 * std::log10 (std::max (1e-6, g)) / 36.0 + 0.5);
}
} // namespace

int typeIndexOfDrCode (int code) noexcept { return code >= 0 && code < 8 ? codeToTypeIndex[code] : 0; }
int drCodeOfTypeIndex (int index) noexcept { return typeIndexToCode[std::clamp (index, 0, 7)]; }

float mainGainStyle1 (std::int32_t main) noexcept { return (float) std::exp ((double) main * 0.01 * 0.115129255); }

float mainGainStyle2 (std::int32_t main) noexcept { return dsp::drGain ((float) main / 128.0f); }

float style2FrequencyHz (std::int32_t freq) noexcept
{
    return (float) ((std::exp (style2Curve * (double) freq / 65536.0) - 1.0) * 159.9 + 10.0);
}

void EqState::toParams (float* p) const noexcept
{
    for (int b = 0; b < 7; ++b)
    {
        p[4 * b] = (float) typeIndexOfDrCode (type[b]) / 7.0f;
        p[4 * b + 2] = clampedFloat ((double) gain[b] / 3600.0 + 0.5);
        p[4 * b + 3] = clampedFloat ((double) width[b] / 65536.0);
        p[29 + b] = (float) (std::clamp (order[b], -3, 3) + 3) / 6.0f;
        const float x = clampedFloat ((double) freq[b] / 65536.0);
        if (style == 2)
        {
            p[40 + b] = x;
            p[4 * b + 1] = style2FreqParam (freq[b]);
        }
        else
            p[4 * b + 1] = x;
    }
    if (style == 2)
    {
        p[47] = clampedFloat ((double) main / 256.0);
        p[28] = style2MainParam (main);
        p[36] = 1.0f;
    }
    else
    {
        p[28] = clampedFloat ((double) main / 3600.0 + 0.5);
        p[40] = (float) std::clamp (lpSize, 0, 7) / 7.0f;
        p[41] = (float) std::clamp (lpCrossfade, 0, 3) / 3.0f;
        p[36] = 0.5f;
    }
    p[37] = (float) quality / 3.0f;
    p[38] = linear ? 1.0f : 0.0f;
    p[39] = (float) (mask & 127) / 127.0f;
}

EqState EqState::fromParams (const float* p) noexcept
{
    EqState s;
    s.style = std::round (2.0 * (double) p[36]) == 2.0 ? 2 : 1;
    for (int b = 0; b < 7; ++b)
    {
        s.type[b] = drCodeOfTypeIndex ((int) std::lround (7.0 * unit (p[4 * b])));
        s.gain[b] = roundedInt ((unit (p[4 * b + 2]) - 0.5) * 3600.0, -1800.0, 1800.0);
        s.width[b] = roundedInt (unit (p[4 * b + 3]) * 65536.0, 0.0, 65536.0);
        s.order[b] = std::clamp ((int) std::lround (6.0 * unit (p[29 + b])) - 3, -3, 3);
        if (s.style == 2)
        {
            s.order[b] = 0;
            const std::int32_t d = roundedInt (unit (p[40 + b]) * 65536.0, 0.0, 65536.0);
            if (p[4 * b + 1] == style2FreqParam (d))
                s.freq[b] = d;
            else
            {
                // The knob was moved: re-express its frequency on the DR curve.
                const double hz = 20.0 * std::pow (1000.0, unit (p[4 * b + 1]));
                const double y = hz < 10.0 ? 1.0 : (std::min (16000.0, hz) - 10.0) / 159.9 + 1.0;
                s.freq[b] = roundedInt (std::log (y) / style2Curve * 65536.0, 0.0, 65536.0);
            }
        }
        else
            s.freq[b] = roundedInt (unit (p[4 * b + 1]) * 65536.0, 0.0, 65536.0);
    }
    if (s.style == 2)
    {
        const std::int32_t b = roundedInt (unit (p[47]) * 256.0, 0.0, 256.0);
        if (p[28] == style2MainParam (b))
            s.main = b;
        else
        {
            const double g = std::pow (10.0, (unit (p[28]) - 0.5) * 36.0 / 20.0);
            s.main = roundedInt (std::log (g * 10.0 + 1.0) * 128.0 / 2.3978952727983707, 0.0, 256.0);
        }
    }
    else
    {
        s.main = roundedInt ((unit (p[28]) - 0.5) * 3600.0, -1800.0, 1800.0);
        s.lpSize = roundedInt (7.0 * unit (p[40]), 0.0, 7.0);
        s.lpCrossfade = roundedInt (3.0 * unit (p[41]), 0.0, 3.0);
    }
    s.quality = roundedInt (3.0 * unit (p[37]), 0.0, 3.0);
    s.linear = p[38] >= 0.5f;
    s.mask = roundedInt (127.0 * unit (p[39]), 0.0, 127.0);
    return s;
}

std::pair<int, int> readLinearPhaseSettings (const std::vector<std::uint8_t>& st) noexcept
{
    if (st.size() < 317 || drbytes::i32 (st, 0) < 4)
        return { 2, 0 };
    return { std::clamp (drbytes::i32 (st, 309), 0, 7), std::clamp (drbytes::i32 (st, 313), 0, 3) };
}

std::optional<EqState> readEq2State (const std::vector<std::uint8_t>& st) noexcept
{
    if (st.size() <= 300)
        return std::nullopt;
    EqState s;
    s.style = 1;
    for (int b = 0; b < 7; ++b)
    {
        s.gain[b] = drbytes::i32 (st, 4 + 4 * (size_t) b);
        s.freq[b] = drbytes::i32 (st, 32 + 4 * (size_t) b);
        s.width[b] = drbytes::i32 (st, 60 + 4 * (size_t) b);
        s.type[b] = drbytes::i32 (st, 88 + 4 * (size_t) b);
        s.order[b] = drbytes::i32 (st, 116 + 4 * (size_t) b);
    }
    s.main = drbytes::i32 (st, 144);
    const auto [size, crossfade] = readLinearPhaseSettings (st);
    s.lpSize = size;
    s.lpCrossfade = crossfade;
    const bool hasFlags = st.size() >= 322 && drbytes::i32 (st, 0) >= 4;
    const std::uint8_t flags = hasFlags ? drbytes::u8 (st, 317) : 0;
    s.mask = hasFlags ? (drbytes::i32 (st, 318) & 127) : 127;
    const std::uint32_t qualityWord = drbytes::u32 (st, 292);
    if ((qualityWord & 1u) == 0)
        s.quality = 0;
    else
    {
        const std::uint32_t mode = (qualityWord >> 1) & 0xFFu;
        s.quality = mode == 0 ? ((flags & 2) != 0 ? 2 : 1) : (mode == 1 ? 3 : 0);
    }
    s.linear = (flags & 1) != 0;
    return s;
}

std::optional<EqState> readEq1State (const std::vector<std::uint8_t>& st) noexcept
{
    if (st.size() < 112)
        return std::nullopt;
    EqState s;
    s.style = 2;
    for (int b = 0; b < 7; ++b)
    {
        s.gain[b] = drbytes::i32 (st, 4 * (size_t) b);
        s.freq[b] = drbytes::i32 (st, 28 + 4 * (size_t) b);
        s.width[b] = drbytes::i32 (st, 56 + 4 * (size_t) b);
        s.type[b] = drbytes::i32 (st, 84 + 4 * (size_t) b);
    }
    s.main = st.size() >= 116 ? drbytes::i32 (st, 112) : 128;
    return s;
}
} // namespace kelv::peqdr
