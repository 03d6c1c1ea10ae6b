#include "fx/pitchshifter/PitchShifterState.h"

#include "fx/dsp/DrGrid.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace kelv::psdr
{
double fractionOf (int i, std::int32_t v) noexcept
{
    return std::clamp ((double) (v - valueLo[i]) / (double) (valueHi[i] - valueLo[i]), 0.0, 1.0);
}

std::int32_t valueOf (int i, float p) noexcept { return dsp::drGrid (p, valueLo[i], valueHi[i]); }

bool readDrState (const std::uint8_t* blob, size_t size, PsflState& state) noexcept
{
    if (blob == nullptr || size < 69)
        return false;
    const auto u32 = [blob] (size_t at)
    {
        std::uint32_t v;
        std::memcpy (&v, blob + at, 4);
        return v;
    };
    const std::uint32_t version = u32 (0);
    if (version != 6 && version != 7)
        return false;
    state.version = (std::int32_t) version;
    for (int i = 0; i < 13; ++i)
        state.values[i] = (std::int32_t) u32 (4 + 4 * (size_t) i);
    state.tempoSync = blob[60] != 0;
    state.granular = u32 (61) != 0 ? 1 : 0;
    state.accurateDetector = u32 (65) != 0 ? 1 : 0;
    return true;
}

void paramsFromState (const PsflState& s, float* params) noexcept
{
    for (int i = 0; i < 13; ++i)
        params[i] = (float) fractionOf (i, s.values[i]);
    params[13] = s.granular == 1 ? 1.0f : 0.0f;
    params[14] = s.accurateDetector == 1 ? 1.0f : 0.0f;
    params[15] = s.tempoSync ? 1.0f : 0.0f;
}

void stateFromParams (const float* params, PsflState& s) noexcept
{
    for (int i = 0; i < 13; ++i)
        s.values[i] = valueOf (i, params[i]);
    s.granular = params[13] >= 0.5f ? 1 : 0;
    s.accurateDetector = params[14] >= 0.5f ? 1 : 0;
    s.tempoSync = params[15] >= 0.5f;
}

std::string formatPitchShifterParam (int index, float value)
{
    if (index >= 13 && index <= 15)
    {
        static const char* const texts[3][2] = { { "FFT", "granular" }, { "fast", "accurate" }, { "off", "on" } };
        return texts[index - 13][value >= 0.5f ? 1 : 0];
    }
    if (index < 0 || index > 12)
        return {};
    const int v = valueOf (index, value);
    switch (index)
    {
        case 0:
        case 1: return dsp::drText ("%+.2f st", v / 100.0);
        case 2:
        {
            static const char* const names[] = { "left", "right", "left + right" };
            return names[v];
        }
        case 3: return dsp::drText ("%.0f%%", v / 24.0);
        case 4: return dsp::drText ("%.0f ms", v / 100.0);
        case 8: return dsp::drText ("%.0f ms", (v - 1) * 999.0 / 767.0 + 1.0);
        case 10:
        {
            static const char* const modes[] = { "off", "post", "pre", "no shift" };
            return modes[v];
        }
        case 11: return dsp::drText ("%.0f%%", v * 100.0 / 65536.0);
        case 12:
        {
            static const char* const modes[] = { "relative", "C4", "C5", "C6" };
            return modes[v];
        }
        default: return dsp::drText ("%d%%", v);
    }
}

float tanhf (float x) noexcept
{
    if (std::isnan (x))
        return x;
    const float a = std::abs (x);
    if (a < 0.0001220703125f)
        return x;
    if (a > 10.0f)
        return x > 0.0f ? 1.0f : -1.0f;
    float t;
    if (a > 1.0f)
        t = (float) (1.0 - 2.0 / (std::exp (2.0 * (double) a) + 1.0));
    else
    {
        // Rational form of tanh below 1: expm1 keeps the precision near 0.
        const double e = std::expm1 (2.0 * (double) a);
        t = (float) (e / (e + 2.0));
    }
    return x < 0.0f ? -t : t;
}
} // namespace kelv::psdr
