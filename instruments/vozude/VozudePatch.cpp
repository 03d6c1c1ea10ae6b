#include "instruments/vozude/VozudePatch.h"

#include "fx/blocks/ZavovarPreset.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

namespace kelv::vozude
{
namespace
{
constexpr double lnHundredth = -4.605170185988091;

int combineRule (int t) noexcept
{
    for (int f : { 0, 4, 5, 12, 13, 15, 17, 18, 24, 27, 29, 33, 36, 40 })
        if (t == f)
            return 1;
    for (int c : { 2, 14, 23, 28, 30, 38, 39, 41, 42 })
        if (t == c)
            return 2;
    return 0;
}

/** A target whose record is missing: its neutral value, no sources (the timbre mix stays on A). */
PartModulator neutralVozudeModulator (int t)
{
    PartModulator m;
    m.target = t;
    m.rule = combineRule (t);
    m.neutral = m.rule == 0 ? 0.0 : 0.5;
    m.staticValue = m.rule == 1 || t == targetTimbreMix ? 0.0 : 1.0;
    return m;
}

bool isFlat (const DrEnvelope& curve) noexcept
{
    if (curve.points.empty())
        return false;
    const float first = (float) curve.points[0].value;
    return std::all_of (curve.points.begin(), curve.points.end(), [first] (const DrEnvelopePoint& p) { return (float) p.value == first; });
}
} // namespace

double vozudeGainOf (std::int32_t perMille) noexcept
{
    const float x = (float) (perMille * 0.001);
    return x == 1.0f ? 1.0 : (double) toFloat ((std::exp (1.0986123 * x) - 1.0) * 0.5);
}

void vozudeTimbreTable (float out[vozudeSlots], const DrEnvelope& record, int halfHarmonicSwitch)
{
    const auto curve = buildCurve (record.points, 0.0);
    const double L = curve.total;
    auto cursor = startCursor (curve);
    double at = 0.0;
    for (int n = 1; n <= vozudeSlots - 4; ++n)
    {
        const double x = (n - 1) * L / 515.0;
        out[3 + n] = (float) evalCurveAt (curve, cursor, x - at);
        at = x;
    }
    out[1] = out[4];
    for (int slot : { 2, 3 })
    {
        auto fresh = startCursor (curve);
        out[slot] = halfHarmonicSwitch == 0 ? (float) evalCurveAt (curve, fresh, (slot == 2 ? 1.0 : 3.0) * L / 1030.0) : out[4];
    }
    for (int i = 1; i < vozudeSlots; ++i)
        out[i] = toFloat ((4.0 * out[i]) * (4.0 * out[i]));
    out[1] = out[4];
    out[0] = 1.0f;
}

void vozudeMultiplierTable (double out[vozudeSlots], double r, int layout, int halfHarmonicSwitch)
{
    out[0] = 0.0;
    out[1] = 0.5;
    out[2] = halfHarmonicSwitch == 0 ? 0.5 * r + 1.0 : 0.25;
    out[3] = halfHarmonicSwitch == 0 ? 1.5 * r + 1.0 : 0.125;
    const double g = std::pow (2.0, r / 8.0);
    double m = 1.0;
    for (int k = 0; k < vozudeSlots - 4; ++k)
    {
        out[4 + k] = layout < 1 ? m : 1.0 + k * r;
        m *= g;
    }
}

std::array<double, 9> vozudeUnisonSpread (int n, int s)
{
    static constexpr double t0[9] = { 0.3069306930693069, -0.2897196261682243, 0.3924050632911392, -0.22302158273381295, 0.5081967213114754,
                                      -0.2366412213740458, 0.43661971830985913, -0.34831460674157305, 0.2743362831858407 };
    static constexpr double t1[9] = { 0.8904719501335708, 1.0764262648008611, 0.9115770282588879, 1.1025358324145536, 1.0341261633919339,
                                      1.1668611435239207, 0.8539709649871904, 1.2062726176115801, 1.0 };
    std::array<double, 9> spread {};
    if (n <= 1)
        return spread;
    for (int k = 0; k < n; ++k)
    {
        const int b = (2 * k <= n || n % 2 == 0) ? 1 : 0;
        const bool negative = ((b ^ k) % 2) == 0;
        double x;
        if (s < 3)
        {
            x = std::abs (2.0 * k * (double) (float) (1.0 / (n - 1)) - 1.0);
            x = negative ? -x : x;
            if (s < 1)
                x += t0[k] / (n - 1);
            else if (s == 1)
                x *= t1[k];
        }
        else
        {
            x = s == 3 ? (k + 0.25) / (n - 0.5) : (k + 0.5) * (double) (float) (1.0 / n);
            x = 2.0 * x - 1.0;
            x = negative ? -std::abs (x) : std::abs (x);
        }
        spread[(size_t) k] = x;
    }
    if (s < 2)
    {
        double mean = 0.0;
        for (int k = 0; k < n; ++k)
            mean += spread[(size_t) k];
        mean /= n;
        for (int k = 0; k < n; ++k)
            spread[(size_t) k] -= mean;
    }
    return spread;
}

PartModulator buildVozudeModulator (const DrModulation& r, int t, std::int32_t n, double sampleRate, int controlInterval, double tempo)
{
    PartModulator m;
    m.target = t;
    m.rule = combineRule (t);
    m.neutral = m.rule == 0 ? 0.0 : 0.5;
    // A stored amount that is no number would silence nothing and poison everything.
    m.amountA = std::isfinite (r.amountA) ? r.amountA : 0.0;
    m.amountB = std::isfinite (r.amountB) ? r.amountB : 0.0;
    const double freeRate = 2.0 * controlInterval / sampleRate, syncRate = (1.0 / sampleRate) * controlInterval * tempo / 60.0;
    m.envelopeOn = r.envelope.enabled != 0;
    if (m.envelopeOn)
        buildEnvelope (m.envelope, r.envelope, m.neutral, (r.envelope.flags & 1) != 0 ? syncRate : freeRate, true, r.envelopeScales);
    m.lfo = buildVozudeLfo (r, freeRate, syncRate);
    m.staticValue = m.rule == 1 ? 0.0 : 1.0;
    for (int j = 2; j <= 10; ++j)
    {
        const auto& curve = r.inputs[(size_t) j - 2];
        if (j == 7 && curve.enabled == 0)
            continue;
        if (! isFlat (curve))
        {
            // The per-note random curve (7) and curve 8 have no input this engine feeds.
            if (j != 7 && j != 8)
            {
                m.curveOn[(size_t) j] = true;
                m.curves[(size_t) j] = buildCurve (curve.points, m.neutral);
            }
            continue;
        }
        const double d = (float) ((float) curve.points[0].value - m.neutral);
        if (m.rule == 1)
            m.staticValue = (float) (m.staticValue + d);
        else if (m.rule == 0)
            m.staticValue = (float) (m.staticValue * d);
        else
            m.staticValue = (double) (float) (m.staticValue * d) * 2.0;
    }
    if (n < 1001)
    {
        const double T = (std::pow (2.0, 0.009 * n) - 1.0) * sampleRate / (controlInterval * 51.1);
        m.smoothing = T > 0.0 ? (double) (float) std::exp (lnHundredth / T) : 0.0;
    }
    else
        m.smoothing = 1.0;
    return m;
}

PartLfo buildVozudeLfo (const DrModulation& r, double freeRate, double syncRate)
{
    PartLfo lfo;
    lfo.on = r.lfo.enabled != 0;
    if (! lfo.on)
        return lfo;
    const auto flags = r.lfo.flags;
    const auto& L = r.lfoSettings;
    lfo.shared = (flags & 2) != 0;
    lfo.unipolar = (flags & 4) != 0;
    const double rate = (flags & 1) != 0 ? syncRate : freeRate;
    buildEnvelope (lfo.fade, r.lfo, 0.5, rate, false, {});
    // Tension: 0 straight, up to +-20 bent toward either end.
    const double e1 = std::exp ((float) (std::abs ((double) L[1]) / 128.0) * 3.044522437723423);
    const double e2 = std::exp ((float) ((e1 - 1.0) * 0.05) * 41.446531658199575);
    const double sign = L[1] > 0 ? 1.0 : (L[1] < 0 ? -1.0 : 0.0);
    lfo.curvature = (float) (e2 - 1.0) * sign;
    if (lfo.curvature != 0.0 && std::isfinite (lfo.curvature))
    {
        lfo.inverseMagnitude = (float) (1.0 / std::abs (lfo.curvature));
        lfo.logCurvature = (float) std::log1p (std::abs (lfo.curvature));
    }
    else
        lfo.curvature = 0.0;
    // Phase points: the peak, the rise's length and the start of the low rest.
    constexpr double cycle = 4294967296.0;
    const float w = (float) (L[3] / 128.0);
    const double s = L[2] / 256.0;
    const double lowEnd = w <= 0.0f ? 4294967295.0 : std::nearbyint ((float) ((1.0f - w) * 4294967296.0f - 1.0f));
    lfo.lowEnd = (std::uint32_t) std::clamp (lowEnd, 2.0, 4294967295.0);
    const double x = std::clamp (((1.0 - w) * 0.5 - (1.0 - std::abs ((double) w)) * s) * cycle, 1.0, (double) lfo.lowEnd - 1.0);
    lfo.peak = (std::uint32_t) std::nearbyint (x);
    lfo.riseLength = lfo.peak;
    if (w < 0.0f)
    {
        const auto rise = (std::uint32_t) (std::int64_t) std::nearbyint (std::fmod (x + w * cycle + cycle, cycle));
        lfo.riseLength = rise <= 1u ? 1u : rise;
    }
    lfo.riseScale = (float) (2.0 / lfo.riseLength);
    const std::uint32_t fall = lfo.lowEnd - lfo.peak;
    lfo.fallScale = fall != 0 ? (double) (float) (2.0 / fall) : 0.0;
    lfo.middle = fall / 2 + lfo.peak + 1;
    lfo.startPhase = (std::uint32_t) L[4] + 1u + lfo.peak + fall / 2;
    // 10001^(L1 / 65536) - 1 cycles per 625 control blocks at the rate's pace.
    const double y = rate * (float) (std::exp ((float) (L[0] / 65536.0) * 9.210440366976517) - 1.0) * 6871947.6736;
    lfo.increment = std::nearbyint (std::clamp (std::isfinite (y) ? y : 0.0, 0.0, 805306368.0));
    lfo.freeIncrement = (flags & 8) != 0 ? 0.0 : lfo.increment;
    return lfo;
}

void vozudeBlendTimbres (const float* A, float* B, int mode) noexcept
{
    for (int i = 0; i < vozudeSlots; ++i)
    {
        switch (mode)
        {
            case 1: B[i] = std::max (A[i] - B[i], 0.0f); break;
            case 2: B[i] = A[i] * B[i]; break;
            case 3: B[i] = std::max (A[i], B[i]); break;
            case 4: B[i] = std::min (A[i], B[i]); break;
            default: break;
        }
    }
}

void buildVozudePart (PatchPart& part, const VozudeStatePart& source, const VozudeState& state, int partIndex, double sampleRate,
                      int controlInterval, double tempo, int precisionFlag)
{
    part.partIndex = partIndex;
    part.sampleRate = sampleRate;
    part.controlInterval = controlInterval;
    part.precisionFlag = precisionFlag;
    for (int p = 0; p < vozudePartParams; ++p)
        part.params[(size_t) p] = source.param (p);
    part.enabled = source.headByte (1660) != 0;
    part.halfHarmonicSwitch = source.headI32 (1616);
    part.mixValue = state.globalParam (10);
    part.baseGain = vozudeGainOf (state.globalParam (11));
    const auto p40 = source.param (40), p41 = source.param (41);
    const double x = p40 < 1 ? 1.0 : p40 / ((p41 != 0 ? p41 : 1) * 10000.0);
    part.ratioCents = (float) (1200.0 * std::log2 (x) - 1200.0 + state.globalParam (14));
    if (source.modulations.size() == vozudeModulations)
        for (int t = 0; t < vozudeModulations; ++t)
            part.modulators[(size_t) t] =
                buildVozudeModulator (source.modulations[(size_t) t], t, source.param (343 + t), sampleRate, controlInterval, tempo);
    else
        for (int t = 0; t < vozudeModulations; ++t)
            part.modulators[(size_t) t] = neutralVozudeModulator (t);
    // Vibrato: a tenth of a cent per step of its depth; 8 Hz at rate 0, an octave slower per 1000.
    part.vibratoDepth = (float) (source.param (45) * 0.1);
    part.vibratoRate = (float) (std::exp2 (3.0 - 0.001 * source.param (46)) / sampleRate);
    const int n = std::clamp (source.param (34), 1, 9);
    part.unisonVoices = n;
    part.unisonType = source.param (35);
    part.unisonLevel = n <= 1 ? 1.0 : (double) (float) (1.0 - 0.5 * (std::exp (1.0986122886681098 * (1.0 - 1.0 / n)) - 1.0));
    const auto p37 = source.param (37);
    part.panSpread = p37 < 193 ? p37 / 192.0 : (p37 - 192) * 0.046875 + 1.0;
    part.detuneCents = toFloat ((std::exp ((float) (source.param (38) / 256.0) * 3.713572066704308) - 1.0) * 1.875);
    part.alternateSign = source.param (36) > 0;
    part.unisonSpread = vozudeUnisonSpread (n, part.unisonType);
    if (const auto h = source.headI32 (1596); h != 0)
    {
        // A raised-cosine rise over 25 v^2 milliseconds.
        const float v = (float) (h * 0.001);
        const int count = std::max (1, (int) std::nearbyint ((int) sampleRate * (double) v * v * 25.0 * 0.001));
        const float step = (float) (3.141592653589793 / (count + 1));
        part.fadeIn.resize ((size_t) count);
        for (int i = 0; i < count; ++i)
            part.fadeIn[(size_t) i] = (float) (((double) (float) std::cos ((float) (count - i) * step) + 1.0) * 0.5);
    }
    part.harmonicLayout = source.headI32 (1620);
    const auto p42 = source.param (42), p43 = source.param (43);
    const double quotient = p42 / ((p43 != 0 ? p43 : 1) * 10000.0);
    part.harmonicRatio = quotient > 0.0 ? quotient : 1.0;
    vozudeMultiplierTable (part.multipliers.data(), part.harmonicRatio, part.harmonicLayout, part.halfHarmonicSwitch);
    if (source.curves.size() == vozudeCurves)
    {
        vozudeTimbreTable (part.timbre.data(), source.curves[2], part.halfHarmonicSwitch);
        vozudeTimbreTable (part.timbreB.data(), source.curves[3], part.halfHarmonicSwitch);
        part.timbreBlendMode = source.headI32 (1592);
        vozudeBlendTimbres (part.timbre.data(), part.timbreB.data(), part.timbreBlendMode);
    }
    if (source.curves.size() != vozudeCurves)
        return;
    const auto curve = [&] (int c, double offset) { return buildCurve (source.curves[(size_t) c].points, offset); };
    float tilt;
    const auto tiltByte = source.headI32 (1640);
    std::memcpy (&tilt, &tiltByte, 4);
    part.filterCurve = filterCurveTable (curve (17, 0.0), tilt, part.filterCurveTop);
    for (int f = 0; f < 2; ++f)
    {
        std::array<std::int32_t, 12> params {};
        for (int i = 0; i < 12; ++i)
            params[(size_t) i] = source.param (51 + 12 * f + i);
        const int shape = source.headI32 (1644 + 4 * f), resonance = source.headI32 (1652 + 4 * f);
        std::optional<VozudeCurve> drawn, drawnResonance;
        if (shape == 17 || shape == 18)
            drawn = curve (shape - 7, 0.0);
        if (resonance == 110 || resonance == 111)
            drawnResonance = curve (resonance - 98, 0.5);
        auto& filter = part.filters[(size_t) f];
        filter = buildVozudeFilter (shape, resonance, params, drawn ? &*drawn : nullptr, drawnResonance ? &*drawnResonance : nullptr);
        filter.curves = { pitchAxisTable (curve (18 + f, 0.0)), pitchAxisTable (curve (20 + f, 0.0)) };
    }
    const int phaserType = source.headI32 (1632);
    std::optional<VozudeCurve> drawnWave;
    if (phaserType == 209 || phaserType == 210)
        drawnWave = curve (15, phaserType == 209 ? 0.5 : 0.0);
    part.phaser = buildVozudePhaser (phaserType, source.param (28), source.param (29), source.param (76), drawnWave ? &*drawnWave : nullptr);
    if (source.param (76) > 0)
        part.phaser.curve = pitchAxisTable (curve (22, 0.0));
    part.image = readVozudeImage (source, sampleRate, controlInterval);
    buildVozudeSpectralTables (part, source);
    vozudeModuleOrder (part.modules, source);
}

void vozudeModuleOrder (VozudeModules& modules, const VozudeStatePart& source)
{
    // Stored slot values 0..11 name the stages; a stage whose table is empty (per-voice gains,
    // protection, clipping) has nothing to do and is left out.
    constexpr int stageOf[12] = { 0, 1, 10, 2, 3, 3, 4, 5, 6, 7, 8, 9 };
    const std::int32_t first = source.headI32 (1544);
    modules.orderCount = 0;
    for (int slot = 0; slot < 12; ++slot)
    {
        const std::int32_t v = source.headI32 (1544 + 4 * slot);
        if (v < 0 || v > 11 || (v == 0 && first == 0) || (v == 7 && source.headByte (1662) != 0))
            continue;
        if ((v == 2 && modules.voiceGainCount <= 0) || (v == 9 && modules.protectionCount <= 0) || (v == 10 && modules.clipCount <= 0))
            continue;
        modules.order[(size_t) modules.orderCount++] = (std::uint8_t) stageOf[v];
    }
    if (modules.orderCount > 0 && modules.order[(size_t) modules.orderCount - 1] == 9)
        --modules.orderCount;
}

VozudePartPhaser buildVozudePhaser (int type, std::int32_t p28, std::int32_t p29, std::int32_t p76, const VozudeCurve* drawn)
{
    VozudePartPhaser ph;
    ph.p29Scale = (float) (std::exp2 (p29 / 256.0) * 1.3310003559094952);
    ph.p28Value = p28 * 0.001;
    if (p76 <= 0)
        return ph;
    ph.wave = phaserWave (type, drawn, ph.sizeA, ph.sizeB);
    ph.on = ! ph.wave.empty();
    return ph;
}

VozudePartFilter buildVozudeFilter (int shape, int resonanceShape, const std::array<std::int32_t, 12>& P, const VozudeCurve* drawn,
                                    const VozudeCurve* drawnResonance)
{
    VozudePartFilter f;
    f.shape = shape;
    f.resonanceShape = resonanceShape;
    if (auto table = buildShapeTable (shape, drawn))
    {
        f.response = std::move (*table);
        f.shapeValid = true;
    }
    else
    {
        f.response.table = { 1.0f };
        f.response.indexBase = 0.0;
        f.response.rightExtent = f.response.leftExtent = 1.0;
        f.response.width = f.response.span = 1024.0;
        f.response.active = false;
    }
    f.on = P[0] > 0;
    f.x = (float) (P[3] * 0.004);
    const float w = (float) std::exp2 (1.0 - f.x);
    const float a = (float) (2.0 / 3.0 / w * f.response.rightExtent), b = (float) (2.0 / 3.0 / w * f.response.leftExtent);
    const auto beyond = [] (double u) { return u - std::min (u, 1.0) * (u > 0.0 ? 1.0 : (u < 0.0 ? -1.0 : 0.0)); };
    f.low = (float) (6.19802618 - beyond (a));
    f.high = (float) (14.1146927 + beyond (b));
    f.span = (float) (f.high - f.low);
    f.doubleSpan = (float) (f.span + f.span);
    f.cutoff = (float) ((float) (P[1] / 8192.0) * f.span + f.low);
    constexpr double thousandth = 0.0010000000474974513;
    f.value5 = (float) (P[4] * thousandth);
    f.value6 = (float) (P[5] * thousandth);
    f.value7 = P[6];
    f.flagB = P[2] != 0;
    f.flagC = P[7] != 0;
    f.value9 = (float) (P[8] * 0.004);
    f.tuneOctaves = (float) (P[9] / 1200.0);
    f.tuneRatio = (float) std::exp2 (f.tuneOctaves);
    f.flagD = P[10] > 0;
    // Resonance shape 109 is no resonance; an unknown one is simply not used.
    f.resonanceNone = resonanceShape == 109;
    if (! f.resonanceNone)
        if (auto r = buildShapeTable (resonanceShape, drawnResonance))
        {
            f.resonance = std::move (*r);
            f.resonanceValid = true;
        }
    const double base = f.resonanceValid ? f.resonance.width : 1024.0;
    if (f.flagC)
        f.resonanceFrequency = (float) (f.flagD ? base * 0.000375 * 0.4204482076268573 * 440.0 : base * 0.000375);
    else
        f.resonanceFrequency = f.flagD ? (double) (float) (base * 0.21022410381342865 * 440.0) : base;
    return f;
}

float vozudeFilterGain (const std::array<VozudePartFilter, 2>& filters, float hz, float log2Hz, double f0Hz, bool smooth,
                        const std::array<double, 2>& cutoffShift) noexcept
{
    float gain = 1.0f;
    for (size_t i = 0; i < filters.size(); ++i)
    {
        const auto& f = filters[i];
        if (! f.on)
            continue;
        const double cutoff = f.cutoff + cutoffShift[i];
        if (f.response.active)
        {
            // Octave axis: the shape's reference index sits on the cutoff, `w` entries per octave.
            const float w = (float) (std::exp2 (1.0 - f.x) * f.response.width);
            const double index = f.response.indexBase - cutoff * w + (double) w * log2Hz;
            gain *= shapeValueAt (f.response.table, index, smooth);
        }
        // The resonance adds its shape in octaves of gain around the cutoff moved by the tuning;
        // linear filters place it in Hz around a multiple of the cutoff.
        const float q = (float) (f.value7 * 0.001);
        if (! f.resonanceValid || q <= 0.0f || ! f.resonance.active)
            continue;
        const double position = f.flagD && f0Hz > 0.0 ? f.resonanceFrequency / f0Hz : f.resonanceFrequency;
        const float u = (float) (position * std::exp2 (1.0 - f.value9));
        double index;
        if (f.flagC)
            index = f.resonance.indexBase - u * (std::exp2 (cutoff) * f.tuneRatio) + (double) u * hz;
        else
            index = f.resonance.indexBase - u * (cutoff + f.tuneOctaves) + (double) u * log2Hz;
        const float G = shapeValueAt (f.resonance.table, index, smooth);
        gain *= std::exp2 (std::clamp (G * q, -60.0f, 60.0f)); // two filters stay within a float
    }
    return gain;
}

std::shared_ptr<Patch> buildVozudePatch (const VozudeState& state, double sampleRate, double tempo, const std::vector<std::uint8_t>& compressorPreset)
{
    auto patch = std::make_shared<Patch>();
    auto& P = *patch;
    P.sampleRate = sampleRate;
    P.tempo = tempo;
    const double interval = state.globalAt (260) * 0.01 * 0.001 * sampleRate * 0.25;
    const int n = 4 * (int) std::nearbyint (std::min (interval, 1.0e6));
    P.controlInterval = n < 5 ? 4 : n;
    P.precisionFlag = state.globalAt (264);
    P.phaseScale = (float) (1048576.0 / sampleRate);
    for (int i = 0; i < 2; ++i)
        if (state.part (i).present)
        {
            P.partPresent[(size_t) i] = true;
            buildVozudePart (P.parts[(size_t) i], state.part (i), state, i, sampleRate, P.controlInterval, tempo, P.precisionFlag);
        }
    const bool crossfade = P.partPresent[0] && P.partPresent[1] && P.parts[0].enabled && P.parts[1].enabled;
    for (int i = 0; i < 2; ++i)
    {
        if (! P.partPresent[(size_t) i])
            continue;
        auto& part = P.parts[(size_t) i];
        double m = 0.5;
        if (crossfade)
        {
            const double xm = part.mixValue * 0.001, y = i == 0 ? xm : 1.0 - xm;
            m = 0.5625 * std::clamp (std::cos (y * 3.141592653589793 / 2.0), 0.0, 1.0);
        }
        const auto p11 = part.params[11];
        const double l = vozudeGainOf ((std::int32_t) std::min<std::int64_t> (std::abs ((std::int64_t) p11), 2147483647));
        const double sign = p11 > 0 ? 1.0 : (p11 < 0 ? -1.0 : 0.0);
        part.outputGain = (float) ((float) (l * (float) (m * part.baseGain)) * sign);
        if (part.enabled)
            P.activeParts[(size_t) P.activeCount++] = i;
    }
    int unison = 0;
    for (int a = 0; a < P.activeCount; ++a)
        unison += P.parts[(size_t) P.activeParts[(size_t) a]].unisonVoices;
    P.voicePool = unison <= 2 ? 16 : (unison <= 16 ? 6 * unison : 96);
    P.smoothCoef = (float) std::exp (-std::log (100.0) / (0.015 * sampleRate));
    P.masterGain = vozudeGainOf (state.globalParam (12));
    const int F = std::max (1, (int) std::nearbyint (0.01 * sampleRate));
    P.fadeCurve.resize ((size_t) F);
    const float step = (float) (3.141592653589793 / (F + 1));
    for (int i = 1; i <= F; ++i)
        P.fadeCurve[(size_t) i - 1] = (float) ((std::cos (i * step) + 1.0) / 2.0);
    P.declickSamples = (int) std::nearbyint (0.1 * sampleRate);
    P.declickStep = 1.0f / (float) (P.declickSamples + 1);
    P.retriggerMode = state.globalAt (244);
    P.randomScope = state.globalAt (248);
    P.legato = state.globalParam (4) > 0;
    P.portamento = state.globalParam (5) > 0;
    P.velocityToGlide = state.globalParam (6) > 0;
    P.legatoRange = state.globalParam (3) > 0 ? (double) state.globalParam (3) : 2147483647.0;
    P.noteOrderDescending = state.globalParam (16) != 0;
    const auto preset = state.globalAt (288);
    auto rack = vozudeRackParams (state, sampleRate, tempo, compressorPreset);
    if (preset > 0 && rack.compressorPreset == nullptr)
        P.texts.push_back ("compressor preset " + std::to_string (preset) + " not available (off)");
    if (auto hook = hlfx::makeVozudeRack (rack); hook->isActive())
    {
        P.fx = std::move (hook);
        P.fxHook = P.fx.get();
    }
    return patch;
}

hlfx::VozudeRackParams vozudeRackParams (const VozudeState& state, double sampleRate, double tempo, const std::vector<std::uint8_t>& compressorPreset)
{
    hlfx::VozudeRackParams rack;
    rack.sampleRate = sampleRate;
    rack.tempo = tempo;
    for (int i = 0; i < 6; ++i)
        rack.order[(size_t) i] = state.globalParam (53 + i);
    if (state.globalAt (288) > 0 && ! compressorPreset.empty())
    {
        // The patch's own threshold, ratio and mix words override the preset's.
        auto bytes = hlfx::applyParams (std::vector<std::uint8_t> (compressorPreset), { { 5u, state.globalParam (49) },
                                                                                        { 8u, state.globalParam (50) },
                                                                                        { 21u, state.globalParam (51) },
                                                                                        { 34u, state.globalParam (52) } });
        rack.compressorPreset = hlfx::parseZavovarState (bytes, hlfx::zavovar);
        rack.compressorAmount = state.globalParam (49);
    }
    return rack;
}
} // namespace kelv::vozude
