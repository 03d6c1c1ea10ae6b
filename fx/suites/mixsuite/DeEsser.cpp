#include "fx/suites/mixsuite/DeEsser.h"

#include "fx/suites/mixsuite/ChannelBlock.h"
#include "fx/suites/mixsuite/MixHiss.h"
#include "fx/suites/mixsuite/MixParams.h"
#include "fx/suites/mixsuite/Oversampler.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace kelv::mixsuite::hush
{
namespace
{
constexpr double pi = 3.14159265358979323846;
constexpr int maxBlock = 1024;

/** A delay of up to 4095 samples per channel; 0 passes the input through. */
struct StereoDelay
{
    float left[4096] {}, right[4096] {};
    int writePos = 0;
    int delay = 0;

    void clear() noexcept
    {
        std::memset (left, 0, sizeof (left));
        std::memset (right, 0, sizeof (right));
        writePos = 0;
    }

    void run (float inL, float inR, float& outL, float& outR) noexcept
    {
        left[writePos] = inL;
        right[writePos] = inR;
        const int at = (writePos - delay + 4096) & 4095;
        outL = left[at];
        outR = right[at];
        writePos = (writePos + 1) & 4095;
    }
};

constexpr int highPassType = 0, lowPassType = 1, bandPassType = 2;

dsp::BiquadCoefs designSection (int type, double fc, double sr, double divisor = 1.41421356) noexcept
{
    const double w = 2.0 * pi * fc / sr, cw = std::cos (w), sw = std::sin (w);
    if (type == 2)
    {
        const double alpha = sw / 2.8;
        return dsp::normalise (alpha, 0.0, -alpha, 1.0 + alpha, -2.0 * cw, 1.0 - alpha);
    }
    const double alpha = sw / divisor;
    if (type == 0)
        return dsp::normalise ((1.0 + cw) / 2.0, -(1.0 + cw), (1.0 + cw) / 2.0, 1.0 + alpha, -2.0 * cw, 1.0 - alpha);
    return dsp::normalise ((1.0 - cw) / 2.0, 1.0 - cw, (1.0 - cw) / 2.0, 1.0 + alpha, -2.0 * cw, 1.0 - alpha);
}

float dbToGain (double db) noexcept { return (float) std::pow (10.0, db / 20.0); }

void balance (float* left, float* right, int n, double p) noexcept
{
    if (p == 0.0)
        return;
    float* side = p > 0.0 ? left : right;
    const auto g = (float) (1.0 - std::min (std::abs (p), 1.0));
    for (int i = 0; i < n; ++i)
        side[i] *= g;
}


struct ClassicSplitSettings
{
    double frequency = 6000.0, thresholdDb = -40.0;
    bool bandDetector = false, wideband = false, listen = false;
    double outputDb = 0.0;
};

/** The "classic split" voicing: a linked power detector above the frequency, a soft curve with a
    fixed ratio and ceiling, and a gain on the whole signal or above a first-order split. */
struct ClassicSplitEngine
{
    double sampleRate = 48000.0;
    double designedFrequency = -1.0;
    float levelDb = -120.0f;
    bool designedBand = false;
    StereoBiquad highPassA, highPassB, lowPassC, lowPassD;
    double splitB = 0.0, splitA1 = 0.0, splitX1[2] {}, splitY1[2] {};
    double env = 0.0, grDb = 0.0;
    float maxGrDb = 0.0f;

    void init (double rate) noexcept
    {
        sampleRate = rate;
        designedFrequency = -1.0;
        clear();
    }

    void clear() noexcept
    {
        for (auto* b : { &highPassA, &highPassB, &lowPassC, &lowPassD })
            b->clear();
        splitX1[0] = splitX1[1] = splitY1[0] = splitY1[1] = 0.0;
        env = grDb = 0.0;
    }

    void design (const ClassicSplitSettings& s) noexcept
    {
        const double f = std::clamp (s.frequency, 2000.0, 16000.0);
        if (f == designedFrequency && s.bandDetector == designedBand)
            return;
        designedFrequency = f;
        designedBand = s.bandDetector;
        const double r = f / 5506.0, sr = sampleRate;
        highPassA.c = highPassB.c = designSection (highPassType, std::min (0.49 * sr, 1.012 * f * std::pow (r, -0.0353)), sr, 1.41421356);
        lowPassC.c = lowPassD.c = designSection (lowPassType, std::min (0.49 * sr, 1.8435 * f * std::pow (r, -0.139)), sr, 1.36);
        const double t = std::tan (pi * std::min (0.45 * sr, 0.3306 * f * std::pow (r, 0.0491)) / sr);
        splitB = t / (1.0 + t);
        splitA1 = (t - 1.0) / (1.0 + t);
    }

    void process (float* left, float* right, int n, const ClassicSplitSettings& s) noexcept
    {
        design (s);
        const double thr = std::clamp (s.thresholdDb, -80.0, 0.0);
        const double att = std::exp (-1000.0 / (0.3027 * sampleRate)), rel = std::exp (-1000.0 / (12.1503 * sampleRate));
        const auto outGain = (float) std::pow (10.0, s.outputDb / 20.0);
        const double offset = (thr - 0.6009) - 0.0097 * (24.2 + thr);
        double maxLevel = -200.0, maxGr = 0.0;
        float* io[2] = { left, right };
        for (int i = 0; i < n; ++i)
        {
            float e[2];
            for (int c = 0; c < 2; ++c)
            {
                e[c] = (float) runChannel (highPassB, (float) runChannel (highPassA, io[c][i], c), c);
                if (s.bandDetector)
                    e[c] = (float) runChannel (lowPassD, (float) runChannel (lowPassC, e[c], c), c);
            }
            const double power = 0.5 * ((double) e[0] * e[0] + (double) e[1] * e[1]);
            env += (power - env) * (1.0 - (power > env ? att : rel));
            const double level = 10.0 * std::log10 (std::max (1e-24, env)) - offset;
            const double soft = level > 37.791 ? level : 1.2597 * std::log (1.0 + std::exp (level / 1.2597));
            grDb = std::min (0.8594933329586489 * soft, 25.6);
            const double g = std::pow (10.0, -grDb / 20.0);
            for (int c = 0; c < 2; ++c)
            {
                const float x = io[c][i];
                float y;
                if (s.listen)
                    y = e[c];
                else if (s.wideband)
                    y = (float) (g * x);
                else
                {
                    const double lp = splitB * (x + splitX1[c]) - splitA1 * splitY1[c];
                    splitX1[c] = x;
                    splitY1[c] = lp;
                    y = (float) (lp + g * (x - lp));
                }
                io[c][i] = y * outGain;
            }
            maxLevel = std::max (maxLevel, level);
            maxGr = std::max (maxGr, grDb);
        }
        maxGrDb = (float) maxGr;
        levelDb = (float) (thr + maxLevel);
    }
};

struct VocalSettings
{
    double thresholdDb = -30, rangeDb = 12, frequency = 6000, lowPass = 20000, lookaheadMs = 2;
    bool lookahead = true, wideband = false, listen = false, stereoOptions = false, linkOnlySide = false;
    double link = 1, linkOnly = 0;
    bool vocal = true;
};

/** The vocal and allround engine: a fixed 15 ms delay, a band-against-lows detector with a gate
    in vocal mode, and a linear reduction above the threshold. */
struct VocalEngine
{
    struct Detector
    {
        StereoBiquad bandHigh1, bandHigh2, bandLow1, bandLow2, lowBand1, lowBand2;
        double bandPeak = 0, bandAvg = 0, lowAvg = 0, grDb = 0;
        bool gateOpen = false;
        float level[4096] {}, ratio[4096] {};

        float band (float x, int lane) noexcept
        {
            x = (float) runChannel (bandHigh1, x, lane);
            x = (float) runChannel (bandHigh2, x, lane);
            x = (float) runChannel (bandLow1, x, lane);
            return (float) runChannel (bandLow2, x, lane);
        }

        void clear() noexcept
        {
            for (auto* b : { &bandHigh1, &bandHigh2, &bandLow1, &bandLow2, &lowBand1, &lowBand2 })
                b->clear();
            bandPeak = bandAvg = lowAvg = grDb = 0.0;
            gateOpen = false;
            std::fill (std::begin (level), std::end (level), -300.0f);
            std::fill (std::begin (ratio), std::end (ratio), -300.0f);
        }

        void analyse (float u, std::uint64_t count, double kAttack, double kRelease, double kAverage) noexcept
        {
            const float w = band (u, 0);
            const auto low = (float) runChannel (lowBand2, (float) runChannel (lowBand1, u, 0), 0);
            const double q = (double) w * w;
            const double k = q > bandPeak ? kAttack : kRelease;
            bandPeak = k * bandPeak + (1.0 - k) * q;
            bandAvg = kAverage * bandAvg + (1.0 - kAverage) * q;
            lowAvg = kAverage * lowAvg + (1.0 - kAverage) * (double) low * low;
            level[count & 4095] = (float) (10.0 * std::log10 (2.0 * bandPeak + 1e-30));
            ratio[count & 4095] = (float) (10.0 * std::log10 ((bandAvg + 1e-30) / (lowAvg + 1e-30)));
        }
    };

    double sampleRate = 48000.0;
    double designedHigh = -1.0, designedLow = -1.0;
    int latency = 720;
    Detector first, second;
    StereoBiquad splitLeft, splitRight;
    float audioLeft[4096] {}, audioRight[4096] {};
    std::uint64_t count = 0;
    float maxGrDb = 0.0f, maxLevelDb = -120.0f;

    void init (double rate) noexcept
    {
        sampleRate = rate > 0.0 ? rate : 48000.0;
        const int l = std::min (2048, (int) std::lround (0.015 * sampleRate));
        latency = l < 2 ? 1 : l;
        designedHigh = designedLow = -1.0;
        clear();
    }

    void clear() noexcept
    {
        first.clear();
        second.clear();
        splitLeft.clear();
        splitRight.clear();
        std::fill (std::begin (audioLeft), std::end (audioLeft), 0.0f);
        std::fill (std::begin (audioRight), std::end (audioRight), 0.0f);
        count = 0;
        maxGrDb = 0.0f;
    }

    void design (const VocalSettings& s) noexcept
    {
        const double sr = sampleRate;
        const double a = std::clamp (s.frequency, 1000.0, 0.45 * sr);
        const double b = s.lowPass < a ? a : std::min (s.lowPass, 0.45 * sr);
        if (a == designedHigh && b == designedLow)
            return;
        designedHigh = a;
        designedLow = b;
        first.bandHigh1.c = designSection (highPassType, a, sr, 1.0823922);
        first.bandHigh2.c = designSection (highPassType, a, sr, 2.61312592);
        first.bandLow1.c = designSection (lowPassType, b, sr, 1.0823922);
        first.bandLow2.c = designSection (lowPassType, b, sr, 2.61312592);
        first.lowBand1.c = designSection (lowPassType, a, sr, 1.0823922);
        first.lowBand2.c = designSection (lowPassType, a, sr, 2.61312592);
        splitLeft.c = splitRight.c = designSection (lowPassType, a, sr);
        StereoBiquad* from[6] = { &first.bandHigh1, &first.bandHigh2, &first.bandLow1, &first.bandLow2, &first.lowBand1, &first.lowBand2 };
        StereoBiquad* to[6] = { &second.bandHigh1, &second.bandHigh2, &second.bandLow1, &second.bandLow2, &second.lowBand1, &second.lowBand2 };
        for (int i = 0; i < 6; ++i)
        {
            to[i]->c = from[i]->c;
            to[i]->clear();
        }
    }

    void process (float* left, float* right, int n, const VocalSettings& s) noexcept
    {
        design (s);
        const double sr = sampleRate;
        const auto k = [sr] (double t) { return std::exp (-1.0 / (t * sr)); };
        const double peakAttack = k (0.00001), peakRelease = k (0.00171), grAttack = k (0.00295), grRelease = k (0.001765), average = k (0.0002683);
        const double thr = std::clamp (s.thresholdDb, -60.0, 0.0);
        const double span = s.vocal ? std::max (0.1 - thr, 1.0) : 0.1 - thr;
        const double offset = s.vocal ? 4.1 : 7.2 * std::log10 (7000.0 / std::max (designedLow - designedHigh, 100.0)) + 5.3;
        const double range = std::clamp (s.rangeDb, 0.0, 24.0);
        const double openLevel = thr + 3.9, closeLevel = thr - 4.1;
        int lookaheadSamples = 0;
        if (s.lookahead)
        {
            const double seconds = s.lookaheadMs < 0.0 ? 0.00008 : (std::min (s.lookaheadMs, 15.0) + 0.08) * 0.001;
            lookaheadSamples = std::clamp ((int) std::lround (sr * seconds), 0, latency);
        }
        const double e = clampUnit (s.link), lo = clampUnit (s.linkOnly);
        const bool cross = s.stereoOptions && e < 1.0;
        const bool linkOnlyMode = s.stereoOptions && ! cross && lo > 0.0;
        const bool twoDetectors = cross || (linkOnlyMode && s.linkOnlySide);
        double maxGr = 0.0, maxLevel = -300.0;

        const auto judge = [&] (Detector& d, std::uint64_t p, std::uint64_t la) {
            const double level = d.level[la & 4095], ratio = d.ratio[p & 4095];
            if (! s.vocal)
                d.gateOpen = true;
            else if (d.gateOpen)
            {
                if (level < closeLevel || ratio < -2.263)
                    d.gateOpen = false;
            }
            else if (level >= openLevel && ratio >= -7.054)
                d.gateOpen = true;
            const double target = d.gateOpen ? std::clamp ((level + offset - thr) * range / span, 0.0, range) : 0.0;
            d.grDb = target > d.grDb ? grAttack * d.grDb + (1.0 - grAttack) * target : grRelease * d.grDb + (1.0 - grRelease) * target;
            maxLevel = std::max (maxLevel, level);
            maxGr = std::max (maxGr, d.grDb);
        };

        for (int i = 0; i < n; ++i)
        {
            const float xl = left[i], xr = right[i];
            const float m = 0.5f * (xl + xr), sd = 0.5f * (xl - xr);
            float u[2] = { m, m };
            if (cross)
            {
                u[0] = (float) (xl * (1.0 - e / 2.0) + xr * e / 2.0);
                u[1] = (float) (xr * (1.0 - e / 2.0) + xl * e / 2.0);
            }
            else if (linkOnlyMode && s.linkOnlySide)
            {
                u[0] = (float) (m * (1.0 - lo) - sd * lo);
                u[1] = (float) (m * (1.0 - lo) + sd * lo);
            }
            first.analyse (u[0], count, peakAttack, peakRelease, average);
            if (twoDetectors)
                second.analyse (u[1], count, peakAttack, peakRelease, average);
            audioLeft[count & 4095] = xl;
            audioRight[count & 4095] = xr;

            float xd[2] = { 0.0f, 0.0f };
            double g1 = 1.0, g2 = 1.0;
            if (count >= (std::uint64_t) latency)
            {
                const std::uint64_t pos = count - (std::uint64_t) latency;
                judge (first, pos, pos + (std::uint64_t) lookaheadSamples);
                g1 = g2 = std::pow (10.0, -first.grDb / 20.0);
                if (twoDetectors)
                {
                    judge (second, pos, pos + (std::uint64_t) lookaheadSamples);
                    g2 = std::pow (10.0, -second.grDb / 20.0);
                }
                xd[0] = audioLeft[pos & 4095];
                xd[1] = audioRight[pos & 4095];
            }

            float out[2];
            if (s.listen)
                out[0] = out[1] = first.band (xd[0], 1);
            else if (! cross && ! linkOnlyMode)
            {
                if (s.wideband)
                {
                    out[0] = (float) (xd[0] * g1);
                    out[1] = (float) (xd[1] * g1);
                }
                else
                {
                    const auto lpL = (float) runChannel (splitLeft, xd[0], 0);
                    const auto lpR = (float) runChannel (splitRight, xd[1], 1);
                    out[0] = (float) (lpL + g1 * (xd[0] - lpL));
                    out[1] = (float) (lpR + g1 * (xd[1] - lpR));
                }
            }
            else
            {
                float band[2] = { xd[0], xd[1] };
                if (! s.wideband)
                {
                    band[0] = xd[0] - (float) runChannel (splitLeft, xd[0], 0);
                    band[1] = xd[1] - (float) runChannel (splitRight, xd[1], 1);
                }
                if (cross)
                {
                    out[0] = (float) (xd[0] + band[0] * (g1 - 1.0));
                    out[1] = (float) (xd[1] + band[1] * (g2 - 1.0));
                }
                else if (! s.linkOnlySide)
                {
                    const double bm = 0.5 * (band[0] + band[1]);
                    out[0] = (float) (xd[0] + (g1 - 1.0) * (band[0] * (1.0 - lo) + bm * lo));
                    out[1] = (float) (xd[1] + (g1 - 1.0) * (band[1] * (1.0 - lo) + bm * lo));
                }
                else
                {
                    const double bs = 0.5 * (band[0] - band[1]);
                    out[0] = (float) (xd[0] + (g1 - 1.0) * (band[0] * (1.0 - lo) + bs * lo));
                    out[1] = (float) (xd[1] + (g2 - 1.0) * (band[1] * (1.0 - lo) - bs * lo));
                }
            }
            left[i] = out[0];
            right[i] = out[1];
            ++count;
        }
        maxGrDb = (float) maxGr;
        maxLevelDb = (float) maxLevel;
    }
};

enum FilterIndex
{
    detector,
    detectorLowPass,
    listenBand,
    listenLowPass,
    splitLow,
    midLow1,
    midLow2,
    topHigh1,
    topHigh2
};

class DeEsser final : public Effect
{
public:
    explicit DeEsser (const float* params)
    {
        lookaheadMsRequested = params != nullptr ? lookaheadFromParam (params[12]) : defaultLookaheadMs;
        if (params != nullptr)
        {
            const bool ext = params[22] >= 0.5f && params[9] < 0.5f;
            vocalActive = params[19] >= 0.5f ? params[9] < 0.5f : (params[10] >= 0.5f && ext);
        }
    }

    void prepare (double rate) noexcept override
    {
        sampleRate = rate > 0.0 ? rate : 44100.0;
        lookaheadMs = lookaheadMsRequested;
        setDelay();
        classicSplit.init (sampleRate);
        vocal.init (sampleRate);
        reset();
    }

    void reset() noexcept override
    {
        audioDelay.clear();
        sidechainDelay.clear();
        for (auto& f : filters)
            f.clear();
        linkedEnv = linkedGr = wideEnv = 0.0;
        env[0] = env[1] = gr[0] = gr[1] = 0.0;
        for (auto& os : oversamplers)
            os.reset();
        classicSplit.clear();
        vocal.clear();
    }

    void setSidechain (const float* left, const float* right) noexcept override
    {
        sidechainLeft = left;
        sidechainRight = right;
    }

    float readout (int index) const noexcept override { return index >= 0 && index < 4 ? readouts[index] : 0.0f; }

    int latencySamples() const noexcept override
    {
        if (vocalActive)
            return vocal.latency;
        if (classicActive)
            return 0;
        return audioDelay.delay + (oversamplingFactor >= 2 ? kelv::dsp::Oversampler::latency() : 0);
    }

    void process (float* left, float* right, int numSamples, const float* params, double) noexcept override
    {
        if (numSamples <= 0)
        {
            std::fill (std::begin (readouts), std::end (readouts), 0.0f);
            return;
        }
        const float* entryLeft = sidechainLeft;
        const float* entryRight = sidechainRight;
        const bool chained = entryLeft != nullptr && entryRight != nullptr;
        for (int start = 0; start < numSamples; start += maxBlock)
        {
            if (chained)
            {
                sidechainLeft = entryLeft + start;
                sidechainRight = entryRight + start;
            }
            processBlock (left + start, right + start, std::min (maxBlock, numSamples - start), params);
        }
        sidechainLeft = sidechainRight = nullptr;
    }

private:
    void setDelay() noexcept
    {
        const int d = std::clamp ((int) std::lround (lookaheadMs * 0.001 * sampleRate), 0, 4095);
        audioDelay.delay = sidechainDelay.delay = d;
    }

    static double gainLawDb (float v, bool basic) noexcept { return gainFromParam (v, ! basic); }

    void processBlock (float* left, float* right, int n, const float* p) noexcept
    {
        const double ms = lookaheadFromParam (p[12]);
        if (std::abs (ms - lookaheadMs) > 1e-9)
        {
            lookaheadMs = ms;
            setDelay();
        }
        const bool classicVoicing = p[9] >= 0.5f;
        const bool ext = p[22] >= 0.5f && ! classicVoicing;
        const double inputDb = gainLawDb (p[16], ! ext);
        if (inputDb != 0.0)
        {
            const float g = dbToGain (inputDb);
            for (int i = 0; i < n; ++i)
            {
                left[i] *= g;
                right[i] *= g;
            }
        }
        balance (left, right, n, panFromParam (p[20]));
        readouts[2] = stereoPeak (left, right, n);

        const int factor = classicVoicing ? 1 : oversamplingFactor_ (p[18]);
        if (factor != oversamplingFactor)
        {
            oversamplingFactor = factor;
            for (auto& os : oversamplers)
            {
                os.setFactor (factor >= 3 ? factor : 2);
                os.reset();
            }
        }

        vocalActive = p[19] >= 0.5f ? ! classicVoicing : (p[10] >= 0.5f && ext);
        const double outputDb = gainLawDb (p[8], ! ext);
        if (vocalActive)
        {
            VocalSettings settings;
            settings.thresholdDb = thresholdFromParam (p[1]);
            settings.rangeDb = rangeFromParam (p[2]);
            settings.frequency = freqFromParam (p[0], ext);
            settings.lowPass = p[11] < 0.999f ? wideFreqFromParam (p[11]) : 20000.0;
            settings.lookaheadMs = lookaheadFromParam (p[12]);
            settings.lookahead = p[6] >= 0.5f;
            settings.wideband = p[3] >= 0.5f;
            settings.listen = p[5] >= 0.5f;
            settings.stereoOptions = ext;
            settings.linkOnlySide = ext && p[24] >= 0.5f;
            settings.link = ext ? clampUnit (p[13]) : 1.0;
            settings.linkOnly = ext && settings.link >= 1.0 ? clampUnit (p[23]) : 0.0;
            settings.vocal = p[19] >= 0.5f;
            vocal.process (left, right, n, settings);
            if (outputDb != 0.0)
            {
                const float g = dbToGain (outputDb);
                for (int i = 0; i < n; ++i)
                {
                    left[i] *= g;
                    right[i] *= g;
                }
            }
            readouts[0] = std::clamp (vocal.maxGrDb / 30.0f, 0.0f, 1.0f);
            readouts[1] = std::clamp ((vocal.maxLevelDb + 60.0f) / 60.0f, 0.0f, 1.0f);
            readouts[3] = stereoPeak (left, right, n);
        }
        else if ((classicActive = classicVoicing))
        {
            ClassicSplitSettings settings;
            settings.frequency = roundFreqFromParam (p[0]);
            settings.thresholdDb = classicThresholdFromParam (p[1]);
            settings.bandDetector = p[4] >= 0.5f;
            settings.wideband = p[3] >= 0.5f;
            settings.listen = p[5] >= 0.5f;
            settings.outputDb = outputDb;
            classicSplit.process (left, right, n, settings);
            readouts[0] = std::clamp (classicSplit.maxGrDb / 30.0f, 0.0f, 1.0f);
            readouts[1] = std::clamp ((classicSplit.levelDb + 60.0f) / 60.0f, 0.0f, 1.0f);
            readouts[3] = stereoPeak (left, right, n);
        }
        else
            processModern (left, right, n, p, ext, factor, outputDb);
        balance (left, right, n, panFromParam (p[21]));
        sidechainLeft = sidechainRight = nullptr;
    }

    static int oversamplingFactor_ (float v) noexcept { return kelv::mixsuite::hush::oversamplingFactor (v); }

    float filter (FilterIndex f, float x, int lane) noexcept { return (float) runChannel (filters[f], x, lane); }

    void processModern (float* left, float* right, int n, const float* p, bool ext, int factor, double outputDb) noexcept
    {
        const double sr = sampleRate;
        const double f = std::min (freqFromParam (p[0], ext), 0.45 * sr);
        filters[detector].c = designSection (p[4] >= 0.5f ? bandPassType : highPassType, f, sr);
        filters[listenBand].c = filters[detector].c;
        filters[splitLow].c = designSection (lowPassType, f, sr);
        const bool lowPassOn = p[11] < 0.999f;
        if (lowPassOn)
        {
            const double lp = std::min (0.45 * sr, std::max (wideFreqFromParam (p[11]), 1.05 * f));
            filters[detectorLowPass].c = filters[listenLowPass].c = filters[midLow1].c = designSection (lowPassType, lp, sr);
            filters[topHigh1].c = designSection (highPassType, lp, sr);
            filters[midLow2].c = filters[midLow1].c;
            filters[topHigh2].c = filters[topHigh1].c;
        }
        const double thr = thresholdFromParam (p[1]);
        const double range = rangeFromParam (p[2]);
        const double rel = std::exp (-1.0 / (releaseFromParam (p[7]) * 0.001 * sr));
        const bool lookahead = p[6] >= 0.5f;
        const double ta = lookahead ? std::max (0.03, lookaheadMs) / 3.0 : 0.5;
        const double att = std::exp (-1.0 / (ta * 0.001 * sr));
        const double link = clampUnit (p[13]);
        const double linkOnly = link >= 1.0 ? clampUnit (p[23]) : 0.0;
        const bool sideMode = p[24] >= 0.5f;
        const float outGain = dbToGain (outputDb);
        const bool sideChain = p[15] >= 0.5f && sidechainLeft != nullptr && sidechainRight != nullptr;
        const bool linkMid = p[14] >= 0.5f;
        const bool basicLinked = ! ext && (linkMid || link >= 1.0);
        const bool extTwo = ext && (link < 1.0 || (linkOnly > 0.0 && sideMode));
        const bool allround = p[10] >= 0.5f;
        const bool listen = p[5] >= 0.5f;
        const bool wideband = p[3] >= 0.5f;
        const bool oversampled = factor >= 2;
        double maxGr = 0.0, maxEnv = 0.0;

        const auto gainComputer = [&] (double level, double& e, double& g) {
            e = level > e ? level : rel * e + (1.0 - rel) * level;
            double over = 20.0 * std::log10 (std::max (1e-12, e)) - thr;
            if (allround)
                over -= 0.5 * std::max (0.0, 20.0 * std::log10 (std::max (1e-12, wideEnv)) - 20.0 * std::log10 (std::max (1e-12, e)) - 6.0);
            const double y = over > 3.0 ? over : (over > -3.0 ? (over + 3.0) * (over + 3.0) / 12.0 : 0.0);
            const double target = std::min (range, y);
            g = target > g ? att * g + (1.0 - att) * target : rel * g + (1.0 - rel) * target;
            maxGr = std::max (maxGr, g);
            maxEnv = std::max (maxEnv, e);
        };
        const auto detect = [&] (float x, int lane) {
            float y = filter (detector, x, lane);
            if (lowPassOn)
                y = filter (detectorLowPass, y, lane);
            return y;
        };

        for (int i = 0; i < n; ++i)
        {
            float d[2];
            audioDelay.run (left[i], right[i], d[0], d[1]);
            float pIn[2] = { left[i], right[i] };
            if (sideChain)
            {
                float scd[2];
                sidechainDelay.run (sidechainLeft[i], sidechainRight[i], scd[0], scd[1]);
                if (lookahead)
                {
                    pIn[0] = sidechainLeft[i];
                    pIn[1] = sidechainRight[i];
                }
                else
                {
                    pIn[0] = scd[0];
                    pIn[1] = scd[1];
                }
            }
            else if (! lookahead)
            {
                pIn[0] = d[0];
                pIn[1] = d[1];
            }

            if (allround)
            {
                const double w = std::max (std::abs (pIn[0]), std::abs (pIn[1]));
                wideEnv = w > wideEnv ? w : rel * wideEnv + (1.0 - rel) * w;
            }

            double gL, gR;
            if (! ext)
            {
                double levelL, levelR;
                if (linkMid)
                    levelL = levelR = std::abs (detect (0.5f * (pIn[0] + pIn[1]), 0));
                else
                {
                    levelL = std::abs (detect (pIn[0], 0));
                    levelR = std::abs (detect (pIn[1], 1));
                }
                if (basicLinked)
                {
                    gainComputer (std::max (levelL, levelR), linkedEnv, linkedGr);
                    gL = gR = std::pow (10.0, -linkedGr / 20.0);
                }
                else
                {
                    const double loud = std::max (levelL, levelR);
                    gainComputer (levelL * (1.0 - link) + loud * link, env[0], gr[0]);
                    gainComputer (levelR * (1.0 - link) + loud * link, env[1], gr[1]);
                    gL = std::pow (10.0, -gr[0] / 20.0);
                    gR = std::pow (10.0, -gr[1] / 20.0);
                }
            }
            else
            {
                const double m = 0.5 * (pIn[0] + pIn[1]), s = 0.5 * (pIn[0] - pIn[1]);
                float u[2];
                if (extTwo && link < 1.0)
                {
                    u[0] = (float) (pIn[0] * (1.0 - link / 2.0) + pIn[1] * link / 2.0);
                    u[1] = (float) (pIn[1] * (1.0 - link / 2.0) + pIn[0] * link / 2.0);
                }
                else if (extTwo)
                {
                    u[0] = (float) (m * (1.0 - linkOnly) - s * linkOnly);
                    u[1] = (float) (m * (1.0 - linkOnly) + s * linkOnly);
                }
                else
                    u[0] = u[1] = (float) m;
                gainComputer (std::abs (detect (u[0], 0)), env[0], gr[0]);
                gL = std::pow (10.0, -gr[0] / 20.0);
                if (extTwo)
                {
                    gainComputer (std::abs (detect (u[1], 1)), env[1], gr[1]);
                    gR = std::pow (10.0, -gr[1] / 20.0);
                }
                else
                {
                    detect (u[1], 1); // the second lane keeps its state in step
                    gR = gL;
                }
            }

            float out[2];
            if (listen)
            {
                for (int c = 0; c < 2; ++c)
                {
                    float y = filter (listenBand, d[c], c);
                    out[c] = lowPassOn ? filter (listenLowPass, y, c) : y;
                }
            }
            else
            {
                const double g[2] = { gL, gR };
                float full[2], band[2];
                for (int c = 0; c < 2; ++c)
                {
                    if (wideband)
                    {
                        full[c] = band[c] = d[c];
                        continue;
                    }
                    const float low = filter (splitLow, d[c], c);
                    const float high = d[c] - low;
                    if (lowPassOn)
                    {
                        const float mid = filter (midLow2, filter (midLow1, high, c), c);
                        const float top = filter (topHigh2, filter (topHigh1, high, c), c);
                        if (ext)
                        {
                            full[c] = low + mid + top;
                            band[c] = mid;
                        }
                        else
                        {
                            full[c] = low + top; // the mid part gets the gain below
                            band[c] = mid;
                        }
                    }
                    else
                    {
                        full[c] = low;
                        band[c] = high;
                        if (ext)
                            full[c] = d[c];
                    }
                }
                if (! ext)
                {
                    for (int c = 0; c < 2; ++c)
                    {
                        if (oversampled)
                        {
                            blockBand[c][i] = band[c];
                            blockGain[c][i] = (float) (g[c] - 1.0);
                            out[c] = d[c];
                        }
                        else
                            out[c] = wideband ? (float) (d[c] * g[c]) : (float) (full[c] + band[c] * g[c]);
                    }
                }
                else
                {
                    float delta[2];
                    if (linkOnly <= 0.0)
                    {
                        delta[0] = (float) (band[0] * (gL - 1.0));
                        delta[1] = (float) (band[1] * (gR - 1.0));
                    }
                    else if (! sideMode)
                    {
                        const double bm = 0.5 * (band[0] + band[1]);
                        delta[0] = (float) ((gL - 1.0) * (band[0] * (1.0 - linkOnly) + bm * linkOnly));
                        delta[1] = (float) ((gL - 1.0) * (band[1] * (1.0 - linkOnly) + bm * linkOnly));
                    }
                    else
                    {
                        const double bs = 0.5 * (band[0] - band[1]);
                        delta[0] = (float) ((gL - 1.0) * (band[0] * (1.0 - linkOnly) + bs * linkOnly));
                        delta[1] = (float) ((gR - 1.0) * (band[1] * (1.0 - linkOnly) - bs * linkOnly));
                    }
                    for (int c = 0; c < 2; ++c)
                    {
                        if (oversampled)
                        {
                            blockBand[c][i] = delta[c];
                            blockGain[c][i] = 1.0f;
                            out[c] = full[c];
                        }
                        else
                            out[c] = full[c] + delta[c];
                    }
                }
            }
            left[i] = out[0] * outGain;
            right[i] = out[1] * outGain;
        }

        if (oversampled)
            runOversampledStage (left, right, n, listen, outGain);

        readouts[0] = (float) std::clamp (maxGr / 30.0, 0.0, 1.0);
        readouts[1] = (float) std::clamp ((20.0 * std::log10 (std::max (1e-12, maxEnv)) + 60.0) / 60.0, 0.0, 1.0);
        readouts[3] = stereoPeak (left, right, n);
    }

    /** Adds the reduced band at the high rate, so the fast-moving gain creates no aliasing. */
    void runOversampledStage (float* left, float* right, int n, bool listen, float outGain) noexcept
    {
        float* io[2] = { left, right };
        const int cap = oversamplingFactor * n;
        for (int ch = 0; ch < 2; ++ch)
        {
            if (listen)
            {
                const auto through = [] (float v) { return v; };
                for (int i = 0; i < n; ++i)
                    io[ch][i] = oversamplers[ch].process (io[ch][i], through);
                continue;
            }
            int k1 = 0, k2 = 0, k3 = 0;
            float* bandCapture = bandUp[ch];
            float* gainCapture = gainUp[ch];
            const auto captureBand = [&] (float v) {
                bandCapture[std::min (k1++, cap - 1)] = v;
                return 0.0f;
            };
            const auto captureGain = [&] (float v) {
                gainCapture[std::min (k2++, cap - 1)] = v;
                return 0.0f;
            };
            const auto combine = [&] (float v) {
                const int k = std::min (k3++, cap - 1);
                return v + bandCapture[k] * gainCapture[k] * outGain;
            };
            for (int i = 0; i < n; ++i)
                blockBand[ch][i] = oversamplers[2 + ch].process (blockBand[ch][i], captureBand);
            for (int i = 0; i < n; ++i)
                blockGain[ch][i] = oversamplers[4 + ch].process (blockGain[ch][i], captureGain);
            for (int i = 0; i < n; ++i)
                io[ch][i] = oversamplers[ch].process (io[ch][i], combine);
        }
    }

    int oversamplingFactor = 1;
    kelv::dsp::Oversampler oversamplers[6];
    float blockBand[2][maxBlock] {}, blockGain[2][maxBlock] {};
    float bandUp[2][8 * maxBlock] {}, gainUp[2][8 * maxBlock] {};
    double sampleRate = 44100.0;
    double lookaheadMsRequested = defaultLookaheadMs;
    double lookaheadMs = defaultLookaheadMs;
    StereoDelay audioDelay, sidechainDelay;
    ClassicSplitEngine classicSplit;
    VocalEngine vocal;
    bool vocalActive = false, classicActive = false;
    StereoBiquad filters[9];
    double linkedEnv = 0, linkedGr = 0, wideEnv = 0, env[2] {}, gr[2] {};
    const float* sidechainLeft = nullptr;
    const float* sidechainRight = nullptr;
    float readouts[4] {};
};
} // namespace

std::unique_ptr<Effect> createDeEsser (const float* params)
{
    return std::make_unique<DeEsser> (params);
}
} // namespace kelv::mixsuite::hush
