#include "instruments/zare/ZarePatch.h"

#include "presets/banks/ZareParamTable.h"

#include <algorithm>
#include <cmath>

namespace kelv
{
namespace
{
constexpr double pi = 3.14159265358979323846;
constexpr double tiny24 = 5.9604644775390625e-08;
constexpr double ln3 = 1.0986122886681098, ln10 = 2.302585092994046, ln11 = 2.3978952727983707;

double f32 (double x) noexcept { return (double) (float) x; }

struct QualityRow
{
    int interpolation, zeroPadBits, tableUpdateMs, controlBlock;
    bool oversampled;
};
constexpr QualityRow qualityRows[5] = { { 1, 0, 50, 96, false }, { 2, 0, 50, 96, false }, { 2, 1, 50, 48, true }, { 2, 2, 25, 24, true }, { 6, 2, 25, 8, true } };

/** 0 at 0, 1 at half, 4 at full: (3^(2a) - 1) / 2 with exact unity. */
float tripleLevel (double a) noexcept
{
    if (2.0 * a == 1.0)
        return 1.0f;
    return (float) ((std::exp (2.0 * a * ln3) - 1.0) / 2.0);
}

void sampleMapping (const ZareCurve& curve, std::array<float, 513>& table)
{
    ZareShape shape;
    shape.fromCurve (curve);
    ZareShapeWalk walk (shape);
    for (int m = 0; m <= 512; ++m)
        table[(size_t) m] = (float) walk.sampleAt (m / 512.0);
}

/** Random start phases: a subtract-with-borrow sequence mixed with a congruential one. */
void randomPhases (ZarePatch& p)
{
    const int H = p.harmonicCount;
    p.phaseCos.assign ((size_t) H, 0.0f);
    p.phaseSin.assign ((size_t) H, 0.0f);
    std::uint32_t s1 = 2350981125u, s2 = 1014111450u, s3 = 3u, borrow = 1u, l = 1131199209u;
    const double P = (double) (float) pi;
    const double scale = 1.0 / std::sqrt ((double) H);
    for (int k = 0; k < H; ++k)
    {
        const std::uint32_t d = s2 - s1 - borrow;
        std::uint32_t s;
        if ((std::int32_t) d < 0)
        {
            s = d - 18u;
            borrow = 1u;
        }
        else
        {
            s = d;
            borrow = 0u;
        }
        s1 = s2;
        s2 = s3;
        s3 = s;
        l = l * 69069u + 1013904243u;
        const auto x = (std::int32_t) (s + l);
        const double phi = f32 (P + (double) x * P / 2147483648.0);
        const float c = (float) (std::cos (phi) * scale), si = (float) (std::sin (phi) * scale);
        p.phaseCos[(size_t) k] = std::abs (c) < (float) tiny24 ? 0.0f : c;
        p.phaseSin[(size_t) k] = std::abs (si) < (float) tiny24 ? 0.0f : si;
    }
}

void transformTables (ZarePatch& p)
{
    p.fftTableSize = p.tableSize;
    p.fftSize = p.tableSize / 2;
    int bits = 0;
    while ((1 << bits) < p.fftSize)
        ++bits;
    p.bitReverse.resize ((size_t) p.fftSize);
    for (int v = 0; v < p.fftSize; ++v)
    {
        int r = 0;
        for (int b = 0; b < bits; ++b)
            r |= ((v >> b) & 1) << (bits - 1 - b);
        p.bitReverse[(size_t) v] = r;
    }
    p.wideTwiddleCos.clear();
    p.wideTwiddleSin.clear();
    if (p.fftSize > 4)
    {
        p.wideTwiddleCos.resize ((size_t) p.fftSize - 4);
        p.wideTwiddleSin.resize ((size_t) p.fftSize - 4);
        for (int W = 8; W <= p.fftSize; W *= 2)
            for (int j = 0; j < W / 2; ++j)
            {
                p.wideTwiddleCos[(size_t) (W / 2 - 4 + j)] = std::cos (2.0 * pi * j / W);
                p.wideTwiddleSin[(size_t) (W / 2 - 4 + j)] = std::sin (2.0 * pi * j / W);
            }
    }
    p.twiddleCos.resize ((size_t) p.fftSize);
    p.twiddleSin.resize ((size_t) p.fftSize);
    for (int j = 0; j < p.fftSize; ++j)
    {
        p.twiddleCos[(size_t) j] = std::cos (2.0 * pi * j / p.tableSize);
        p.twiddleSin[(size_t) j] = std::sin (2.0 * pi * j / p.tableSize);
    }
}

void buildSpectrum (ZarePatch& p, const ZareState& s)
{
    const int H = p.harmonicCount;
    const int M = std::min (H + H / 2, 32768);
    const auto position = [&] (int k) {
        return (p.logHarmonicAxis ? std::log2 ((double) k + 1.0) / 15.0 : (double) k / 32767.0) + tiny24;
    };
    std::vector<float>* tables[4] = { &p.harmonicWeights, &p.amplitudeCurve, &p.decayCurve, &p.releaseCurve };
    for (int i = 0; i < 4; ++i)
    {
        ZareShape shape;
        shape.fromCurve (s.spectrumCurves[(size_t) i]);
        auto& table = *tables[i];
        table.clear();
        if (i == 0)
        {
            p.harmonicWeightsOn = std::any_of (shape.values.begin(), shape.values.end(), [] (double v) { return v != 0.0; });
            if (! p.harmonicWeightsOn)
                continue;
        }
        const int count = i == 0 ? H : M;
        table.resize ((size_t) count);
        ZareShapeWalk walk (shape);
        for (int k = 0; k < count; ++k)
            table[(size_t) k] = std::clamp ((float) walk.sampleAt (position (k)), 0.0f, 1.0f);
        if (i > 0)
            for (auto& a : table)
                a = tripleLevel (a);
        if (p.spectrumSlope && (i == 1 || (i == 2 && p.secondSpectrum)))
            for (int k = 0; k < count; ++k)
                table[(size_t) k] *= (float) (1.0 / std::sqrt ((double) k + 1.0));
        const int Q = p.values[(size_t) (58 + i)];
        if (Q > 0)
            for (int k = 0; k < count; ++k)
            {
                const bool match = Q <= 4 ? k % (Q + 1) == Q : k % (Q - 2) != 0;
                if (match)
                    table[(size_t) k] = i <= 1 ? 0.0f : 1.0f;
            }
        size_t n = table.size();
        while ((int) n > H && n >= 2 && table[n - 1] == table[n - 2])
            --n;
        table.resize (n);
        if (i == 0)
            for (auto& v : table)
                v = 1.0f - v;
    }

    const auto at = [] (const std::vector<float>& t, int k) { return t.empty() ? 0.0f : t[(size_t) std::min (k, (int) t.size() - 1)]; };
    p.firstHarmonic = H;
    p.lastHarmonic = H;
    int last = -1;
    for (int k = 0; k < H; ++k)
    {
        const double a = p.secondSpectrum ? std::abs ((double) at (p.amplitudeCurve, k) - at (p.decayCurve, k)) : (double) at (p.amplitudeCurve, k);
        if (a > tiny24)
        {
            if (p.firstHarmonic == H)
                p.firstHarmonic = k;
            last = k;
        }
    }
    if (last >= 0)
        p.lastHarmonic = last + 1;
}
} // namespace

namespace zare
{
std::int32_t limitZareParam (int index, std::int32_t value) noexcept
{
    if (index == 52)
        return value;
    const auto* record = banks::findZareParam (banks::dodararParamTable(), index);
    return record == nullptr ? value : std::clamp (value, (std::int32_t) record->minimum, (std::int32_t) record->maximum);
}

std::int64_t mixSeed (std::uint32_t x, std::uint32_t y) noexcept
{
    std::uint32_t z = 7919u;
    x -= y; x -= z; x ^= z >> 13;
    y -= z; y -= x; y ^= x << 8;
    z -= x; z -= y; z ^= y >> 13;
    x -= y; x -= z; x ^= z >> 12;
    y -= z; y -= x; y ^= x << 16;
    z -= x; z -= y; z ^= y >> 5;
    x -= y; x -= z; x ^= z >> 3;
    y -= z; y -= x; y ^= x << 10;
    z -= x; z -= y; z ^= y >> 15;
    return std::abs ((std::int64_t) (std::int32_t) z);
}

float sumFloats (const float* v, int n) noexcept
{
    if (n > 128)
    {
        const int half = (n / 2) & ~7;
        return sumFloats (v, half) + sumFloats (v + half, n - half);
    }
    if (n >= 8)
    {
        float lanes[8] {};
        int i = 0;
        for (; i + 8 <= n; i += 8)
            for (int j = 0; j < 8; ++j)
                lanes[j] += v[i + j];
        for (int j = 0; i < n; ++i, ++j)
            lanes[j] += v[i];
        float s = 0.0f;
        for (float lane : lanes)
            s += lane;
        return s;
    }
    float s = 0.0f;
    for (int i = 0; i < n; ++i)
        s += v[i];
    return s;
}

double rmsOf (const std::vector<float>& t, int harmonicCount) noexcept
{
    if (t.empty() || harmonicCount <= 0)
        return 0.0;
    std::vector<float> squares (t.size());
    for (size_t k = 0; k < t.size(); ++k)
        squares[k] = t[k] * t[k];
    return std::sqrt ((double) sumFloats (squares.data(), (int) squares.size()) / harmonicCount);
}
} // namespace zare

void ZarePatch::updateTimbre() noexcept
{
    preDecay = f32 (values[5] * 0.001);
    decayTime = values[6] == 10000 ? -1.0 : f32 (values[6] * 0.0001);
    releaseTime = f32 (values[7] * 0.0001);
    fullness = f32 (values[8] * 0.001);
    morph = f32 (values[9] * 0.001);
    seed1 = values[10] > 0 ? zare::mixSeed ((std::uint32_t) values[10] + 19u, 499u) : -1;
    seed2 = values[11] > 0 ? zare::mixSeed ((std::uint32_t) values[11] + 19u, 499u) : -1;
}

void ZarePatch::updateEqBand (int b) noexcept
{
    const double g = f32 (values[(size_t) (40 + b)] * 0.01);
    const double A = std::exp (g * 0.025 * ln10);
    const double f = std::min (f32 ((std::exp (f32 (values[(size_t) (43 + b)] / 65536.0) * std::log (101.0)) - 1.0) * 159.9 + 10.0),
                               f32 (0.4999 * internalRate));
    const double w = f32 (values[(size_t) (46 + b)] / 65536.0);
    const double omega = 2.0 * pi * f / internalRate;
    const int type = eqBandType[(size_t) b];
    auto& band = eq[(size_t) b];
    band.on = type >= 0 && type < 3 && g != 0.0;
    if (! band.on)
        return;
    const double cs = std::cos (omega), sn = std::sin (omega);
    double b0, b1, b2, a0, a1, a2;
    if (type == 1)
    {
        const double q = f32 (std::exp (w * std::log (1001.0)) - 1.0) * 0.0999 + 0.1;
        const double alpha = sn / (2.0 * q);
        b0 = 1.0 + alpha * A;
        b1 = -2.0 * cs;
        b2 = 1.0 - alpha * A;
        a0 = 1.0 + alpha / A;
        a1 = -2.0 * cs;
        a2 = 1.0 - alpha / A;
    }
    else
    {
        const double inner = std::max (0.0, (A * A + 1.0) / (1.9 * w + 0.1) - (A - 1.0) * (A - 1.0));
        const double k = sn * std::sqrt (inner); // 2 sqrt(A) alpha
        const double sign = type == 0 ? -1.0 : 1.0; // the shelves mirror each other in cos w
        b0 = A * ((A + 1.0) + sign * (A - 1.0) * cs + k);
        b1 = -2.0 * sign * A * ((A - 1.0) + sign * (A + 1.0) * cs);
        b2 = A * ((A + 1.0) + sign * (A - 1.0) * cs - k);
        a0 = (A + 1.0) - sign * (A - 1.0) * cs + k;
        a1 = 2.0 * sign * ((A - 1.0) - sign * (A + 1.0) * cs);
        a2 = (A + 1.0) - sign * (A - 1.0) * cs - k;
    }
    band.b0 = b0 / a0;
    band.b1 = b1 / a0;
    band.b2 = b2 / a0;
    band.a1 = a1 / a0;
    band.a2 = a2 / a0;
}

void ZarePatch::updateChorus() noexcept
{
    chorusOn = false;
    chorusTaps.clear();
    chorusSpan = 0;
    chorusDry = 1.0f;
    const int order = std::min (values[19], 9);
    if (order <= 0)
        return;
    chorusOn = true;
    const double mix = values[25];
    const double amix = std::abs (mix) / 128.0;
    chorusDry = (float) (1.0 - (std::exp (amix * std::log (5.0)) - 1.0) / 4.0);
    const double D = (std::exp (values[20] / 1024.0 * ln11) - 1.0) * 109.25;
    const double S = 2147483648.0 / ((double) (float) (std::exp ((1.0 - values[21] / 1024.0) * std::log (101.0)) - 1.0) * 75000.0 + 50000.0) * 500.0;
    const double Y = (std::exp (values[22] / 128.0 * ln11) - 1.0) * 441.0;
    const double P = (std::exp (values[23] / 128.0 * std::log (1001.0)) - 1.0) / 1000.0;
    const double X = values[24];
    const double R = 44100.0 / std::trunc (internalRate);
    static constexpr double factors[20] = { 0.967, 1.039, 1.021, 0.1013, 0.977, 1.033, 0.997, 0.971, 1.061, 0.947,
                                            1.031, 0.1009, 1.063, 0.953, 0.991, 1.049, 0.983, 1.051, 1.019, 1.069 };
    double sum = 0.0, maximum = 0.0;
    for (int i = 0; i < 2 * order; ++i)
    {
        const bool right = i >= order;
        const int j = right ? 2 * order - 1 - i : i;
        const double u = 1.0 - (double) j / order;
        const double e = X / 128.0 * u;
        ZareChorusTap tap;
        tap.isRight = right ? 1u : 0u;
        tap.gainLeft = right ? (float) e : 1.0f;
        tap.gainRight = right ? 1.0f : (float) e;
        const double r = factors[i % 20];
        const double rr = f32 (r * r * P + (1.0 - P));
        const double T = (D * u + 10.0) / R;
        const double Z = std::max (8.0, f32 ((Y * u * rr * P + Y * (1.0 - P)) / R));
        tap.centerDelay = Z + T;
        const double q = std::sqrt (4.0 * T);
        tap.sweepScaled = f32 (q * 4.656612873077393e-10);
        tap.sweep = f32 (q);
        tap.halfSweep = f32 (q / 2.0);
        tap.phaseStep = (std::int32_t) std::nearbyint ((rr * S / (D * u + 10.0) * P + S / (D + 10.0) * (1.0 - P)) * R);
        tap.phase = (std::uint32_t) ((std::uint32_t) std::nearbyint (u * P * 8388608.0) * 256u + (right ? 0x80000000u : 0u));
        sum += 1.0 + std::abs (e);
        maximum = std::max (maximum, 2.0 * T + Z);
        chorusTaps.push_back (tap);
    }
    const double sign = mix > 0.0 ? 1.0 : mix < 0.0 ? -1.0 : 0.0;
    const double wet = (1.0 - (std::exp ((1.0 - amix) * std::log (5.0)) - 1.0) / 4.0) * sign
                       * (1.0 - (std::exp ((1.0 - 1.0 / sum) * std::log (1001.0)) - 1.0) / 1000.0);
    for (auto& tap : chorusTaps)
    {
        tap.gainLeft = (float) (tap.gainLeft * wet);
        tap.gainRight = (float) (tap.gainRight * wet);
    }
    chorusSpan = (int) std::nearbyint (maximum) + 8;
    chorusLineLength = (int) std::nearbyint (maximum) + blockSize * oversampling + 8;
}

void ZarePatch::updateDelay() noexcept
{
    delayActive = delayOn != 0;
    if (! delayActive)
        return;
    const double F = std::trunc (internalRate);
    const int offsetParam = values[28];
    const int o = (int) std::nearbyint (F * (double) (float) (std::exp (std::abs (offsetParam) / 512.0 * std::log (1001.0)) - 1.0) * 50.0 / 100000.0);
    const double d = delayTempoSync != 0 ? F * values[27] * 0.3125 / (double) (float) tempo : F * values[27] / 384.0;
    delayLength = std::max (1, (int) std::nearbyint (d));
    delayLineLength = blockSize * oversampling + delayLength + o;
    delayOffsetLeft = offsetParam > 0 ? 0 : o;
    delayOffsetRight = offsetParam > 0 ? o : 0;
    delayFeedback = f32 (values[26] / 128.0);
    const double v = values[29] / 128.0;
    const double m = std::abs (v) == 1.0 ? 1.0 : f32 ((std::exp (std::abs (v) * ln11) - 1.0) * 0.1);
    delayVolume = f32 ((v > 0.0 ? 1.0 : v < 0.0 ? -1.0 : 0.0) * m);
    delayFeedbackMode = values[30];
}

void ZarePatch::updateReverb() noexcept
{
    reverbActive = switches[0] != 0;
    if (! reverbActive)
        return;
    const double F = std::trunc (internalRate);
    const double inv = f32 (1.0 / F);
    const double half = f32 (F / 2.0);
    reverbPredelay = std::max (1, (int) std::nearbyint (switches[1] != 0 ? F * values[33] * 0.3125 / (double) (float) tempo : F * values[33] / 384.0));
    reverbWet = (float) (values[39] / 256.0);
    auto& r = reverb;
    if (values[31] == 19)
        r.lowCut = 0.0f;
    else
    {
        const double t = f32 (std::tan (std::min ((double) values[31], half) * pi * inv));
        r.lowCut = (float) ((t - 1.0) / (t + 1.0));
    }
    const auto lowPass = [&] (int v) {
        if (v == 221)
            return 1.0f;
        const double h = f32 (2.0 - std::cos (std::min ((double) v, half) * 628.3185307179587 * inv));
        return (float) (std::sqrt (h * h - 1.0) - h + 1.0);
    };
    r.highCut = lowPass (values[32]);
    r.damping = lowPass (values[37]);
}

std::shared_ptr<ZarePatch> buildZarePatch (const ZareState& s, double hostRate, int qualityOverride, double tempo)
{
    auto patch = std::make_shared<ZarePatch>();
    auto& p = *patch;
    p.version = s.version;
    p.data = s.data;
    p.params = s.params;
    p.delayTempoSync = s.delayTempoSync;
    p.delayOn = s.delayOn;
    p.eqBandType = s.eqBandType;
    p.mode = s.mode;
    // Words out of their ranges (damaged or foreign states) are held to them, so no formula
    // below sizes a line or a table from a wild value.
    for (int i = 0; i < 64; ++i)
        p.values[(size_t) i] = zare::limitZareParam (i, s.params[(size_t) i]);
    for (size_t i = 0; i < 40; ++i)
        p.switches[i] = 212 + i < s.data.size() ? s.data[212 + i] : 0;
    p.hostRate = hostRate > 0.0 ? hostRate : 44100.0;

    p.quality = qualityOverride >= 0 ? std::min (qualityOverride, 4) : std::clamp (p.values[54], 0, 4);
    const auto& row = qualityRows[p.quality];
    p.interpolation = row.interpolation;
    p.oversampling = row.oversampled ? 2 : 1;
    p.internalRate = p.oversampling * p.hostRate;
    p.richness = p.values[52] > 16 ? 16 : p.values[52] < 3 ? 2 : p.values[52];
    p.zeroPadBits = row.zeroPadBits == 0 && p.richness <= 9 && p.internalRate < 88200.0 ? 1 : row.zeroPadBits;
    p.tableSize = 1 << (p.richness + p.zeroPadBits);
    p.harmonicCount = (1 << (p.richness - 1)) - 1;
    p.tableUpdateMs = row.tableUpdateMs;
    p.tableUpdateSamples = std::max (1, (int) std::nearbyint (p.tableUpdateMs * 0.001 * p.internalRate));
    p.controlBlock = std::max (4, 4 * (int) std::nearbyint (0.25 * p.internalRate * row.controlBlock / 44100.0));
    p.controlTicks = p.controlBlock * 44100.0 / (96.0 * p.internalRate);
    p.smoothing = f32 (std::exp (p.controlTicks * std::log (0.01) / 96.0));
    // Tempo-synced delay and predelay lines grow as the tempo falls: below 10 BPM they would
    // ask for minutes of memory.
    p.tempo = std::max (10.0, tempo);
    p.twoBlockSeconds = 2.0 * p.controlBlock / p.internalRate;
    p.beatsPerBlock = p.controlBlock / p.internalRate * p.tempo / 60.0;
    p.belowDoubleRate = p.internalRate < 88200.0;
    p.gainStep = f32 (44.1 / p.internalRate);
    p.rateSquareFactor = f32 (96.0 * (p.internalRate / 44100.0) * (p.internalRate / 44100.0));

    const double v = f32 (p.values[0] / 128.0);
    p.masterGain = (v == 1.0 ? 1.0 : f32 ((std::exp (v * ln3) - 1.0) / 2.0)) * (p.mode == 1 ? 0.25 : 1.0);
    p.pitchCents = p.values[1] * 100 + p.values[2];
    p.updateTimbre();
    p.filterFrequency = f32 (p.values[17] / 256.0);
    p.filterResonance = f32 (p.values[18] / 256.0);
    p.filterType = p.values[49];
    p.filterOption = p.values[51];
    int stages = std::max (0, p.values[50]);
    if (p.values[49] >= 4 || p.values[49] < 0)
        stages = 0;
    p.filterStages = std::min (stages, 8);
    p.secondSpectrum = p.switches[36] != 0;
    p.normalizeSpectrum = p.switches[37] != 0;
    p.spectrumSlope = p.switches[38] != 0;
    p.logHarmonicAxis = p.switches[19] != 0;

    for (int j = 0; j < 13; ++j)
    {
        const auto& t = s.targets[(size_t) j];
        auto& r = p.runtime[(size_t) j];
        // Depths beyond any sensible range (damaged states) are held to it.
        const auto finite = [] (double x) { return std::isfinite (x) ? std::clamp (x, -64.0, 64.0) : 0.0; };
        r.base = finite (t.base);
        r.amount = finite (t.amount);
        r.third = finite (t.third);
        r.bipolar = t.bipolar;
        r.envelope.build (t.envelope, -1.0);
        r.lfo.build (t.lfo, -1.0);
        r.keyCurve.build (t.keyCurve, 1.0);
        r.velocityCurve.build (t.velocityCurve, 1.0);
        r.envAttackScale = t.envAttackScale;
        r.envDecayScale = t.envDecayScale;
        r.envSustainOffset = t.envSustainOffset;
        r.envReleaseScale = t.envReleaseScale;
        r.lfoSpeed = t.lfoSpeed;
        r.lfoTension = t.lfoTension;
        r.lfoSkew = t.lfoSkew;
        r.lfoPulse = t.lfoPulse;
        r.lfoPhase = t.lfoPhase;
        sampleMapping (t.modXCurve, r.modXTable);
        sampleMapping (t.modYCurve, r.modYTable);
    }

    buildSpectrum (p, s);
    p.spectrumLevel = 1.0;
    if (p.normalizeSpectrum)
    {
        double r = zare::rmsOf (p.amplitudeCurve, p.harmonicCount);
        if (p.secondSpectrum)
            r = std::max (r, zare::rmsOf (p.decayCurve, p.harmonicCount));
        if (r > tiny24)
            p.spectrumLevel = f32 (0.5 / r);
    }
    randomPhases (p);
    transformTables (p);
    // The playback rate follows the whole table length, so key 60 sounds at 261.63 Hz at every
    // richness (the table holds one cycle whatever its length).
    p.tableRate = f32 (std::ldexp (33488.07421875, p.zeroPadBits + p.richness - 7));

    for (int b = 0; b < 3; ++b)
        p.updateEqBand (b);
    p.chorusTaps.reserve (18);
    p.updateChorus();
    p.tailSamples = (p.chorusOn ? p.chorusLineLength : 0) + (int) std::trunc (p.internalRate) / 441;
    p.updateDelay();
    p.updateReverb();
    return patch;
}
} // namespace kelv
