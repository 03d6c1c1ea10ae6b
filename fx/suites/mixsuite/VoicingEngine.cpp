#include "fx/suites/mixsuite/VoicingEngine.h"

#include "fx/suites/mixsuite/MixHiss.h"
#include "fx/suites/mixsuite/MixParams.h"

#include <algorithm>
#include <cmath>

namespace kelv::mixsuite::ridge
{
namespace
{
constexpr double pi = 3.14159265358979323846;
constexpr double ln10Over20 = 0.11512925464970229;

bool on (float v) noexcept { return v >= 0.5f; }
double clip (float v) noexcept { return clampUnit (v); }
double coefficient (double ms, double fs) noexcept { return ms <= 0.0 ? 1.0 : 1.0 - std::exp (-1000.0 / (ms * fs)); }
double dbToGain (double db) noexcept { return std::exp (db * ln10Over20); }

/** 4K gate range: the console's measured depth for the knob's decibels. */
double fourKGateRange (double db) noexcept
{
    static constexpr double xs[5] = { 0, 5, 10, 20, 40 }, ys[5] = { 0, 7.8, 17.1, 26.7, 47.3 };
    if (db <= 0.0)
        return 0.0;
    if (db >= 40.0)
        return 47.3;
    int i = 0;
    while (db > xs[i + 1])
        ++i;
    return ys[i] + (db - xs[i]) / (xs[i + 1] - xs[i]) * (ys[i + 1] - ys[i]);
}

/** The curve of the microphone pre-amplifier for zero input. */
constexpr double micRest = 0.026400423194112;
} // namespace

VoicingSettings VoicingSettings::fromParams (const float* p, bool fourK) noexcept
{
    VoicingSettings s;
    s.inputDb = 40.0 * clip (p[0]) - 20.0;
    s.outputDb = 40.0 * clip (p[29]) - 20.0;
    s.invert = on (p[30]);
    s.hpfHz = p[1] > 0.0f ? 16.0 * std::pow (21.875, std::min (1.0, (double) p[1])) : 0.0;
    s.lpfKHz = p[2] > 0.0f ? 22.0 * std::pow (3.0 / 22.0, std::min (1.0, (double) p[2])) : 0.0;
    if (fourK && s.lpfKHz >= 15.9)
        s.lpfKHz = 0.0;
    s.lfGainDb = 15.0 * (2.0 * clip (p[3]) - 1.0);
    s.lfHz = lfFreqFromParam (p[4]);
    s.lfBell = on (p[5]);
    s.lmfGainDb = 15.0 * (2.0 * clip (p[6]) - 1.0);
    s.lmfKHz = lmfFreqFromParam (p[7]) / 1000.0;
    s.lmfQ = fourK ? fourKQFromParam (p[8]) : consoleQFromParam (p[8]);
    s.hmfGainDb = 15.0 * (2.0 * clip (p[9]) - 1.0);
    s.hmfKHz = hmfFreqFromParam (p[10]) / 1000.0;
    s.hmfQ = fourK ? fourKQFromParam (p[11]) : consoleQFromParam (p[11]);
    s.hfGainDb = 15.0 * (2.0 * clip (p[12]) - 1.0);
    s.hfKHz = hfFreqFromParam (p[13]) / 1000.0;
    s.hfBell = on (p[14]);
    s.eqOn = on (p[16]);
    s.compThresholdDb = consoleCompThresholdFromParam (p[18]);
    s.ratio = p[17] <= 0.0005f ? 1.0 : p[17] >= 0.999f ? 1e9 : 1.0 + 19.0 * (double) p[17] * (double) p[17];
    s.compReleaseS = releaseFromParam (p[19]);
    s.fastAttack = on (p[20]);
    s.gateThresholdDb = consoleGateThresholdFromParam (p[22]);
    s.gateRangeDb = consoleGateRangeFromParam (p[21]);
    s.gateReleaseS = releaseFromParam (p[23]);
    s.gateFast = on (p[24]);
    s.gateMode = ! on (p[25]);
    s.dynamicsOn = on (p[26]);
    s.filterSplit = fourK || on (p[33]);
    s.eqFirst = p[27] < 0.5f;
    s.eqToSidechain = on (p[75]);
    if (fourK)
    {
        s.variant = 1;
        s.colour = colourFromParam (p[71]);
        s.micPre = on (p[72]);
        s.micGainDb = micGainFromParam (p[73]);
        s.analog = on (p[69]);
        s.autoMakeup = on (p[68]);
        s.makeupOffsetDb = makeupOffsetFromParam (p[74]);
        s.compMix = clip (p[31]);
    }
    return s;
}

bool VoicingSettings::designDiffers (const VoicingSettings& o) const noexcept
{
    return hpfHz != o.hpfHz || lpfKHz != o.lpfKHz || lfGainDb != o.lfGainDb || lfHz != o.lfHz || lmfGainDb != o.lmfGainDb
        || lmfKHz != o.lmfKHz || lmfQ != o.lmfQ || hmfGainDb != o.hmfGainDb || hmfKHz != o.hmfKHz || hmfQ != o.hmfQ
        || hfGainDb != o.hfGainDb || hfKHz != o.hfKHz || lfBell != o.lfBell || hfBell != o.hfBell || variant != o.variant
        || colour != o.colour;
}

void VoicingEngine::Filters::clear() noexcept
{
    for (auto& s : sections)
        s.clear();
}

void VoicingEngine::Filters::runFilters (double* x, const bool* active, bool withFilters, bool withBands) noexcept
{
    for (int i = withFilters ? 0 : 3; i < (withBands ? 7 : 3); ++i)
        if (active[i])
            for (int ch = 0; ch < 2; ++ch)
                x[ch] = (float) runChannel (sections[i], (float) x[ch], ch);
}

void VoicingEngine::prepare (double rate) noexcept
{
    sampleRate = rate > 0.0 ? rate : 48000.0;
    prepareVoicingTables();
    dcBlock.c = dsp::highPass (std::min (0.45 * sampleRate, 3.0), 0.7071, sampleRate); // alpha = sin(w0) / 1.4142
    designValid = false;
    clearStates();
}

void VoicingEngine::reset() noexcept { clearStates(); }

void VoicingEngine::clearStates() noexcept
{
    main.clear();
    gateKey.clear();
    compKey.clear();
    dcBlock.clear();
    compEnvelope = gateEnvelope = gateReduction = 0.0;
    compReduction[0] = compReduction[1] = compPrevOut[0] = compPrevOut[1] = 0.0;
    gateOpen = false;
}

void VoicingEngine::updateDesigns (const VoicingSettings& s) noexcept
{
    if (designValid && ! s.designDiffers (designed))
        return;
    designed = s;
    designValid = true;
    designVoicingSections (s, sampleRate, design);
    for (int i = 0; i < 7; ++i)
        main.sections[i].c = gateKey.sections[i].c = compKey.sections[i].c = design.sections[i];
}

void VoicingEngine::process (float* left, float* right, int n, const VoicingSettings& s) noexcept
{
    compMeter = gateMeter = 0.0f;
    if (n < 1)
        return;
    const double fs = sampleRate;
    const bool fourK = s.variant == 1;
    updateDesigns (s);

    const double gIn = dbToGain (roundHalfAway (s.inputDb / 0.1) * 0.1);
    const double gOut = dbToGain (roundHalfAway (s.outputDb / 0.1) * 0.1) * (s.invert ? -1.0 : 1.0);
    const VoicingCompModel m = voicingCompModel (s);
    const bool compActive = s.ratio > 1.0005 && s.dynamicsOn;
    const double kAttack = coefficient (s.fastAttack ? m.fastAttackMs : m.attackMs, fs);
    const double kReleaseA = coefficient (m.releaseAMs, fs), kReleaseB = coefficient (m.releaseBMs, fs);
    const double kDetAttack = coefficient (m.detectorAttackMs, fs), kDetRelease = coefficient (m.detectorReleaseMs, fs);
    const double gMakeup = s.dynamicsOn ? dbToGain (m.makeupDb) : 1.0;

    const double range = fourK ? fourKGateRange (s.gateRangeDb) : std::clamp (s.gateRangeDb, 0.0, 40.0);
    const double offset = fourK ? 23.3 : 21.763;
    const double gateThreshold = s.gateThresholdDb < -30.0 ? -30.0 - offset : std::min (10.0, s.gateThresholdDb) - offset;
    const double openMs = fourK ? (s.gateFast ? 0.05 : 0.3) : (s.gateFast ? 0.252 : 1.061);
    double closeMs;
    if (fourK)
    {
        const double q = s.gateReleaseS < 0.1 ? 1.0 : std::min (4.0, s.gateReleaseS) / 0.1;
        closeMs = s.gateMode ? 117.0 * std::pow (q, 0.58) : 21.0 * std::pow (q, 0.6);
    }
    else
        closeMs = s.gateReleaseS < 0.1 ? 42.8 : std::min (4.0, s.gateReleaseS) * 428.0;
    const double kOpen = coefficient (openMs, fs), kClose = coefficient (closeMs, fs), kGateDetector = coefficient (50.92, fs);
    const double expanderSlope = fourK ? 1.13 : 1.508;
    const bool gateActive = range > 0.05 && s.dynamicsOn;

    const bool micActive = fourK && s.micPre;
    const double gMic = dbToGain (0.744 * std::clamp (s.micGainDb, 0.0, 50.0));
    const bool parallel = fourK && s.compMix < 0.9995;
    const double noiseAmp = fourK ? std::sqrt ((s.analog ? 2.188e-11 : 0.0) + (s.micPre ? 3.802e-11 : 0.0)) : 0.0;
    const bool keyEq = s.variant == 0 && s.eqToSidechain;
    const bool colourStage = fourK && s.analog;
    const bool* active = design.active;

    // A side chain's level: with "EQ to SC" the key runs through its own copy of the filters
    // and bands that the signal path then leaves out.
    const auto keyLevel = [&] (Filters& key, const double* in) noexcept
    {
        double k[2] = { in[0], in[1] };
        if (keyEq)
        {
            if (! s.filterSplit)
                key.runFilters (k, active, true, false);
            if (s.eqOn)
                key.runFilters (k, active, false, true);
        }
        return std::max (std::abs (k[0]), std::abs (k[1]));
    };

    double compMax = 0.0, gateMax = 0.0;
    for (int i = 0; i < n; ++i)
    {
        double x[2] = { left[i], right[i] };
        if (micActive)
            for (double& v : x)
            {
                double u = v * gMic + 0.0264;
                u += 0.023 * u * u * u;
                const double shaped = u / std::pow (1.0 + std::pow (std::abs (u / 3.901), 23.49), 1.0 / 23.49);
                v = (shaped - micRest) * 0.96939 / gMic;
            }
        x[0] *= gIn;
        x[1] *= gIn;

        if (keyEq)
        {
            if (s.filterSplit)
                main.runFilters (x, active, true, false);
        }
        else
        {
            if (s.filterSplit || s.eqFirst)
                main.runFilters (x, active, true, false);
            if (s.eqFirst && s.eqOn)
                main.runFilters (x, active, false, true);
        }

        if (gateActive)
        {
            const double v = keyLevel (gateKey, x);
            gateEnvelope = gateEnvelope < v ? v : gateEnvelope + (v - gateEnvelope) * kGateDetector;
            const double level = 20.0 * std::log10 (std::max (1e-12, gateEnvelope));
            double target;
            if (s.gateMode)
            {
                if (level >= gateThreshold)
                    gateOpen = true;
                else if (level < gateThreshold - 3.859)
                    gateOpen = false;
                target = gateOpen ? 0.0 : range;
            }
            else
            {
                double d = gateThreshold - level;
                if (d <= 8.91)
                    d = 0.297 * std::log1p (std::exp (d / 0.297));
                target = std::min (d * expanderSlope, range);
            }
            gateReduction += (target - gateReduction) * (target < gateReduction ? kOpen : kClose);
            const double g = dbToGain (-gateReduction);
            x[0] *= g;
            x[1] *= g;
            gateMax = std::max (gateMax, gateReduction);
        }

        if (compActive)
        {
            const double v = keyLevel (compKey, compPrevOut);
            compEnvelope += (v - compEnvelope) * (compEnvelope < v ? kDetAttack : kDetRelease);
            double o = 20.0 * std::log10 (std::max (1e-12, compEnvelope)) - (s.compThresholdDb + m.kneeOffsetDb);
            if (o <= 30.0 * m.kneeWidthDb)
                o = m.kneeWidthDb * std::log1p (std::exp (o / m.kneeWidthDb));
            const double r = m.slope * o;
            compReduction[0] += (r - compReduction[0]) * (compReduction[0] < r ? kAttack : kReleaseA);
            compReduction[1] += (r - compReduction[1]) * (compReduction[1] < r ? kAttack : kReleaseB);
            const double reduction = (1.0 - m.weightB) * compReduction[0] + m.weightB * compReduction[1];
            compMax = std::max (compMax, (double) (float) reduction);
            const double g = dbToGain (-reduction);
            compPrevOut[0] = x[0] * g;
            compPrevOut[1] = x[1] * g;
            const double applied = parallel ? dbToGain (-reduction * s.compMix) : g;
            x[0] *= applied;
            x[1] *= applied;
        }

        if (colourStage)
            for (int ch = 0; ch < 2; ++ch)
            {
                const double v = x[ch];
                const auto coloured = (float) (v + (0.0089 * v * v + 0.018 * v * v * v) / (1.0 + 2.5 * v * v));
                x[ch] = runChannel (dcBlock, coloured, ch);
            }

        x[0] *= gMakeup;
        x[1] *= gMakeup;

        if (! s.eqFirst && ! keyEq)
        {
            if (! s.filterSplit)
                main.runFilters (x, active, true, false);
            if (s.eqOn)
                main.runFilters (x, active, false, true);
        }

        if (noiseAmp > 0.0)
        {
            x[0] += (double) hissSample (noiseState[0]) * noiseAmp;
            x[1] += (double) hissSample (noiseState[1]) * noiseAmp;
        }
        left[i] = (float) (x[0] * gOut);
        right[i] = (float) (x[1] * gOut);
    }
    compMeter = (float) compMax;
    gateMeter = (float) gateMax;

    // Flush what has decayed below the smallest normal float so that silence stays cheap.
    constexpr double tiny = 1.0 / 16777216.0 / 16777216.0;
    for (double* v : { &compEnvelope, &gateEnvelope, &compPrevOut[0], &compPrevOut[1] })
        if (std::abs (*v) < tiny)
            *v = 0.0;
}

double VoicingEngine::responseDb (const VoicingSettings& s, double frequencyHz) noexcept
{
    VoicingDesign d;
    designVoicingSections (s, sampleRate, d);
    const double w = 2.0 * pi * frequencyHz / sampleRate;
    double m = 1.0;
    for (int i = 0; i < 7; ++i)
        if (d.active[i] && (i < 3 || s.eqOn))
            m *= sectionMagnitude (d.sections[i], w);
    return 20.0 * std::log10 (std::max (1e-12, m));
}
} // namespace kelv::mixsuite::ridge
