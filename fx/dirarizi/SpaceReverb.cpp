#include "fx/dirarizi/SpaceReverb.h"

#include <algorithm>
#include <cmath>

namespace kelv::dirarizi
{
namespace
{
constexpr double pi = 3.141592653589793;

struct Style
{
    double basePreDelayMs, shortScale, longScale;
    int activeStages;
    double diffuserCoefficient, lowDecayBoost, highDamping, modDepthMs, modRateHz, erLevel, decayScale, outputDb, shelfBaseDb, highCutHz;
    double taps[12][2];
};

constexpr Style styles[3] = {
    { 5.05, 0.55, 1.35, 2, 0.55, 0.25, 0.045, 0.12, 0.9, 0.55, 1.07, 1.9, -7.0, 14000.0,
      { { 1.65, 0.9 }, { 2.31, 0.8 }, { 4.31, 0.7 }, { 4.67, 0.6 }, { 5.83, 0.55 }, { 7.71, 0.5 }, { 9.9, 0.45 }, { 12.7, 0.4 },
        { 15.3, 0.35 }, { 19.1, 0.3 }, { 23.9, 0.25 }, { 29.3, 0.2 } } },
    { 13.1, 0.45, 1.1, 3, 0.6, 0.8, 0.085, 0.08, 0.7, 0.85, 0.95, 3.4, -4.0, 9000.0,
      { { 0.6, 0.7 }, { 1.2, 0.65 }, { 1.7, 0.6 }, { 2.1, 0.55 }, { 2.7, 0.5 }, { 3.1, 0.48 }, { 3.5, 0.45 }, { 4.0, 0.42 },
        { 5.3, 0.38 }, { 6.9, 0.33 }, { 8.8, 0.28 }, { 11.2, 0.24 } } },
    { 0.1, 0.35, 0.85, 4, 0.7, 0.95, 0.045, 0.02, 1.1, 0.35, 1.12, -0.3, -3.0, 10000.0,
      { { 0.02, 0.6 }, { 0.08, 0.55 }, { 1.4, 0.5 }, { 1.46, 0.48 }, { 1.6, 0.45 }, { 1.67, 0.42 }, { 2.77, 0.4 }, { 2.83, 0.38 },
        { 3.9, 0.34 }, { 4.6, 0.3 }, { 5.7, 0.26 }, { 6.8, 0.22 } } },
};

constexpr double lineFactors[16] = { 29.7, 33.1, 37.3, 41.1, 43.7, 47.9, 53.3, 57.1, 61.7, 66.1, 69.9, 73.7, 77.9, 81.1, 84.7, 87.7 };
constexpr double diffuserMs[4] = { 4.77, 3.59, 2.73, 1.91 };

int ceilCount (double x) noexcept { return (int) std::ceil (x); }
} // namespace

void SpaceReverb::Ring::allocate (int count)
{
    int size = 1;
    while (size < count)
        size <<= 1;
    ring.assign ((size_t) size, 0.0f);
    mask = size - 1;
    writeIndex = 0;
}

void SpaceReverb::Ring::clear() noexcept
{
    std::fill (ring.begin(), ring.end(), 0.0f);
}

double SpaceReverb::Ring::read (double pos) const noexcept
{
    const double whole = std::floor (pos);
    const double f = pos - whole;
    const int i = (int) whole;
    const double d0 = at (i - 1), d1 = at (i), d2 = at (i + 1), d3 = at (i + 2);
    return ((((d3 - d0) * 0.5 + (d1 - d2) * 1.5) * f + (-0.5 * d3 + 2.0 * d2 - 2.5 * d1 + d0)) * f + (d2 - d0) * 0.5) * f + d1;
}

void SpaceReverb::prepare (double rate)
{
    sampleRate = rate > 0.0 ? rate : 48000.0;
    const double sr = sampleRate;
    for (int j = 0; j < 16; ++j)
    {
        lineSines[(size_t) j] = std::sin (0.39 * j);
        lineCosines[(size_t) j] = std::cos (0.39 * j);
    }
    for (auto& line : lines)
        line.allocate (ceilCount (sr * 0.0877 * 1.6) + 68);
    preDelay.allocate (ceilCount (sr * 0.52) + 12);
    early.allocate (ceilCount (sr * 0.045) + 12);
    for (int side = 0; side < 2; ++side)
        for (int j = 0; j < 4; ++j)
        {
            auto& stage = diffusers[(size_t) side][(size_t) j];
            stage.ring.allocate (ceilCount (sr * 0.012) + 12);
            const int d = (int) std::lround ((side == 0 ? 1.0 : 1.13) * diffuserMs[j] * 0.001 * sr);
            stage.delay = d < 2 ? 1 : d;
        }
    dirty = true;
    reset();
}

void SpaceReverb::update (const SpaceSettings& s) noexcept
{
    if (! dirty && s == cached)
        return;
    cached = s;
    dirty = false;
    ++recomputeCount;
    const auto& R = styles[std::clamp (s.style, 0, 2)];
    const double sr = sampleRate;

    double T = s.decay * s.decayRate * R.decayScale;
    T = std::max (std::min (T, 60.0), s.style == 2 ? 0.7 : 0.1);
    reverbSeconds = T;
    const double dark = std::clamp (-s.brightness, 0.0, 1.0);
    const double h = (1.0 - 0.25 * dark) * (1.0 - R.highDamping * std::max (T - 0.5, 0.0));
    const double hfRatio = h < 0.3 ? 0.3 : std::min (h, 1.0);
    const double tLow = std::max ((1.0 + 0.15 * R.lowDecayBoost * std::max (T - 1.0, 0.0)) * T * s.lowDecay, 0.05);
    const double tHigh = std::max (hfRatio * T * s.highDecay, 0.05);
    const double tMid = std::max (T, 0.05);
    const double shape = std::clamp (std::log (std::max (T, 0.2) / 0.3) / 3.283414346005772, 0.0, 1.0);
    const double scale = R.shortScale + shape * (R.longScale - R.shortScale);

    const double fl = std::min (std::clamp (s.lowFreq, 40.0, 2000.0), 0.45 * sr);
    const double fh = std::min (std::max (s.highFreq, 500.0), 0.45 * sr);
    const double tl = std::tan (pi * fl / sr), th = std::tan (pi * fh / sr);
    for (int j = 0; j < 16; ++j)
    {
        const double len = lineFactors[j] * scale * 0.001 * sr;
        lengths[(size_t) j] = std::max (len, 8.0);
        const double gMid = std::pow (10.0, -3.0 * len / (sr * tMid));
        const double gLow = std::pow (10.0, -3.0 * len / (sr * tLow));
        const double gHigh = std::pow (10.0, -3.0 * len / (sr * tHigh));
        midGains[(size_t) j] = gMid;
        auto& lo = lowShelves[(size_t) j];
        const double kl = gLow / gMid;
        lo.b0 = (tl * kl + 1.0) / (tl + 1.0);
        lo.b1 = (tl * kl - 1.0) / (tl + 1.0);
        lo.a1 = (tl - 1.0) / (tl + 1.0);
        auto& hi = highShelves[(size_t) j];
        const double kh = gHigh / gMid;
        hi.b0 = (kh + th) / (th + 1.0);
        hi.b1 = (th - kh) / (th + 1.0);
        hi.a1 = (th - 1.0) / (th + 1.0);
    }

    const double c = std::clamp (s.character, 0.0, 1.0);
    modDepth = (2.6 * c + 0.15) * R.modDepthMs * 0.001 * sr;
    modIncrement = (0.8 * c + 0.6) * R.modRateHz * 2.0 * pi / sr;

    const double f = s.distance <= 0.5 ? 1.0 : 1.0 - 1.7 * (std::min (s.distance, 1.0) - 0.5);
    preDelaySamples = std::min ((f * R.basePreDelayMs + std::max (s.preDelayMs, 0.0)) * 0.001 * sr, sr / 2.0);
    if (! (preDelaySamples >= 0.0))
        preDelaySamples = 0.0;

    for (int side = 0; side < 2; ++side)
        for (int j = 0; j < 4; ++j)
            diffusers[(size_t) side][(size_t) j].coefficient = j < R.activeStages ? R.diffuserCoefficient : 0.0;

    const double nearness = s.distance < 0.0 ? 1.0 : 1.0 - std::min (s.distance, 1.0);
    const double thick = std::max (s.thickness, 0.0);
    erGain = (0.8 * thick + 1.0) * (4.4 * nearness * nearness * nearness + 0.6) * R.erLevel;
    erScale = 0.9 * nearness + 0.55;
    for (int k = 0; k < 12; ++k)
    {
        const int d = (int) std::lround (R.taps[k][0] * erScale * 0.001 * sr);
        tapDelays[(size_t) k] = d < 2 ? 1 : d;
    }

    const double tc = std::clamp (s.thickness, -1.0, 1.0);
    lateGain = (1.15 - 0.4 * std::clamp (s.distance, 0.0, 1.0)) * std::pow (10.0, tc * (tc >= 0.0 ? 6.0 : 13.0) / 20.0);

    const double bc = std::clamp (s.brightness, -1.0, 1.0);
    const double g = std::pow (10.0, (12.0 * bc + R.shelfBaseDb) / 20.0);
    const double tb = std::tan (pi * std::min (0.45 * sr, 2500.0) / sr);
    const double cut = std::min (R.highCutHz * (bc >= 0.0 ? std::pow (1.6, bc) : std::pow (0.08, -bc)), 0.45 * sr);
    const double p = std::exp (-2.0 * pi * cut / sr);
    for (int side = 0; side < 2; ++side)
    {
        auto& b = brightShelves[(size_t) side];
        b.b0 = (g + tb) / (tb + 1.0);
        b.b1 = (tb - g) / (tb + 1.0);
        b.a1 = (tb - 1.0) / (tb + 1.0);
        auto& hc = highCuts[(size_t) side];
        hc.b0 = 1.0 - p;
        hc.b1 = 0.0;
        hc.a1 = -p;
    }

    widthGain = std::min (std::max (s.width, 0.0) / 0.7, 1.0);
    const double m = std::clamp (s.mix, 0.0, 1.0);
    dryGain = std::cos (m * pi / 2.0);
    wetGain = std::sin (m * pi / 2.0);
    if (m == 1.0)
        dryGain = 0.0; // the cosine leaves a residue of 6e-17 at a quarter turn
    outputGain = std::pow (std::max (T, 0.1), -0.16) * std::pow (10.0, R.outputDb / 20.0) * 0.143;
}

void SpaceReverb::process (float* left, float* right, int numSamples) noexcept
{
    if (! isPrepared())
        return;
    const auto& R = styles[std::clamp (cached.style, 0, 2)];
    for (int n = 0; n < numSamples; ++n)
    {
        const double inL = left[n], inR = right[n];
        double x = (inL + inR) * 0.5;
        preDelay.push ((float) x);
        if (preDelaySamples >= 1.0)
            x = preDelay.read ((double) preDelay.writeIndex - preDelaySamples);

        early.push ((float) x);
        double erL = 0.0, erR = 0.0;
        for (int k = 0; k < 12; ++k)
        {
            const double v = early.at (early.writeIndex - tapDelays[(size_t) k]) * R.taps[k][1];
            if ((k & 1) == 0)
            {
                erL += -0.6 * v;
                erR += v;
            }
            else
            {
                erL += v;
                erR += -0.6 * v;
            }
        }

        double xs[2] = { x, x };
        for (int j = 0; j < 4; ++j)
        {
            if (diffusers[0][(size_t) j].coefficient == 0.0)
                break;
            for (int side = 0; side < 2; ++side)
            {
                auto& stage = diffusers[(size_t) side][(size_t) j];
                const double z = stage.ring.at (stage.ring.writeIndex - stage.delay);
                const double v = stage.coefficient * z + xs[side];
                stage.ring.push ((float) v);
                xs[side] = z - stage.coefficient * v;
            }
        }

        modPhase += modIncrement;
        if (modPhase > 2.0 * pi)
            modPhase -= 2.0 * pi;

        // sin(0.39 j + phase) through the angle sum: one sine and cosine a sample for all lines.
        const double sinPhase = std::sin (modPhase), cosPhase = std::cos (modPhase);
        double y[16];
        double wetL = 0.0, wetR = 0.0;
        for (int j = 0; j < 16; ++j)
        {
            auto& line = lines[(size_t) j];
            const double swing = lineSines[(size_t) j] * cosPhase + lineCosines[(size_t) j] * sinPhase;
            const double behind = swing * modDepth + lengths[(size_t) j] + modDepth + 1.0;
            double v = line.read ((double) line.writeIndex - behind) * midGains[(size_t) j];
            v = highShelves[(size_t) j].run (lowShelves[(size_t) j].run (v));
            y[j] = v;
            wetL += (j & 1) ? -v : v;
            wetR += v * ((j & 2) ? -1.0 : 1.0) * ((j & 4) ? -1.0 : 1.0);
        }
        for (int half = 1; half < 16; half <<= 1)
            for (int i = 0; i < 16; i += 2 * half)
                for (int k = i; k < i + half; ++k)
                {
                    const double a = y[k], b = y[k + half];
                    y[k] = a + b;
                    y[k + half] = a - b;
                }
        for (int j = 0; j < 16; ++j)
            lines[(size_t) j].push ((float) (((j & 1) ? xs[1] : xs[0]) * (j < 8 ? 1.0 : -1.0) + y[j] * 0.25));

        double outL = outputGain * (lateGain * wetL + erGain * erL);
        double outR = outputGain * (lateGain * wetR + erGain * erR);
        outL = highCuts[0].run (brightShelves[0].run (outL));
        outR = highCuts[1].run (brightShelves[1].run (outR));
        const double mid = (outL + outR) * 0.5;
        const double side = (outL - outR) * 0.5 * widthGain;
        left[n] = (float) (inL * dryGain + (mid + side) * wetGain);
        right[n] = (float) (inR * dryGain + (mid - side) * wetGain);
    }
}

void SpaceReverb::reset() noexcept
{
    for (auto& line : lines)
        line.clear();
    preDelay.clear();
    early.clear();
    for (auto& chain : diffusers)
        for (auto& stage : chain)
            stage.ring.clear();
    for (auto* shelves : { &lowShelves, &highShelves })
        for (auto& s : *shelves)
            s.state = 0.0;
    for (auto& s : brightShelves)
        s.state = 0.0;
    for (auto& s : highCuts)
        s.state = 0.0;
    modPhase = 0.0;
}
} // namespace kelv::dirarizi
