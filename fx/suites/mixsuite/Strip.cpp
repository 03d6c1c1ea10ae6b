#include "fx/suites/mixsuite/Strip.h"

#include "fx/suites/mixsuite/ChannelBlock.h"
#include "fx/suites/mixsuite/MixHiss.h"
#include "fx/suites/mixsuite/MixParams.h"
#include "fx/suites/mixsuite/ModernEngine.h"
#include "fx/suites/mixsuite/VoicingEngine.h"
#include "fx/blocks/ParamMaps.h"
#include "fx/blocks/StripEngine.h"

#include <algorithm>
#include <cmath>

namespace kelv::mixsuite::ridge
{
namespace
{
constexpr double pi = 3.14159265358979323846;

/** Filters and bands of the classic path: a first-order and a second-order high-pass, a
    low-pass and four bands; every section's result is rounded to single precision. */
struct StripEq
{
    double hp1b0 = 1, hp1b1 = 0, hp1a1 = 0;
    double hp1x[2] {}, hp1y[2] {};
    StereoBiquad highPass, lowPass, bands[4];
    bool hpfOn = false, lpfOn = false;

    void clear() noexcept
    {
        hp1x[0] = hp1x[1] = hp1y[0] = hp1y[1] = 0.0;
        highPass.clear();
        lowPass.clear();
        for (auto& b : bands)
            b.clear();
    }

    float filters (float x, int ch) noexcept
    {
        if (hpfOn)
        {
            const double y = hp1b0 * x + hp1b1 * hp1x[ch] - hp1a1 * hp1y[ch];
            hp1x[ch] = x;
            hp1y[ch] = y;
            x = (float) y;
            x = (float) runChannel (highPass, x, ch);
        }
        if (lpfOn)
            x = (float) runChannel (lowPass, x, ch);
        return x;
    }

    float runBands (float x, int ch) noexcept
    {
        for (auto& b : bands)
            x = (float) runChannel (b, x, ch);
        return x;
    }

    void design (const float* p, double fs) noexcept
    {
        const auto clip = [] (float v) { return clampUnit (v); };
        hpfOn = p[1] > 0.0f;
        if (hpfOn)
        {
            const double fc = std::min (0.45 * fs, 16.0 * std::pow (21.875, clip (p[1])));
            const double k = std::tan (pi * fc / fs);
            hp1b0 = 1.0 / (1.0 + k);
            hp1b1 = -1.0 / (1.0 + k);
            hp1a1 = (k - 1.0) / (k + 1.0);
            highPass.c = dsp::highPass (fc, 1.0, fs);
        }
        lpfOn = p[2] > 0.0f;
        if (lpfOn)
        {
            const double fc = std::min (0.45 * fs, 22000.0 * std::pow (3.0 / 22.0, clip (p[2])));
            lowPass.c = dsp::lowPass (fc, 0.70710678, fs); // alpha = sin w0 / sqrt 2
        }
        const bool black = p[15] >= 0.5f;
        const double slope = black ? 1.6 : 1.0, range = black ? 18.0 : 15.0;
        const auto gainOf = [&] (int index) { return (2.0 * clip (p[index]) - 1.0) * range; };
        const auto widen = [black] (double q, double g) { return black ? std::max (0.2, q * (std::abs (g) / 12.0 + 0.5)) : q; };
        const auto shelfAlpha = [slope] (double w, double a) { return std::sin (w) / 2.0 * std::sqrt (std::max (0.01, (a + 1.0 / a) * (1.0 / slope - 1.0) + 2.0)); };
        const auto peak = [fs] (double f, double q, double g) { return dsp::peaking (f, q, g, fs); };

        const double lfGain = gainOf (3), lfFreq = 30.0 * std::pow (15.0, clip (p[4]));
        if (p[5] >= 0.5f)
            bands[0].c = peak (lfFreq, widen (0.9, lfGain), lfGain);
        else
        {
            const double w = 2.0 * pi * lfFreq / fs, a = std::pow (10.0, lfGain / 40.0);
            bands[0].c = dsp::lowShelfAlpha (a, std::cos (w), shelfAlpha (w, a));
        }
        const double lmfGain = gainOf (6);
        bands[1].c = peak (200.0 * std::pow (12.5, clip (p[7])), widen (0.5 * std::pow (5.0, clip (p[8])), lmfGain), lmfGain);
        const double hmfGain = gainOf (9);
        bands[2].c = peak (std::min (0.49 * fs, 600.0 * std::pow (35.0 / 3.0, clip (p[10]))), widen (0.5 * std::pow (5.0, clip (p[11])), hmfGain), hmfGain);
        const double hfGain = gainOf (12), hfFreq = std::min (0.49 * fs, 1500.0 * std::pow (32.0 / 3.0, clip (p[13])));
        if (p[14] >= 0.5f)
            bands[3].c = peak (hfFreq, widen (0.9, hfGain), hfGain);
        else
        {
            const double w = 2.0 * pi * hfFreq / fs, a = std::pow (10.0, hfGain / 40.0);
            bands[3].c = dsp::highShelfAlpha (a, std::cos (w), shelfAlpha (w, a));
        }
    }
};

/** The classic compressor's static curve: a 6 dB quadratic knee around the threshold. */
double classicCurve (double level, double threshold, double ratio) noexcept
{
    const double d = level - threshold;
    if (2.0 * d < -6.0)
        return level;
    if (std::abs (2.0 * d) <= 6.0)
        return level + (1.0 / ratio - 1.0) * (d + 3.0) * (d + 3.0) / 12.0;
    return threshold + d / ratio;
}

class Strip final : public Effect
{
public:
    void prepare (double rate) noexcept override
    {
        sampleRate = rate > 0.0 ? rate : 44100.0;
        channel.prepare (sampleRate);
        modernEngine.prepare (sampleRate);
        voicingEngine.prepare (sampleRate);
        vocalChain.prepare (sampleRate);
        reset();
    }

    void reset() noexcept override
    {
        channel.reset();
        modernEngine.reset();
        voicingEngine.reset();
        vocalChain.reset();
        mainEq.clear();
        keyEq.clear();
        compReductionDb = gateReductionDb = envelope = 0.0;
        gateOpen = false;
    }

    int latencySamples() const noexcept override { return driveLatency + vocalLatency; }
    float readout (int index) const noexcept override { return index >= 0 && index < 4 ? readouts[index] : 0.0f; }

    void process (float* left, float* right, int count, const float* p, double) noexcept override
    {
        const bool vocal = p[34] >= 0.5f;
        const bool modern = ! vocal && p[76] >= 0.5f;
        const bool fourK = ! vocal && ! modern && p[70] >= 0.5f;
        const bool voicing = ! vocal && ! modern && ! fourK && p[32] >= 0.5f;
        if (! vocal)
            vocalLatency = 0;
        if (count < 1)
        {
            std::fill (std::begin (readouts), std::end (readouts), 0.0f);
            return;
        }
        const float inputPeak = stereoPeak (left, right, count);
        double lanes[2] = { 0.0, 0.0 };
        const bool driveOn = p[79] >= 0.5f;

        if (modern)
        {
            modernEngine.process (left, right, count, ModernSettings::fromParams (p));
            lanes[0] = modernEngine.compMeter;
            lanes[1] = modernEngine.gateMeter;
            runDrive (left, right, count, p, driveOn);
        }
        else if (fourK || voicing)
        {
            voicingEngine.process (left, right, count, VoicingSettings::fromParams (p, fourK));
            lanes[0] = voicingEngine.compMeter;
            lanes[1] = voicingEngine.gateMeter;
            runDrive (left, right, count, p, driveOn);
        }
        else if (vocal)
        {
            vocalChain.update (vocalSettings (p));
            vocalLatency = vocalChain.latency();
            vocalChain.process (left, right, count);
            lanes[0] = vocalChain.coReduction();
            lanes[1] = std::max (vocalChain.dsReduction(), vocalChain.dpReduction());
            runDrive (left, right, count, p, driveOn);
        }
        else
            processClassic (left, right, count, p, driveOn, lanes);

        if ((! vocal && ! modern && ! fourK) && p[69] >= 0.5f)
            for (int i = 0; i < count; ++i)
            {
                left[i] += hissSample (noiseStateL) * 2.91e-6f;
                right[i] += hissSample (noiseStateR) * 2.91e-6f;
            }
        readouts[0] = (float) std::clamp (lanes[0] / 30.0, 0.0, 1.0);
        readouts[1] = (float) std::clamp (lanes[1] / 30.0, 0.0, 1.0);
        readouts[2] = inputPeak;
        readouts[3] = stereoPeak (left, right, count);
    }

private:
    void runDrive (float* left, float* right, int count, const float* p, bool driveOn) noexcept
    {
        if (! driveOn)
        {
            driveLatency = 0;
            driveWasOn = false;
            return;
        }
        driveLatency = ChannelBlock::latency();
        if (! driveWasOn)
            channel.reset();
        driveWasOn = true;
        const auto inputGain = (float) std::pow (10.0, driveInputFromParam (p[82]) / 20.0);
        const auto outputGain = (float) std::pow (10.0, driveTrimFromParam (p[83]) / 20.0);
        channel.drive (left, right, count, driveModelFromParam (p[80]), p[81], inputGain, outputGain, (float) clampUnit (p[84]));
    }

    void processClassic (float* left, float* right, int count, const float* p, bool driveOn, double* lanes) noexcept
    {
        const double fs = sampleRate;
        mainEq.design (p, fs);
        keyEq.design (p, fs);
        const auto k = [fs] (double seconds) { return std::exp (-1.0 / (seconds * fs)); };
        const auto clip = [] (float v) { return clampUnit (v); };
        const auto gIn = (float) std::pow (10.0, ioGainFromParam (p[0]) / 20.0);
        const double threshold = compThresholdFromParam (p[18]);
        const double ratio = ratioFromParam (p[17]);
        // Auto make-up borrows the fitted compressor model of the voicing mode.
        const bool autoMakeup = p[68] >= 0.5f && p[17] > 0.0005f && p[26] >= 0.5f && ratio > 1.0;
        const double makeup = autoMakeup ? voicingMakeupDb (std::clamp (threshold + 18.0, -20.0, 10.0), ratio) : 0.0;
        auto gOut = (float) std::pow (10.0, (ioGainFromParam (p[29]) + makeup) / 20.0);
        if (p[30] >= 0.5f)
            gOut = -gOut;
        const double attack = k (p[20] >= 0.5f ? 0.001 : 0.01);
        const double release = k (releaseFromParam (p[19]));
        const auto compMix = (float) clip (p[31]);
        const double gateThreshold = gateThresholdFromParam (p[22]);
        const double range = gateRangeFromParam (p[21]);
        const double opening = k (p[24] >= 0.5f ? 0.0001 : 0.0015);
        const double closing = k (releaseFromParam (p[23]));
        const bool expander = p[25] >= 0.5f;
        const double detectorRelease = k (0.03);
        const bool eqOn = p[16] >= 0.5f, eqToKey = p[75] >= 0.5f;
        const bool keyFilters = p[28] >= 0.5f || eqToKey;
        const bool keyBands = eqOn && eqToKey;
        const bool preBands = eqOn && ! eqToKey && p[27] < 0.5f;
        const bool postBands = eqOn && ! eqToKey && p[27] >= 0.5f;
        const bool compressing = p[17] > 0.0005f;
        const bool dynamics = p[26] >= 0.5f && (compressing || range > 0.05);
        const float sampleOut = driveOn ? 1.0f : gOut;

        for (int i = 0; i < count; ++i)
        {
            float x[2] = { left[i] * gIn, right[i] * gIn };
            for (int ch = 0; ch < 2; ++ch)
            {
                if (! keyFilters)
                    x[ch] = mainEq.filters (x[ch], ch);
                if (preBands)
                    x[ch] = mainEq.runBands (x[ch], ch);
            }
            if (dynamics)
            {
                float key[2] = { x[0], x[1] };
                for (int ch = 0; ch < 2; ++ch)
                {
                    if (keyFilters)
                        key[ch] = keyEq.filters (key[ch], ch);
                    if (keyBands)
                        key[ch] = keyEq.runBands (key[ch], ch);
                }
                const double v = std::max (std::abs (key[0]), std::abs (key[1]));
                envelope = envelope < v ? v : envelope * detectorRelease + v * (1.0 - detectorRelease);
                const double level = 20.0 * std::log10 (std::max (1e-12, envelope));
                if (range > 0.05)
                {
                    double target;
                    if (expander)
                        target = level >= gateThreshold ? 0.0 : std::min (gateThreshold - level, range);
                    else
                    {
                        if (level >= gateThreshold)
                            gateOpen = true;
                        else if (level < gateThreshold - 4.0)
                            gateOpen = false;
                        target = gateOpen ? 0.0 : range;
                    }
                    const double kg = gateReductionDb > target ? opening : closing;
                    gateReductionDb = gateReductionDb * kg + target * (1.0 - kg);
                }
                else
                    gateReductionDb = 0.0;
                if (compressing)
                {
                    const double l = level - gateReductionDb;
                    const double r = l - classicCurve (l, threshold, ratio);
                    const double kc = r > compReductionDb ? attack : release;
                    compReductionDb = compReductionDb * kc + r * (1.0 - kc);
                }
                else
                    compReductionDb = 0.0;
                const auto gain = (float) (std::pow (10.0, -gateReductionDb / 20.0) * (std::pow (10.0, -compReductionDb / 20.0) * compMix + 1.0 - compMix));
                x[0] *= gain;
                x[1] *= gain;
                lanes[0] = std::max (lanes[0], compReductionDb);
                lanes[1] = std::max (lanes[1], gateReductionDb);
            }
            for (int ch = 0; ch < 2; ++ch)
                if (postBands)
                    x[ch] = mainEq.runBands (x[ch], ch);
            left[i] = x[0] * sampleOut;
            right[i] = x[1] * sampleOut;
        }

        runDrive (left, right, count, p, driveOn);
        if (driveOn)
            for (int i = 0; i < count; ++i)
            {
                left[i] *= gOut;
                right[i] *= gOut;
            }
    }

    /** The vocal chain's settings from the strip's vocal parameters. */
    static StripSettings vocalSettings (const float* p) noexcept
    {
        const auto flag = [p] (int i) { return (std::uint8_t) (p[i] >= 0.5f ? 1 : 0); };
        StripSettings s;
        s.inputGain = dsp::linParam (p[35], -36.0, 48.0);
        s.outputGain = dsp::linParam (p[36], -36.0, 48.0);
        s.order = std::clamp (roundHalfAway (23.0 * clampUnit (p[37])), 0, 23);
        s.dsOn = flag (38);
        s.dsFrequency = dsp::expParam (p[39], 1000.0, 20.0);
        s.dsThreshold = dsp::linParam (p[40], -48.0, 48.0);
        s.dsSplit = flag (41);
        s.dsLookAhead = flag (42);
        s.dsListen = flag (43);
        s.dpOn = flag (44);
        s.dpFrequency = dsp::expParam (p[45], 20.0, 12.5);
        s.dpThreshold = dsp::linParam (p[46], -48.0, 48.0);
        s.dpSplit = flag (47);
        s.dpLookAhead = flag (48);
        s.dpListen = flag (49);
        s.eqOn = flag (50);
        s.highPassOn = flag (51);
        s.highPassFrequency = dsp::expParam (p[52], 30.0, 10.0);
        s.bell1On = flag (53);
        s.bell1Frequency = dsp::expParam (p[54], 200.0, 50.0);
        s.bell1Gain = dsp::linParam (p[55], -36.0, 48.0);
        s.bell2On = flag (56);
        s.bell2Frequency = dsp::expParam (p[57], 1000.0, 20.0);
        s.bell2Gain = dsp::linParam (p[58], -12.0, 24.0);
        s.coOn = flag (59);
        s.gateThreshold = dsp::linParam (p[60], -96.0, 96.0);
        s.compressorThreshold = dsp::linParam (p[61], -48.0, 48.0);
        s.ratio = dsp::ratioParam (p[62]);
        s.attack = dsp::linParam (p[63], 0.1, 99.9);
        s.release = dsp::linParam (p[64], 0.5, 1999.5);
        s.makeUp = dsp::linParam (p[65], 0.0, 48.0);
        s.softKnee = flag (66);
        s.clipper = flag (67);
        return s;
    }

    std::uint32_t noiseStateL = 0x9E3779B9u, noiseStateR = 0x85EBCA6Bu;
    int vocalLatency = 0;
    ModernEngine modernEngine;
    VoicingEngine voicingEngine;
    StripEngine vocalChain;
    ChannelBlock channel;
    int driveLatency = 0;
    bool driveWasOn = false;
    double sampleRate = 44100.0;
    StripEq mainEq, keyEq;
    double compReductionDb = 0, gateReductionDb = 0, envelope = 0;
    bool gateOpen = false;
    float readouts[4] {};
};
} // namespace

double stripEqCurve (const float* params, double sampleRate, double frequencyHz) noexcept
{
    // The vocal switch is not consulted: the graph shows the family the other switches select.
    if (params[76] >= 0.5f)
    {
        ModernEngine engine;
        engine.prepare (sampleRate);
        return engine.responseDb (ModernSettings::fromParams (params), frequencyHz);
    }
    if (params[70] >= 0.5f || params[32] >= 0.5f)
    {
        VoicingEngine engine;
        engine.prepare (sampleRate);
        return engine.responseDb (VoicingSettings::fromParams (params, params[70] >= 0.5f), frequencyHz);
    }
    StripEq eq;
    eq.design (params, sampleRate);
    const double w = 2.0 * pi * frequencyHz / sampleRate;
    double m = 1.0;
    if (eq.hpfOn)
        m *= sectionMagnitude ({ eq.hp1b0, eq.hp1b1, 0.0, eq.hp1a1, 0.0 }, w) * sectionMagnitude (eq.highPass.c, w);
    if (eq.lpfOn)
        m *= sectionMagnitude (eq.lowPass.c, w);
    if (params[16] >= 0.5f)
        for (const auto& b : eq.bands)
            m *= sectionMagnitude (b.c, w);
    return 20.0 * std::log10 (std::max (1e-12, m));
}

double stripCompressorCurve (const float* params, double x) noexcept
{
    if (params[76] >= 0.5f)
        return ModernEngine::compressorCurve (ModernSettings::fromParams (params), x);
    return classicCurve (x, compThresholdFromParam (params[18]), ratioFromParam (params[17]));
}

std::unique_ptr<Effect> createStrip()
{
    return std::make_unique<Strip>();
}
} // namespace kelv::mixsuite::ridge
