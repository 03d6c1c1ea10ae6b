#include "fx/suites/mixsuite/Saturator.h"

#include "fx/blocks/ClassicSaturator.h"

#include "fx/dsp/FftFilter.h"
#include "fx/suites/mixsuite/ChannelBlock.h"
#include "fx/suites/mixsuite/EmberCurves.h"
#include "fx/suites/mixsuite/EmberParams.h"
#include "fx/suites/mixsuite/MixHiss.h"
#include "fx/suites/mixsuite/MixParams.h"
#include "fx/suites/mixsuite/Oversampler.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <vector>

namespace kelv::mixsuite::ember
{
namespace
{
constexpr double pi = 3.14159265358979323846;
constexpr int chunkSize = 2048;

double shelfAlpha (double w, double a, double slope) noexcept
{
    return std::sin (w) / 2.0 * std::sqrt (std::max (0.01, (a + 1.0 / a) * (1.0 / slope - 1.0) + 2.0));
}

dsp::BiquadCoefs shelf (bool low, double hz, double db, double slope, double fs) noexcept
{
    const double w = 2.0 * pi * hz / fs, a = std::pow (10.0, db / 40.0);
    return low ? dsp::lowShelfAlpha (a, std::cos (w), shelfAlpha (w, a, slope)) : dsp::highShelfAlpha (a, std::cos (w), shelfAlpha (w, a, slope));
}

dsp::BiquadCoefs peak (double hz, double db, double q, double fs) noexcept
{
    return dsp::peaking (std::min (0.45 * fs, hz), q, db, fs);
}

dsp::BiquadCoefs passFilter (bool high, double hz, double q, double fs) noexcept
{
    const double w = 2.0 * pi * hz / fs, cw = std::cos (w), alpha = std::sin (w) / (2.0 * q);
    if (high)
        return dsp::normalise ((1.0 + cw) / 2.0, -(1.0 + cw), (1.0 + cw) / 2.0, 1.0 + alpha, -2.0 * cw, 1.0 - alpha);
    return dsp::normalise ((1.0 - cw) / 2.0, 1.0 - cw, (1.0 - cw) / 2.0, 1.0 + alpha, -2.0 * cw, 1.0 - alpha);
}

float run (StereoBiquad& b, float x, int ch) noexcept { return (float) runChannel (b, x, ch); }

/** The band's EQ, feedback band-pass and dynamics. */
struct BandProcessor
{
    StereoBiquad bass, mid, treble, presence;
    bool eqActive = false;
    StereoBiquad feedbackFilter;
    double feedbackAmount = 0.0;
    float feedbackState[2] {};
    double dynamics = 0.0, dynEnvelope = 0.0, dynAttack = 0.0, dynRelease = 0.0;
    float eqCache[4] { -1, -1, -1, -1 };
    float feedbackCache = -1.0f;
    int feedbackFactor = 0;

    void invalidate() noexcept
    {
        std::fill (std::begin (eqCache), std::end (eqCache), -1.0f);
        feedbackCache = -1.0f;
        feedbackFactor = 0;
    }

    void clear() noexcept
    {
        for (auto* b : { &bass, &mid, &treble, &presence, &feedbackFilter })
            b->clear();
        feedbackState[0] = feedbackState[1] = 0.0f;
        dynEnvelope = 0.0;
    }

    void configure (const float* p, int first, double fs, int factor) noexcept
    {
        const float raw[4] = { p[first + 2], p[first + 3], p[first + 4], p[first + 5] };
        double gains[4];
        for (int k = 0; k < 4; ++k)
            gains[k] = bandEqFromParam (raw[k]);
        if (! std::equal (std::begin (raw), std::end (raw), std::begin (eqCache)))
        {
            bass.c = shelf (true, 120.0, gains[0], 0.7, fs);
            mid.c = peak (800.0, gains[1], 0.8, fs);
            treble.c = shelf (false, 3500.0, gains[2], 0.7, fs);
            presence.c = peak (6000.0, gains[3], 1.0, fs);
            std::copy (std::begin (raw), std::end (raw), std::begin (eqCache));
        }
        eqActive = std::any_of (std::begin (gains), std::end (gains), [] (double g) { return std::abs (g) > 1e-6; });
        feedbackAmount = 0.9 * clampUnit (p[first + 6]);
        if (feedbackAmount > 0.0 && (p[first + 7] != feedbackCache || factor != feedbackFactor))
        {
            const double rate = factor * fs;
            const double fc = std::min (0.45 * rate, feedbackFreqFromParam (p[first + 7]));
            const double w = 2.0 * pi * fc / rate, alpha = std::sin (w) / 2.8;
            feedbackFilter.c = dsp::normalise (alpha, 0.0, -alpha, 1.0 + alpha, -2.0 * std::cos (w), 1.0 - alpha);
            feedbackCache = p[first + 7];
            feedbackFactor = factor;
        }
        dynamics = dynamicsFromParam (p[first + 8]);
        dynAttack = std::exp (-1.0 / (0.005 * fs));
        dynRelease = std::exp (-1.0 / (0.08 * fs));
    }

    void process (float& left, float& right, float dryL, float dryR) noexcept
    {
        if (dynamics != 0.0)
        {
            const double level = std::max (std::abs (dryL), std::abs (dryR));
            const double k = dynEnvelope < level ? dynAttack : dynRelease;
            dynEnvelope = k * dynEnvelope + (1.0 - k) * level;
            const double gainDb = std::clamp (dynamics * 0.5 * (20.0 * std::log10 (std::max (1e-12, dynEnvelope + 1e-9)) + 18.0), -18.0, 18.0);
            const auto g = (float) std::pow (10.0, gainDb / 20.0);
            left *= g;
            right *= g;
        }
        if (eqActive)
            for (auto* b : { &bass, &mid, &treble, &presence })
            {
                left = run (*b, left, 0);
                right = run (*b, right, 1);
            }
    }
};

/** A character's curve and tone filters (the curve's drive and level come from the band setup). */
struct CharacterModel
{
    int character = 0, configuredCharacter = -1, sectionCount = 0;
    double configuredRate = 0.0;
    int law = 0;
    float exponent = 2.0f, bias = 0.0f, offset = 0.0f, slope = 1.0f, trim = 1.0f;
    StereoBiquad sections[9];

    float norm (float u) const noexcept
    {
        if (exponent == 2.0f)
            return std::sqrt (u * u + 1.0f);
        if (exponent == 1.0f)
            return std::abs (u) + 1.0f;
        return std::pow (std::pow (std::abs (u), exponent) + 1.0f, 1.0f / exponent);
    }

    float curve (float v) const noexcept
    {
        if (law == 2)
            return std::abs (v);
        if (law == 1)
            return std::sin (v);
        const float u = v + bias;
        return (u / norm (u) - offset) / slope;
    }

    void configure (int r, double fs) noexcept
    {
        character = std::clamp (r, 0, 28);
        if (character <= 0 || (character == configuredCharacter && fs == configuredRate))
            return;
        const auto& row = *ember::character (character);
        law = row.law;
        exponent = row.exponent;
        bias = row.bias;
        offset = bias / norm (bias);
        slope = std::pow (std::pow (std::abs (bias), exponent) + 1.0f, -1.0f / exponent - 1.0f);
        sectionCount = 0;
        for (int k = 0; k < row.highPassCount && sectionCount < 9; ++k)
            sections[sectionCount++].c = passFilter (true, std::min (0.45 * fs, (double) row.highPassHz), row.highPassQ, fs);
        for (int k = 0; k < row.lowPassCount && sectionCount < 9; ++k)
            sections[sectionCount++].c = passFilter (false, std::min (0.45 * fs, (double) row.lowPassHz), row.lowPassQ, fs);
        for (int j = 0; j < 3 && sectionCount < 9; ++j)
            if (std::abs (row.peakGainDb[j]) > 0.01f)
                sections[sectionCount++].c = peak (row.peakHz[j], row.peakGainDb[j], row.peakQ[j], fs);
        trim = (float) std::pow (10.0, row.trimDb / 20.0);
        if (character != configuredCharacter)
            for (auto& s : sections)
                s.clear();
        configuredCharacter = character;
        configuredRate = fs;
    }
};

/** The two-tap pitch shifter of the "Collapse" character's measured law. */
struct PitchDrop
{
    std::vector<float> left, right;
    int size = 0, write = 0;
    double phase = 0.0, window = 2400.0;

    void prepare (double fs)
    {
        window = std::max (0.05 * fs, 64.0);
        size = 1;
        while (size < (int) window + 8)
            size <<= 1;
        left.assign ((size_t) size, 0.0f);
        right.assign ((size_t) size, 0.0f);
        write = 0;
        phase = 0.0;
    }

    void clear() noexcept
    {
        std::fill (left.begin(), left.end(), 0.0f);
        std::fill (right.begin(), right.end(), 0.0f);
        write = 0;
        phase = 0.0;
    }

    float tap (const std::vector<float>& b, double at) const noexcept
    {
        const int mask = size - 1;
        const double fl = std::floor (at);
        const int i = (int) fl;
        const double t = at - fl;
        return (float) (b[(size_t) (i & mask)] * (1.0 - t) + b[(size_t) ((i + 1) & mask)] * t);
    }

    void process (float& l, float& r, double rate) noexcept
    {
        if (size == 0)
            return;
        left[(size_t) write] = l;
        right[(size_t) write] = r;
        if (rate < 0.9999)
        {
            const double phase2 = (phase + 0.5) - std::floor (phase + 0.5);
            const double wa = std::sin (pi * phase), wb = std::sin (pi * phase2);
            const double ga = wa * wa, gb = wb * wb;
            l = (float) (tap (left, write - phase * window) * ga + tap (left, write - phase2 * window) * gb);
            r = (float) (tap (right, write - phase * window) * ga + tap (right, write - phase2 * window) * gb);
            phase += (1.0 - rate) / window;
            phase -= std::floor (phase);
        }
        else
            phase = 0.0;
        write = (write + 1) & (size - 1);
    }
};

/** A ring of 256 samples per channel read `delay` places behind its write position. */
struct DryRing
{
    float cells[2][256] {};
    int position = 0, delay = 0;

    void clear() noexcept
    {
        std::memset (cells, 0, sizeof (cells));
        position = 0;
    }

    void run (float& l, float& r) noexcept
    {
        if (delay == 0)
            return;
        cells[0][position] = l;
        cells[1][position] = r;
        const int at = (position - delay + 256) & 255;
        l = cells[0][at];
        r = cells[1][at];
        position = (position + 1) & 255;
    }
};

struct DcBlocker
{
    double b0 = 1, b1 = 0, a1 = 0, x1[2] {}, y1[2] {};

    void design (double fs) noexcept
    {
        const double k = std::tan (pi * std::min (0.45 * fs, 8.0) / fs);
        b0 = 1.0 / (1.0 + k);
        b1 = -1.0 / (1.0 + k);
        a1 = (k - 1.0) / (1.0 + k);
    }
    void clear() noexcept { x1[0] = x1[1] = y1[0] = y1[1] = 0.0; }
    float run (float x, int ch) noexcept
    {
        const double y = b0 * x + b1 * x1[ch] - a1 * y1[ch];
        x1[ch] = x;
        y1[ch] = y;
        return (float) y;
    }
};

/** One crossover: low and high chains of up to four sections. */
struct CrossoverFilter
{
    StereoBiquad low[4], high[4];
    int sections = 2;
    bool invertHigh = false;

    void design (double fs, double fc, int slope) noexcept
    {
        fc = std::min (0.45 * fs, fc);
        const double k = std::tan (pi * fc / fs);
        const dsp::BiquadCoefs firstLow { k / (1.0 + k), k / (1.0 + k), 0.0, (k - 1.0) / (1.0 + k), 0.0 };
        const dsp::BiquadCoefs firstHigh { 1.0 / (1.0 + k), -1.0 / (1.0 + k), 0.0, (k - 1.0) / (1.0 + k), 0.0 };
        invertHigh = false;
        if (slope <= 6)
        {
            sections = 1;
            low[0].c = firstLow;
            high[0].c = firstHigh;
        }
        else if (slope <= 12)
        {
            sections = 1;
            low[0].c = passFilter (false, fc, 0.5, fs);
            high[0].c = passFilter (true, fc, 0.5, fs);
            invertHigh = true;
        }
        else if (slope <= 24)
        {
            sections = 2;
            low[0].c = low[1].c = passFilter (false, fc, 0.70710678, fs);
            high[0].c = high[1].c = passFilter (true, fc, 0.70710678, fs);
        }
        else if (slope <= 36)
        {
            sections = 4;
            low[0].c = low[2].c = passFilter (false, fc, 1.0, fs);
            low[1].c = low[3].c = firstLow;
            high[0].c = high[2].c = passFilter (true, fc, 1.0, fs);
            high[1].c = high[3].c = firstHigh;
            invertHigh = true;
        }
        else
        {
            sections = 4;
            constexpr double qs[4] = { 0.5411961, 1.30656296, 0.5411961, 1.30656296 };
            for (int j = 0; j < 4; ++j)
            {
                low[j].c = passFilter (false, fc, qs[j], fs);
                high[j].c = passFilter (true, fc, qs[j], fs);
            }
        }
    }

    void clear() noexcept
    {
        for (int j = 0; j < 4; ++j)
        {
            low[j].clear();
            high[j].clear();
        }
    }

    void split (double x, int ch, double& lo, double& hi) noexcept
    {
        lo = hi = x;
        for (int j = 0; j < sections; ++j)
        {
            lo = runChannel (low[j], lo, ch);
            hi = runChannel (high[j], hi, ch);
        }
        if (invertHigh)
            hi = -hi;
    }
};

/** Drive gains and make-up of a band, by its style, drive, punish, auto gain, drive pan and character. */
struct BandGains
{
    int curve = 0;
    double gain[2] { 1, 1 }, makeup[2] { 1, 1 };
};

void characterGains (int character, bool collapse, double driveDb, const double* factors, double punishDb, BandGains& g) noexcept
{
    static constexpr double collapseIn[6] = { -1.5, 1.5, 11, 22, 35.25, 47 };
    static constexpr double collapseOut[6] = { 0.82, 1.5, 1.25, 3.21, 12.76, 24.96 };
    const auto& row = *ember::character (character);
    for (int c = 0; c < 2; ++c)
    {
        const double t = 5.0 * std::clamp (factors[c] * driveDb / 30.0, 0.0, 1.0);
        const int i = std::min (4, (int) t);
        const auto at = [&] (auto pick) { return pick (i) + (t - i) * (pick (i + 1) - pick (i)); };
        const double a = at ([&] (int k) { return collapse ? collapseIn[k] : (double) row.inputGainDb[k]; });
        const double b = at ([&] (int k) { return collapse ? collapseOut[k] : (double) row.outputGainDb[k]; });
        g.gain[c] = std::pow (10.0, (a + punishDb) / 20.0);
        g.makeup[c] = std::pow (10.0, (b - a) / 20.0);
    }
}

class Saturator final : public Effect
{
public:
    explicit Saturator (const float* params)
    {
        linearLatency = params != nullptr && params[138] >= 0.5f;
        splitLatency = linearPhaseLatency (sampleRate);
    }

    void prepare (double rate) noexcept override
    {
        sampleRate = rate > 0.0 ? rate : 44100.0;
        const int n = linearPhaseSizeFor (sampleRate);
        if (n != fftSize)
        {
            fftSize = n;
            for (auto& f : splitFilters)
                f.prepare (n);
            response.assign ((size_t) (n / 2 + 1), 0.0f);
        }
        splitLatency = linearPhaseLatency (sampleRate);
        for (auto* rings : { &alignRing, &residualRing })
        {
            (*rings)[0].assign ((size_t) std::max (1, splitLatency), 0.0f);
            (*rings)[1].assign ((size_t) std::max (1, splitLatency), 0.0f);
        }
        for (auto& d : pitchDrops)
            d.prepare (sampleRate);
        dryRing.delay = 55;
        for (auto& r : bandDryRings)
            r.delay = 55;
        classic.prepare (sampleRate);
        classicConfigured = false;
        dcBlocker.design (sampleRate);
        for (auto& d : bandDcBlockers)
            d.design (sampleRate);
        splitBands = 0;
        linearValid = false;
        cachedVoice = -1;
        for (auto& b : bands)
            b.invalidate();
        for (auto& m : models)
            m.configuredCharacter = -1;
        reset();
    }

    void reset() noexcept override
    {
        for (auto* b : { &lowCut, &emphasisPre, &emphasisPost, &tiltLow, &tiltHigh, &highCutA, &highCutB, &highCutFirst, &voicePre, &voicePost })
            b->clear();
        for (auto& os : oversamplers)
            os.reset();
        for (auto& pair : bandOversamplers)
            for (auto& os : pair)
                os.reset();
        dryRing.clear();
        classic.reset();
        dcBlocker.clear();
        for (auto& r : bandDryRings)
            r.clear();
        for (auto& d : bandDcBlockers)
            d.clear();
        for (auto& f : splitFilters)
            f.reset();
        for (auto* rings : { &alignRing, &residualRing })
            for (auto& ring : *rings)
                std::fill (ring.begin(), ring.end(), 0.0f);
        alignPosition = residualPosition = 0;
        for (auto& s : splitters)
            s.clear();
        for (auto& row : compensators)
            for (auto& s : row)
                s.clear();
        for (auto& d : pitchDrops)
            d.clear();
        for (auto& b : bands)
            b.clear();
        for (auto& m : models)
            for (auto& s : m.sections)
                s.clear();
        lfoPhase[0] = lfoPhase[1] = 0.0;
        envelope = 0.0;
    }

    int latencySamples() const noexcept override { return 55 + (linearLatency.load() ? splitLatency : 0); }
    float readout (int index) const noexcept override { return index >= 0 && index < 4 ? readouts[index] : 0.0f; }

    void process (float* left, float* right, int n, const float* p, double) noexcept override
    {
        linearLatency.store (p[138] >= 0.5f);
        if (n <= 0)
            return;
        if (! hasModulation (p))
        {
            processWithParams (left, right, n, p);
            return;
        }
        for (int start = 0; start < n; start += 32)
        {
            const int m = std::min (32, n - start);
            modulate (left + start, right + start, m, p);
            processWithParams (left + start, right + start, m, modulatedParams);
        }
    }

private:
    static int linearPhaseSizeFor (double rate) noexcept { return rate <= 50000.0 ? 4096 : (rate <= 100000.0 ? 8192 : 16384); }

    void modulate (const float* left, const float* right, int m, const float* p) noexcept
    {
        const double envSource = scaleDb (10.0 * std::log10 (envelope + 1e-30));
        const auto coefficient = [this] (double seconds) {
            const double v = sampleRate * seconds;
            return v < 0.001 ? std::exp (-1000.0) : std::exp (-1.0 / v);
        };
        const double attack = coefficient (envAttackFromParam (p[143]) * 0.001);
        const double release = coefficient (envReleaseFromParam (p[144]) * 0.0001);
        for (int i = 0; i < m; ++i)
        {
            const double power = ((double) left[i] * left[i] + (double) right[i] * right[i]) * 0.5;
            envelope += (power - envelope) * (1.0 - (envelope < power ? attack : release));
        }
        double lfo[2];
        for (int k = 0; k < 2; ++k)
        {
            lfo[k] = lfoValue (lfoShapeFromParam (p[140 + 2 * k]), lfoPhase[k]);
            lfoPhase[k] += lfoRateFromParam (p[139 + 2 * k]) * m / sampleRate;
            lfoPhase[k] -= std::floor (lfoPhase[k]);
        }
        std::copy (p, p + 192, modulatedParams);
        const bool linear = isLinearPhase (p);
        for (int slot = 0; slot < 4; ++slot)
        {
            const int base = 145 + 3 * slot;
            const int source = modSourceFromParam (p[base]);
            const int target = modTargetFromParam (p[base + 1]);
            if (source == 0 || target == 0 || (target >= 22 && linear))
                continue;
            const double value = source == 1 ? lfo[0] : (source == 2 ? lfo[1] : envSource);
            modulatedParams[modTargetParam (target)] += (float) (modDepthScale (target, modAmountFromParam (p[base + 2])) * value);
        }
        for (int slot = 0; slot < 4; ++slot)
        {
            const int target = modTargetFromParam (p[145 + 3 * slot + 1]);
            if (target > 0)
            {
                float& v = modulatedParams[modTargetParam (target)];
                v = std::clamp (v, 0.0f, 1.0f);
            }
        }
    }

    void processWithParams (float* left, float* right, int n, const float* p) noexcept
    {
        const bool midSide = isMidSide (p);
        if (midSide)
            for (int i = 0; i < n; ++i)
            {
                const float l = left[i], r = right[i];
                left[i] = (l + r) * 0.5f;
                right[i] = (r - l) * 0.5f;
            }
        balance (left, right, n, p[125]);
        for (int start = 0; start < n; start += chunkSize)
            processChunk (left + start, right + start, std::min (chunkSize, n - start), p);
        balance (left, right, n, p[126]);
        if (midSide)
            for (int i = 0; i < n; ++i)
            {
                const float m = left[i], s = right[i];
                left[i] = m - s;
                right[i] = m + s;
            }
    }

    static void balance (float* left, float* right, int n, float pan) noexcept
    {
        const auto [gl, gr] = panGains (panFromParam (pan));
        if (gl == 1.0 && gr == 1.0)
            return;
        for (int i = 0; i < n; ++i)
        {
            left[i] *= (float) gl;
            right[i] *= (float) gr;
        }
    }

    static void swapThrough (std::vector<float>* ring, int& position, int length, float& l, float& r) noexcept
    {
        if (length <= 0 || (int) ring[0].size() < length) // not prepared yet
            return;
        std::swap (l, ring[0][(size_t) position]);
        std::swap (r, ring[1][(size_t) position]);
        position = (position + 1) % length;
    }

    void processChunk (float* left, float* right, int n, const float* p) noexcept
    {
        const bool classicPath = p[72] >= 0.5f;
        const int count = bandCount (p);
        const bool linear = isLinearPhase (p);
        if (linear && (classicPath || count == 1))
            for (int i = 0; i < n; ++i)
                swapThrough (alignRing, alignPosition, splitLatency, left[i], right[i]);
        if (classicPath)
        {
            const dsp::ClassicSettings settings { std::clamp (roundHalfAway (4.0 * clampUnit (p[73])), 0, 4),
                                                  dsp::classicDriveFromParam (p[74]),
                                                  p[75] >= 0.5f,
                                                  p[77] >= 0.5f,
                                                  p[80] >= 0.5f,
                                                  dsp::classicLowCutFromParam (p[76]),
                                                  dsp::classicToneFromParam (p[78]),
                                                  dsp::classicHighCutFromParam (p[79]),
                                                  clampUnit (p[81]),
                                                  dsp::classicOutputFromParam (p[82]),
                                                  p[159] >= 0.5f };
            if (! classicConfigured)
                classic.reset();
            if (! classicConfigured || ! (settings == classicSettings))
            {
                classic.configure (settings);
                classicSettings = settings;
                classicConfigured = true;
            }
            readouts[2] = stereoPeak (left, right, n);
            classic.process (left, right, n);
            readouts[0] = readouts[1] = 0.0f;
            readouts[3] = stereoPeak (left, right, n);
            return;
        }
        classicConfigured = false;
        const double inputDb = inputFromParam (p[28]);
        if (std::abs (inputDb) > 1e-9)
        {
            const auto g = (float) std::pow (10.0, inputDb / 20.0);
            for (int i = 0; i < n; ++i)
            {
                left[i] *= g;
                right[i] *= g;
            }
        }
        readouts[2] = stereoPeak (left, right, n);
        if (count == 1)
            processSingleBand (left, right, n, p);
        else
            processMultiband (left, right, n, p, count, linear);
        readouts[0] = readouts[1] = 0.0f;
        readouts[3] = stereoPeak (left, right, n);
    }

    void designCuts (const float* p) noexcept
    {
        const double fs = sampleRate;
        const bool wide = p[69] >= 0.5f;
        const double low = wide ? wideLowCutFromParam (p[70]) : lowCutFromParam (p[3]);
        const double high = wide ? wideHighCutFromParam (p[71]) : highCutFromParam (p[4]);
        lowCutOn = low > 0.0;
        if (lowCutOn)
            lowCut.c = passFilter (true, std::min (0.45 * fs, low), p[66] >= 0.5f ? 1.6 : 0.70710678, fs);
        highCutMode = p[67] >= 0.5f ? 2 : (wide ? 1 : 0);
        highCutOn = high > 0.0;
        if (highCutOn)
        {
            const double fc = std::min (0.45 * fs, high);
            if (highCutMode == 2)
            {
                highCutA.c = passFilter (false, fc, 1.2360679774997896 / 2.0, fs);
                highCutB.c = passFilter (false, fc, 3.2360679774997894 / 2.0, fs);
            }
            else
                highCutA.c = passFilter (false, fc, 0.70710678, fs);
            const double k = std::tan (pi * fc / fs);
            highCutFirst.c = { k / (1.0 + k), k / (1.0 + k), 0.0, (k - 1.0) / (1.0 + k), 0.0 };
        }
        const double tilt = 6.0 * toneFromParam (p[2]);
        tiltLow.c = shelf (true, 1000.0, -tilt, 0.5, fs);
        tiltHigh.c = shelf (false, 1000.0, tilt, 0.5, fs);
    }

    float highCut (float x, int ch) noexcept
    {
        if (highCutMode == 1)
            return run (highCutFirst, x, ch);
        x = run (highCutA, x, ch);
        if (highCutMode == 2)
            x = run (highCutFirst, run (highCutB, x, ch), ch);
        return x;
    }

    /** The tone tilt, then the high cut, of one output sample. */
    float outputFilters (float x, int ch) noexcept
    {
        x = run (tiltHigh, run (tiltLow, x, ch), ch);
        return highCutOn ? highCut (x, ch) : x;
    }

    void designVoice (int voice) noexcept
    {
        const double fs = sampleRate;
        switch (voice)
        {
            case 1: voicePre.c = shelf (false, 8000.0, 1.0, 0.7, fs); voicePost.c = {}; break;
            case 2: voicePre.c = shelf (false, 7000.0, 2.5, 0.7, fs); voicePost.c = shelf (true, 50.0, 1.0, 0.7, fs); break;
            case 3: voicePre.c = shelf (false, 6000.0, -2.5, 0.7, fs); voicePost.c = {}; break;
            case 4: voicePre.c = shelf (true, 60.0, -3.0, 0.7, fs); voicePost.c = shelf (false, 10000.0, 0.5, 0.7, fs); break;
            default: voicePre.c = peak (100.0, 2.5, 0.8, fs); voicePost.c = {}; break;
        }
        cachedVoice = voice;
    }

    /** Runs one channel of a band through its oversampler with the band's curve or character,
        with or without the feedback band-pass around it. */
    void shapeChannel (kelv::dsp::Oversampler& os, float* w, int n, int curve, const CharacterModel& model, BandProcessor& bp, int c) noexcept
    {
        float& z = bp.feedbackState[c];
        const auto amount = (float) bp.feedbackAmount;
        const bool character = model.character > 0;
        const auto bend = [&] (float s) { return character ? model.curve (s) : shape (curve, s); };
        if (amount > 0.0f)
        {
            const auto work = [&] (float s) {
                const float y = bend (s + amount * z);
                z = (float) runChannel (bp.feedbackFilter, y, c);
                return y;
            };
            for (int i = 0; i < n; ++i)
                w[i] = os.process (w[i], work);
        }
        else
            for (int i = 0; i < n; ++i)
                w[i] = os.process (w[i], bend);
    }

    /** After the curve: DC blocker, make-up and the character's sections and trim. */
    static float afterCurve (float x, DcBlocker& dc, double makeup, CharacterModel& model, int c) noexcept
    {
        x = (float) (dc.run (x, c) * makeup);
        if (model.character > 0)
        {
            for (int k = 0; k < model.sectionCount; ++k)
                x = run (model.sections[k], x, c);
            x *= model.trim;
        }
        return x;
    }

    void processSingleBand (float* left, float* right, int n, const float* p) noexcept
    {
        const double fs = sampleRate;
        const int factor = oversamplingFromParam (p[8]);
        for (auto& os : oversamplers)
            os.setFactor (factor);
        auto& model = models[0];
        auto& band = bands[0];
        model.configure (characterFromParam (p[127]), fs);
        const bool measuredLaw = isEffectLawMeasured (p);
        const int character = model.character;
        const int v = voiceFromParam (p[68]);
        int voice = 0, curve = std::clamp (roundHalfAway (3.0 * clampUnit (p[1])), 0, 3);
        if (character == 0 && v > 0)
        {
            voice = v;
            curve = voiceCurve (v);
        }
        const double driveDb = 36.0 * clampUnit (p[0]);
        const double punishDb = p[65] >= 0.5f ? 20.0 : 0.0;
        const double common = std::pow (10.0, (driveDb + punishDb) / 20.0);
        BandGains g;
        g.gain[0] = g.gain[1] = common;
        const auto [fL, fR] = panGains (panFromParam (p[84]));
        const bool panned = fL != 1.0 || fR != 1.0;
        if (panned)
        {
            g.gain[0] = std::pow (10.0, (fL * driveDb + punishDb) / 20.0);
            g.gain[1] = std::pow (10.0, (fR * driveDb + punishDb) / 20.0);
        }
        designCuts (p);
        if (voice > 0 && voice != cachedVoice)
            designVoice (voice);
        const bool emphasis = voice == 0 && curve == 1 && character == 0;
        emphasisPre.c = shelf (false, 3000.0, 6.0, 0.7, fs);
        emphasisPost.c = shelf (false, 3000.0, -6.0, 0.7, fs);
        const auto mix = (float) clampUnit (p[5]);
        const auto outGain = (float) std::pow (10.0, levelFromParam (p[6]) / 20.0);
        if (p[7] >= 0.5f)
        {
            if (autoGainDrive != (float) common || autoGainCurve != curve)
            {
                autoGainValue = autoGain (curve, (float) common);
                autoGainDrive = (float) common;
                autoGainCurve = curve;
            }
            g.makeup[0] = g.makeup[1] = autoGainValue;
            if (panned)
            {
                g.makeup[0] = autoGain (curve, (float) g.gain[0]);
                g.makeup[1] = autoGain (curve, (float) g.gain[1]);
            }
        }
        const double factors[2] = { fL, fR };
        if (character > 0)
            characterGains (character, character == 25 && measuredLaw, driveDb, factors, punishDb, g);

        float* io[2] = { left, right };
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < n; ++i)
            {
                float x = io[c][i];
                if (lowCutOn)
                    x = run (lowCut, x, c);
                if (voice > 0)
                    x = run (voicePre, x, c);
                if (emphasis)
                    x = run (emphasisPre, x, c);
                wet[c][i] = (float) (x * g.gain[c]);
            }
        band.configure (p, 29, fs, factor);
        for (int c = 0; c < 2; ++c)
            shapeChannel (oversamplers[c], wet[c], n, curve, model, band, c);

        const bool drop = character == 25 && measuredLaw;
        const double dropRate = std::pow (2.0, -2.0 * std::clamp (36.0 * clampUnit (p[0]) / 30.0, 0.0, 1.0));
        const bool bandWork = band.dynamics != 0.0 || band.eqActive;
        const bool bandOn = p[29] >= 0.5f;
        const bool muted = bandStateFromParam (p[30]) == 2;
        const auto [panL, panR] = panGains (panFromParam (p[88]));
        const auto bandMix = (float) clampUnit (p[14]);
        const auto bandLevel = (float) std::pow (10.0, levelFromParam (p[15]) / 20.0);

        for (int i = 0; i < n; ++i)
        {
            float s[2];
            for (int c = 0; c < 2; ++c)
                s[c] = afterCurve (wet[c][i], dcBlocker, g.makeup[c], model, c);
            if (drop)
                pitchDrops[0].process (s[0], s[1], dropRate);
            if (emphasis)
                for (int c = 0; c < 2; ++c)
                    s[c] = run (emphasisPost, s[c], c);
            if (bandWork)
                band.process (s[0], s[1], left[i], right[i]);
            for (int c = 0; c < 2; ++c)
            {
                if (voice > 0)
                    s[c] = run (voicePost, s[c], c);
                s[c] = outputFilters (s[c], c);
            }
            float dry[2] = { left[i], right[i] };
            dryRing.run (dry[0], dry[1]);
            const double pans[2] = { panL, panR };
            for (int c = 0; c < 2; ++c)
            {
                float w = s[c];
                if (measuredLaw)
                    w = ((w - dry[c]) * bandMix + dry[c]) * bandLevel;
                if (muted)
                    w = 0.0f;
                else if (! bandOn)
                    w = dry[c];
                io[c][i] = (((float) (w * pans[c]) - dry[c]) * mix + dry[c]) * outGain;
            }
        }
    }

    void designSplit (const float* p, int count, bool linear) noexcept
    {
        double freqs[5];
        int slopes[5];
        for (int k = 0; k < 5; ++k)
        {
            static constexpr int indexes[5] = { 10, 11, 12, 93, 94 };
            const double raw = crossoverFromParam (p[indexes[k]]);
            freqs[k] = k == 0 ? raw : std::max (1.05 * freqs[k - 1], raw);
            slopes[k] = crossoverSlope (p, k);
        }
        const bool changed = count != splitBands || ! std::equal (freqs, freqs + 5, splitFreqs) || ! std::equal (slopes, slopes + 5, splitSlopes);
        if (changed)
        {
            for (int k = 0; k < 5; ++k)
            {
                splitters[k].design (sampleRate, freqs[k], slopes[k]);
                for (int j = 0; j < k; ++j)
                    compensators[k][j].design (sampleRate, freqs[k], slopes[k]);
            }
            if (count != splitBands)
            {
                for (auto& s : splitters)
                    s.clear();
                for (auto& row : compensators)
                    for (auto& s : row)
                        s.clear();
                for (auto& r : bandDryRings)
                    r.clear();
            }
            splitBands = count;
            std::copy (freqs, freqs + 5, splitFreqs);
            std::copy (slopes, slopes + 5, splitSlopes);
        }
        if (linear && fftSize > 0
            && (! linearValid || count != linearBands || ! std::equal (freqs, freqs + 5, linearFreqs) || ! std::equal (slopes, slopes + 5, linearSlopes)))
        {
            linearValid = true;
            linearBands = count;
            std::copy (freqs, freqs + 5, linearFreqs);
            std::copy (slopes, slopes + 5, linearSlopes);
            for (int b = 0; b + 1 < count; ++b)
            {
                for (int m = 0; m <= fftSize / 2; ++m)
                {
                    const double h = m * sampleRate / fftSize;
                    double r = bandWeight (h, freqs[b], slopes[b]);
                    for (int j = 0; j < b; ++j)
                        r *= 1.0 - bandWeight (h, freqs[j], slopes[j]);
                    response[(size_t) m] = (float) r;
                }
                splitFilters[b].setResponse (response.data());
            }
        }
    }

    void processMultiband (float* left, float* right, int n, const float* p, int count, bool linear) noexcept
    {
        const double fs = sampleRate;
        const bool useLinear = linear && fftSize > 0;
        designSplit (p, count, useLinear);
        designCuts (p);

        for (int i = 0; i < n; ++i)
        {
            float x[2] = { left[i], right[i] };
            if (lowCutOn)
                for (int c = 0; c < 2; ++c)
                    x[c] = run (lowCut, x[c], c);
            if (useLinear)
            {
                float res[2] = { x[0], x[1] };
                swapThrough (residualRing, residualPosition, splitLatency, res[0], res[1]);
                for (int b = 0; b + 1 < count; ++b)
                {
                    float y[2] = { x[0], x[1] };
                    splitFilters[b].processSample (y[0], y[1]);
                    for (int c = 0; c < 2; ++c)
                    {
                        bandBuffer[b][c][i] = y[c];
                        res[c] -= y[c];
                    }
                }
                for (int c = 0; c < 2; ++c)
                    bandBuffer[count - 1][c][i] = res[c];
                swapThrough (alignRing, alignPosition, splitLatency, left[i], right[i]);
            }
            else
                for (int c = 0; c < 2; ++c)
                {
                    double rest = x[c];
                    for (int k = 0; k + 1 < count; ++k)
                    {
                        double lo, hi;
                        splitters[k].split (rest, c, lo, hi);
                        for (int j = 0; j < k; ++j)
                        {
                            double l2, h2;
                            compensators[k][j].split (bandBuffer[j][c][i], c, l2, h2);
                            bandBuffer[j][c][i] = (float) (l2 + h2);
                        }
                        bandBuffer[k][c][i] = (float) lo;
                        rest = hi;
                    }
                    bandBuffer[count - 1][c][i] = (float) rest;
                }
        }

        bool anySolo = false;
        for (int b = 1; b <= count; ++b)
            anySolo = anySolo || bandStateFromParam (p[bandField (b, 1)]) == 1;
        const int factor = oversamplingFromParam (p[8]);
        const bool measuredLaw = isEffectLawMeasured (p);
        const bool autoGainOn = p[7] >= 0.5f;
        const double punish = p[65] >= 0.5f ? 10.0 : 1.0;
        for (int c = 0; c < 2; ++c)
            std::fill (wet[c], wet[c] + n, 0.0f);

        for (int b = 1; b <= count; ++b)
        {
            const int index = b - 1;
            auto& bp = bands[index];
            auto& model = models[index];
            auto& dc = bandDcBlockers[index];
            float* buffer[2] = { bandBuffer[index][0], bandBuffer[index][1] };
            BandGains g;
            g.curve = std::clamp (roundHalfAway (3.0 * clampUnit (p[paramIndex (index, 0)])), 0, 3);
            const double driveDb = 36.0 * clampUnit (p[paramIndex (index, 1)]);
            g.gain[0] = g.gain[1] = std::pow (10.0, driveDb / 20.0) * punish;
            const auto mix = (float) clampUnit (p[paramIndex (index, 2)]);
            const auto level = (float) std::pow (10.0, levelFromParam (p[paramIndex (index, 3)]) / 20.0);
            if (autoGainOn)
                g.makeup[0] = g.makeup[1] = autoGain (g.curve, (float) g.gain[0]);
            const auto [fL, fR] = panGains (panFromParam (p[b <= 4 ? 83 + b : 116 + b]));
            if (fL != 1.0 || fR != 1.0)
            {
                g.gain[0] = std::pow (10.0, fL * driveDb / 20.0) * punish;
                g.gain[1] = std::pow (10.0, fR * driveDb / 20.0) * punish;
                g.makeup[0] = autoGainOn ? autoGain (g.curve, (float) g.gain[0]) : 1.0;
                g.makeup[1] = autoGainOn ? autoGain (g.curve, (float) g.gain[1]) : 1.0;
            }
            model.configure (characterFromParam (p[126 + b]), fs);
            const double factors[2] = { fL, fR };
            if (model.character > 0)
                characterGains (model.character, model.character == 25 && measuredLaw, driveDb, factors, punish > 1.0 ? 20.0 : 0.0, g);
            const auto [panL, panR] = panGains (panFromParam (p[b <= 4 ? 87 + b : 118 + b]));
            for (auto& os : bandOversamplers[index])
                os.setFactor (factor);

            for (int i = 0; i < n; ++i)
            {
                float d[2] = { buffer[0][i], buffer[1][i] };
                bandDryRings[index].run (d[0], d[1]);
                bandDryL[i] = d[0];
                bandDryR[i] = d[1];
                buffer[0][i] = (float) (buffer[0][i] * g.gain[0]);
                buffer[1][i] = (float) (buffer[1][i] * g.gain[1]);
            }
            const int first = bandField (b, 0);
            bp.configure (p, first, fs, factor);
            for (int c = 0; c < 2; ++c)
                shapeChannel (bandOversamplers[index][c], buffer[c], n, g.curve, model, bp, c);
            const bool drop = model.character == 25 && measuredLaw;
            const double dropRate = std::pow (2.0, -2.0 * std::clamp (driveDb / 30.0, 0.0, 1.0));
            const bool bandWork = bp.dynamics != 0.0 || bp.eqActive;
            const bool on = p[first] >= 0.5f;
            const int state = bandStateFromParam (p[first + 1]);
            const bool silent = state == 2 || (anySolo && state != 1);
            for (int i = 0; i < n; ++i)
            {
                float s[2];
                for (int c = 0; c < 2; ++c)
                    s[c] = afterCurve (buffer[c][i], dc, g.makeup[c], model, c);
                if (drop)
                    pitchDrops[index].process (s[0], s[1], dropRate);
                if (bandWork)
                    bp.process (s[0], s[1], bandDryL[i], bandDryR[i]);
                float out[2];
                if (silent)
                    out[0] = out[1] = 0.0f;
                else if (on)
                {
                    out[0] = (float) (panL * level * ((s[0] - bandDryL[i]) * mix + bandDryL[i]));
                    out[1] = (float) (panR * level * ((s[1] - bandDryR[i]) * mix + bandDryR[i]));
                }
                else
                {
                    out[0] = bandDryL[i];
                    out[1] = bandDryR[i];
                }
                wet[0][i] += out[0];
                wet[1][i] += out[1];
            }
        }

        const auto mix = (float) clampUnit (p[5]);
        const auto outGain = (float) std::pow (10.0, levelFromParam (p[6]) / 20.0);
        for (int i = 0; i < n; ++i)
        {
            float dry[2] = { left[i], right[i] };
            dryRing.run (dry[0], dry[1]);
            const float w0 = outputFilters (wet[0][i], 0), w1 = outputFilters (wet[1][i], 1);
            left[i] = ((w0 - dry[0]) * mix + dry[0]) * outGain;
            right[i] = ((w1 - dry[1]) * mix + dry[1]) * outGain;
        }
    }

    /** Parameter index of field 0..8 (on .. dynamics) of band b (1..6). */
    static int bandField (int b, int field) noexcept { return (b <= 4 ? 9 * b + 20 : 9 * b + 58) + field; }

    double sampleRate = 44100.0;
    kelv::dsp::Oversampler oversamplers[2];
    DryRing dryRing;
    dsp::ClassicSaturator classic;
    dsp::ClassicSettings classicSettings;
    bool classicConfigured = false;
    StereoBiquad lowCut, emphasisPre, emphasisPost, tiltLow, tiltHigh, highCutA, highCutB, highCutFirst, voicePre, voicePost;
    bool lowCutOn = false, highCutOn = false;
    int highCutMode = 0, cachedVoice = -1;
    DcBlocker dcBlocker;
    float wet[2][chunkSize] {};
    float autoGainValue = 1.0f, autoGainDrive = -1.0f;
    int autoGainCurve = -1;
    CrossoverFilter splitters[5], compensators[5][4];
    kelv::dsp::Oversampler bandOversamplers[6][2];
    double splitFreqs[5] {};
    int splitSlopes[5] {}, splitBands = 0;
    DryRing bandDryRings[6];
    DcBlocker bandDcBlockers[6];
    float bandBuffer[6][2][chunkSize] {};
    float bandDryL[chunkSize] {}, bandDryR[chunkSize] {};
    BandProcessor bands[6];
    CharacterModel models[6];
    kelv::peqdr::FftFilter splitFilters[5];
    std::vector<float> response;
    std::vector<float> alignRing[2], residualRing[2];
    int alignPosition = 0, residualPosition = 0, fftSize = 0, splitLatency = 0;
    int linearBands = 0;
    double linearFreqs[5] {};
    int linearSlopes[5] {};
    bool linearValid = false;
    std::atomic<bool> linearLatency { false };
    PitchDrop pitchDrops[6];
    double lfoPhase[2] {}, envelope = 0.0;
    float modulatedParams[192] {};
    float readouts[4] {};
};
} // namespace

float autoGain (int curve, float gain) noexcept
{
    double x[64], y[64], mean = 0.0, ein = 0.0, eout = 0.0;
    for (int m = 0; m < 64; ++m)
    {
        x[m] = 0.25 * std::sin (2.0 * pi * (m + 0.5) / 64.0);
        y[m] = shape (curve, (float) (x[m] * gain));
        mean += y[m];
        ein += x[m] * x[m];
    }
    mean /= 64.0;
    for (int m = 0; m < 64; ++m)
        eout += (y[m] - mean) * (y[m] - mean);
    return eout > 1e-12 ? (float) std::sqrt (ein / eout) : 1.0f;
}

std::unique_ptr<Effect> createSaturator (const float* params)
{
    return std::make_unique<Saturator> (params);
}
} // namespace kelv::mixsuite::ember
