#include "instruments/additive/harmova/HarmovaPatch.h"

#include "presets/natives/NativeParams.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace kelv
{
namespace
{
constexpr double milli = (double) 0.001f; // the single-precision 0.001 the unit scaling uses
constexpr double ln100 = 4.605170185988091;

double f32 (double x) noexcept { return (double) (float) x; }
double perMille (std::int32_t p) noexcept { return f32 (p * milli); }
double signOf (double x) noexcept { return x > 0 ? 1.0 : (x < 0 ? -1.0 : 0.0); }

HarmovaSlope slopeOf (std::int32_t p) noexcept
{
    if (p == 0)
        return {};
    const double x = perMille (p);
    const double s = f32 (signOf (x) * f32 (std::exp (std::abs (x) * 13.815511557963774) - 1.0));
    return { (float) s, (float) (1.0 / std::abs (s)), (float) std::log (std::abs (s) + 1.0) };
}

double tempoSpeed (std::int32_t p, double tempo, double fs) noexcept
{
    if (p == 0)
        return 0.0;
    return signOf (p) * std::pow (2.0, std::abs (p) / 1000.0) * f32 ((double) (float) tempo / (double) (float) (fs * 3840.0));
}

void timbre (int g, int j, const HarmovaSettings& s, double& a, double& phase) noexcept
{
    const bool odd = (j & 1) != 0;
    phase = 0.0;
    switch (g)
    {
        case 1: a = 0.7071067811865476 / (1.0 + 0.5 * j); break;
        case 2: a = 0.5 / (1.0 + 0.25 * j); break;
        case 3: a = 1.0 / (j + 1); phase = odd ? 0.25 : 0.0; break;
        case 4: a = 1.0 / (j + 1); phase = j % 4 == 1 ? 0.5 : 0.0; break;
        case 5: a = odd ? 1.1 / ((double) j * (j + 1)) : 1.1 / (j + 1); phase = odd ? 0.25 : 0.0; break;
        case 6: a = odd ? (1.1 / (j + 1)) * (1.0 / f32 (std::pow ((double) j, 0.2))) : 1.1 / (j + 1); phase = odd ? 0.25 : 0.0; break;
        case 7: a = (std::pow (7.0, 1.0 / (j + 1)) - 1.0) * 0.2916666666666667; phase = odd ? 0.75 : 0.0; break;
        case 8: a = f32 (0.5 / (j + 1)) + (odd ? 0.5 / (1.0 + 0.5 * j) : 0.0); break;
        case 9:
            a = f32 (1.0 / (3.0 * (j + 1)));
            if (odd)
                a = f32 (a + 1.0 / (3.0 * (1.0 + 0.5 * j)));
            if (j % 4 == 3)
                a += 1.0 / (3.0 * (1.0 + 0.25 * j));
            break;
        case 10:
            a = f32 (0.5 / (j + 1));
            if (odd)
                a = f32 (a + 0.25 / (1.0 + 0.5 * j));
            if (j % 4 == 3)
                a += 0.125 / (1.0 + 0.25 * j);
            break;
        case 11:
        {
            const bool custom = s.params[107] > 0.5f;
            a = custom ? s.params[(size_t) (108 + j)] : 0.0;
            phase = custom ? s.params[(size_t) (632 + j)] : 0.0;
            break;
        }
        default: a = 1.0 / (j + 1); break;
    }
    a = f32 (a);
    phase = f32 (phase);
}

struct SubEntries
{
    double a2, p2, a3, p3;
};

constexpr SubEntries subEntries[11] = {
    { 0.6666666865348816, 0, 0.4000000059604645, 0 },  { 0.5656854510307312, 0, 0.4040610194206238, 0 },
    { 0.4444444477558136, 0, 0.3636363744735718, 0 },  { 0.6666666865348816, 0, 0.4000000059604645, 0.25 },
    { 0.6666666865348816, 0, 0.4000000059604645, 0.5 }, { 0.7333333492279053, 0, 0.2933333218097687, 0.25 },
    { 0.7333333492279053, 0, 0.40572747588157654, 0.25 }, { 0.7756308317184448, 0, 0.3435560464859009, 0.75 },
    { 0.3333333432674408, 0, 0.48571428656578064, 0 },  { 0.2222222238779068, 0, 0.32380953431129456, 0 },
    { 0.3333333432674408, 0, 0.34285715222358704, 0 },
};

constexpr int upperExtension[17] = { 0, 1, 1, 1, 0, 1, 1, 1, 0, 0, 0, 0, 0, 0, 1, 1, 1 };
constexpr int lowerExtension[17] = { 1, 1, 1, 0, 1, 1, 1, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1 };
} // namespace

const std::vector<natives::ParamSpec>& harmovaParamSpecs() { return *natives::paramAccess (InstrumentKind::harmova)->specs; }

std::int32_t harmovaRound (double value) noexcept
{
    if (! std::isfinite (value))
        return 0;
    const double r = std::round (value); // halves away from zero
    return (std::int32_t) std::clamp (r, (double) INT_MIN, (double) INT_MAX);
}

std::vector<float> harmovaDefaultParams()
{
    std::vector<float> p ((size_t) harmovaParamBlock, 0.0f);
    for (int i = 11; i <= 22; ++i)
        p[(size_t) i] = 1000;
    const std::pair<int, float> defaults[] = { { 27, 1000 }, { 28, 250 }, { 31, 1000 }, { 36, 1000 }, { 37, 1 }, { 47, 1 }, { 49, 500 }, { 51, -300 },
                                               { 54, 8192 }, { 56, 500 }, { 65, 1 }, { 66, 128 }, { 67, 128 }, { 68, 64 }, { 89, 3000 } };
    for (auto [index, value] : defaults)
        p[(size_t) index] = value;
    return p;
}

void compileHarmovaPatch (HarmovaPatch& h, const HarmovaSettings& s, double fs, int quality, double tempo) noexcept
{
    const auto& tables = initHarmovaTables();
    auto& p = h.p;
    // Knobs are kept in their ranges: a damaged block must not turn into infinite times or
    // indexes far outside the tables.
    const auto& specs = harmovaParamSpecs();
    for (int k = 0; k < 107; ++k)
    {
        const auto& spec = specs[(size_t) k];
        p[(size_t) k] = std::clamp (harmovaRound (s.params[(size_t) k]), (std::int32_t) spec.minimum, (std::int32_t) spec.maximum);
    }
    h.sampleRate = fs;
    h.quality = std::clamp (quality, 0, 2);
    constexpr double blockTimes[3] = { 88, 44, 8 };
    h.blockLength = std::max (4, 4 * (int) std::nearbyint (blockTimes[h.quality] * 0.25 * 44100.0 / fs));
    const double L = h.blockLength;

    // Timbre and its equaliser.
    const int g = p[104] >= 1 && p[104] <= 11 ? p[104] : 0;
    std::array<double, harmovaPartials> base {};
    base[0] = 1.0;
    h.phase[0] = 0.0;
    for (int j = 0; j < 524; ++j)
        timbre (g, j, s, base[(size_t) (4 + j)], h.phase[(size_t) (4 + j)]);
    base[1] = base[4];
    h.phase[1] = h.phase[4];
    if (g == 11)
    {
        const bool custom = s.params[107] > 0.5f;
        base[2] = custom ? f32 (s.params[108]) : 0.0;
        h.phase[2] = custom ? f32 (s.params[632]) : 0.0;
        base[3] = custom ? f32 (s.params[110]) : 0.0;
        h.phase[3] = custom ? f32 (s.params[634]) : 0.0;
    }
    else
    {
        const auto& e = subEntries[g];
        base[2] = e.a2, h.phase[2] = e.p2, base[3] = e.a3, h.phase[3] = e.p3;
    }
    double gains[6];
    for (int b = 0; b < 6; ++b)
    {
        const float J = (float) ((p[(size_t) (5 + b)] + 1024) / 1024.0);
        gains[b] = J == 1.0f ? 1.0 : f32 ((std::pow (3.0, (double) J) - 1.0) * 0.5);
    }
    for (int k = 0; k < harmovaPartials; ++k)
    {
        double sum = 0.0;
        for (int b = 0; b < 6; ++b)
            sum += gains[b] * tables.bands[(size_t) b][(size_t) k];
        h.amplitude[(size_t) k] = f32 (sum * base[(size_t) k]);
    }

    // Ratios and grit.
    const double R = std::pow (2.0, p[39] / 1200.0);
    h.stretch = R;
    h.ratio[0] = 1.0;
    h.ratio[1] = 0.5;
    h.ratio[2] = 1.0 + 0.5 * R;
    h.ratio[3] = 1.0 + 1.5 * R;
    for (int j = 0; j < 524; ++j)
        h.ratio[(size_t) (4 + j)] = 1.0 + j * R;
    h.gritOffset[0] = 0.0;
    for (int k = 1; k < harmovaPartials; ++k)
        h.gritOffset[(size_t) k] = std::sin ((h.ratio[(size_t) k] - 1.0) * 0.41887902047863906);
    {
        const double x = perMille (p[40]);
        h.grit = f32 (-0.0125 * (x < 0 ? -1.0 : 1.0) * (std::pow (65.0, std::abs (x)) - 1.0));
    }

    // Derived values.
    for (int i = 0; i < 12; ++i)
    {
        const auto v = p[(size_t) (11 + i)];
        h.mask[(size_t) i] = v == 0 ? 0.0 : (v == 1000 ? 1.0 : f32 ((std::pow (11.0, perMille (v)) - 1.0) / 10.0));
    }
    h.maskMix = perMille (p[23]);
    h.maskLfo = perMille (p[24]);
    h.lowProtection = p[1] == 1024 ? 1.0 : f32 ((std::pow (11.0, p[1] / 1024.0) - 1.0) * 0.1);
    h.masterGain = p[36] == 1000 ? 0.75 : f32 ((std::pow (3.0, perMille (p[36])) - 1.0) * 0.5) * 0.75;
    h.selfOscillation = p[62] / 256.0;
    h.sub1 = p[2] / 1024.0;
    h.sub3 = p[3] / 1024.0;
    h.sub4 = p[4] / 1024.0;
    h.basePitch = p[38] - 1200;
    h.attackLength = f32 (f32 (std::pow (101.0, perMille (p[26])) - 1.0) * (double) (float) fs) * 0.05;
    h.decayLength = p[27] < 1000 ? fs * (f32 (std::pow (1001.0, perMille (p[27])) - 1.0) * 0.11995 + 0.05) : -1.0;
    h.releaseLength = fs * (f32 (std::pow (101.0, perMille (p[28])) - 1.0) * 0.024900000000000002 + 0.01);

    h.filterType = std::clamp (p[100], 0, 16);
    h.filterWidth = f32 (1024.0 * std::pow (2.0, 1.0 - 0.004 * p[56]));
    {
        const double d = f32 (682.6666666666666 / h.filterWidth);
        const double u = f32 (lowerExtension[h.filterType] * d), v = f32 (upperExtension[h.filterType] * d);
        h.lo = f32 (std::min (u, 1.0) - u + 6.198026362932371);
        h.hi = f32 (v - std::min (v, 1.0) + 14.053247125912428);
    }
    h.cutoffBase = f32 (h.lo + (h.hi - h.lo) * p[54] / 8192.0);
    h.keyTracking = perMille (p[57]);
    h.halfRange = f32 (h.hi - h.lo) * 0.5;
    h.adaptive = p[47] > 0;
    h.envAmount = perMille (p[52]) * (h.adaptive ? 1.0 : h.hi - h.lo);
    h.filterLfo = 6.0 * perMille (p[58]);
    h.attackIncrement = p[48] < 1000 ? f32 (1.0 / (f32 (std::pow (1001.0, perMille (p[48])) - 1.0) * fs * 0.12 + 1.0)) : 0.0;
    h.decayIncrement = p[49] < 1000 ? f32 (-1.0 / (f32 (std::pow (1001.0, perMille (p[49])) - 1.0) * fs * 0.12 + 1.0)) : 0.0;
    h.attackSlope = slopeOf (p[50]);
    h.decaySlope = slopeOf (p[51]);
    h.cutoffSmoothing = f32 (std::exp (-ln100 / (0.1 * fs / L)));
    h.trackingSmoothing = f32 (std::exp (-ln100 / (1.25 * fs / L)));

    h.resonanceType = 100 + std::clamp (p[101], 0, 8);
    h.gapTime = f32 (std::pow (201.0, (p[61] + 2400) / 4800.0) - 1.0) * 2.4900226757369612 + 1.9954648526077097;
    h.gapRate = L / (h.gapTime * 0.001 * fs);
    h.resonanceOffset = f32 (p[61] / 1200.0);
    h.resonanceRatio = f32 (std::pow (2.0, p[61] / 1200.0));
    if (p[60] == 0)
        std::tie (h.resonanceScale, h.resonanceTilt) = p[63] > 0 ? std::pair (94718.5703, 0.875) : std::pair (1024.0, -0.125);
    else
        std::tie (h.resonanceScale, h.resonanceTilt) = p[63] > 0 ? std::pair (71.0389328, 0.5) : std::pair (0.384, -1.5);

    h.lfoShape = p[86];
    h.globalLfo = p[87] > 0;
    h.lfoAttackRate = f32 (1.0 / (f32 (std::pow (101.0, perMille (p[88])) - 1.0) * fs * 0.05 + 1.0));
    h.lfoSpeed = tempoSpeed (p[89], tempo, fs);
    h.lfoKeyOffset = f32 (p[89] * 0.6 + 1200.0);
    {
        const double x = perMille (p[42]);
        h.pitchLfoDepth = p[42] == 0 ? 0.0 : f32 (signOf (x) * (std::pow (101.0, std::abs (x)) - 1.0)) * 12.0;
    }
    h.vibratoDepth = f32 (p[41] * 0.075);
    h.vibratoRate = f32 (6.0 / fs);
    h.vibratoFadeRate = f32 (3.0 / fs);

    h.unisonOrder = std::clamp (p[65], 1, 9);
    h.unisonGain = h.unisonOrder < 2 ? 1.0 : f32 (f32 (std::pow (3.0, 1.0 - 1.0 / h.unisonOrder) - 1.0) * -0.5 + 1.0);
    h.unisonThickness = f32 (f32 (std::pow (41.0, p[67] / 256.0) - 1.0) * 1.875);
    h.unisonPhaseSpread = p[68] / 128.0;
    h.phaseRandomness = f32 (signOf (p[0]) * std::pow (p[0] / 1000.0, 2.0));

    h.amplitudeSmoothing = f32 (std::exp (-ln100 / (0.01 * fs)));
    h.pluckDecayTime = p[31] < 1000 ? f32 (std::pow (1001.0, perMille (p[31])) - 1.0) * 0.11975 : -1.0;
    h.pluckRateBase = L * -ln100 / fs;
    h.pluckStartDelay = 1 - (std::int32_t) std::nearbyint (0.002 * fs / L);
    {
        const double x = perMille (p[45]);
        h.portamentoTime = f32 (f32 (f32 (std::pow (41.0, std::abs (x)) - 1.0) * f32 ((x < 0 ? -1.0 : 1.0) * fs)) / (L * 26.666666666666668));
    }
    h.tremoloDepth = perMille (p[25]);
    h.tremoloFadeLength = (std::int64_t) std::llround (0.1 * fs);
    h.tremoloRate = f32 (2.5 / fs);
    h.tremoloFadeStep = f32 (1.0 / (h.tremoloFadeLength + 1));
    h.gainSlewLimit = f32 ((44100.0 / fs) * 0.001);

    h.harmonizerMix = f32 (std::pow (perMille (p[79]), 2.0));
    h.harmonizerWidth = perMille (p[80]);
    h.harmonizerLfo = perMille (p[81]);
    h.harmonizerStrength = f32 (std::pow (2.0, p[83] / 256.0) * 1.3310003559094952);
    constexpr std::int32_t types[5][4] = { { -1, 0, 2, 5 }, { 0, 0, 2, 5 }, { 1, 0, 2, 5 }, { -1, 1, 1, 10 }, { 0, 2, 1, 10 } };
    const int t = std::clamp (p[84], 0, 4);
    h.harmonizerType = { types[t][0], types[t][1], types[t][2], types[t][3] };

    h.phaserType = std::clamp (p[102], 0, 9);
    h.phaserMix = f32 (p[71] * 0.001);
    h.phaserWidth = f32 (p[73] * 0.0001);
    h.phaserWidthLfo = f32 (p[74] * 0.0005);
    h.phaserOffsetLfo = f32 (p[76] * 0.0005);
    h.phaserSpeed = tempoSpeed (p[77], tempo, fs);
}
} // namespace kelv
