// What FM voices compute while they sound, and the engine's chunk loop (audio thread):
// control ticks, operators with the FM and ring-modulation matrix, filter units, panning,
// then the buses through decimation and the master chain. Allocates nothing.
#include "instruments/ziveda/ZivedaEngine.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kelv::ziveda
{
namespace
{
constexpr double tiny = 5.9604644775390625e-08; // 2^-24

double limited (double step, double limit) noexcept { return std::clamp (step, -limit, limit); }

/** The whole part (rounded down) of a table position, without a library call on every sample;
    a position a damaged sound drove out of range reads 0. */
int64_t wholePosition (double p) noexcept
{
    if (! (std::abs (p) < 9.0e18))
        return 0;
    const auto whole = (int64_t) p;
    return (double) whole > p ? whole - 1 : whole;
}

/** Shapes a ramp value s (-1..1) of the LFO by the articulator's curvature. */
double shapeLfo (const ArticulatorState& st, double s) noexcept
{
    const auto curve = [&] (double d) {
        if (st.bCurvature > 0.0)
            return 1.0 - (std::exp ((1.0 - d) * st.bLogCurvature) - 1.0) * st.bInverseCurvature;
        if (st.bCurvature < 0.0)
            return (std::exp (d * st.bLogCurvature) - 1.0) * st.bInverseCurvature;
        return d;
    };
    if (st.bFlag2 != 0)
        return 2.0 * curve ((s + 1.0) / 2.0) - 1.0;
    const double d = curve (std::abs (s));
    return s < 0.0 ? -d : d;
}

void setTargets (OutputGains& g, double h, double mainAmp, double fxAmp, double hFx, bool first, bool zero) noexcept
{
    const auto angle = [] (double x) { return (float) ((std::clamp (2.0 * x - 1.0, -1.0, 1.0) + 1.0) * std::numbers::pi / 4.0); };
    const float phi = angle (h), phiFx = angle (hFx);
    if (phi != g.panAngle)
    {
        g.panAngle = phi;
        g.cosPan = std::cos (phi);
        g.sinPan = std::sin (phi);
    }
    if (phiFx != g.fxPanAngle)
    {
        g.fxPanAngle = phiFx;
        g.cosFxPan = std::cos (phiFx);
        g.sinFxPan = std::sin (phiFx);
    }
    if (zero)
        mainAmp = fxAmp = 0.0;
    g.mainTarget = { (float) (mainAmp * g.cosPan), (float) (mainAmp * g.sinPan) };
    g.fxTarget = { (float) (fxAmp * g.cosFxPan), (float) (fxAmp * g.sinFxPan) };
    if (first)
    {
        g.mainCurrent = g.mainTarget;
        g.fxCurrent = g.fxTarget;
    }
}

float stringStep (OperatorState& op) noexcept
{
    const uint64_t sum = (uint64_t) op.fraction + (op.stringIncrement & 0xffffffffu);
    op.fraction = (uint32_t) sum;
    op.pendingSamples = std::min (op.pendingSamples + (int32_t) (op.stringIncrement >> 32) + (int32_t) (sum >> 32), op.lineLength);
    for (; op.pendingSamples > 0; --op.pendingSamples)
    {
        op.previousSample = op.currentSample;
        op.currentSample = op.line[(size_t) op.readIndex];
        op.stringState = op.undamped * op.stringState + op.damping * op.currentSample;
        op.line[(size_t) op.readIndex] = (float) op.stringState;
        op.readIndex = op.readIndex + 1 >= op.lineLength ? 0 : op.readIndex + 1;
    }
    return op.previousSample + (float) (op.fraction / 4294967296.0) * (op.currentSample - op.previousSample);
}

void updateStringLoop (OperatorState& op, double increment, bool dampingChanged) noexcept
{
    if (dampingChanged)
    {
        const double inv = 1.0 / op.lineLength;
        op.loopLength = (std::sin (inv) * op.undamped / (1.0 - std::cos (inv) * op.undamped) + 1.0) * op.lineLength;
    }
    op.stringIncrement = stringIncrementOf (increment, op.loopLength);
}
} // namespace

void Engine::controlTick (Voice& v, bool firstTick) noexcept
{
    const double t = firstTick ? 0.0 : 1.0;
    for (const int k : patch->activeArticulators)
    {
        auto& a = v.articulators[(size_t) k];
        double value = a.withInputs (a.base);
        if (a.state->curves[0].enabled)
        {
            a.runnerA.advance (t);
            const double env = a.runnerA.output;
            value = a.additive != 0 ? value + a.envAmount * env : a.envAmount * value * env;
        }
        if (a.lfoOn)
        {
            auto& rb = a.runnerB;
            double g = t;
            if (! (rb.point > 0 || rb.stage == CurveRunner::ended || rb.phase >= 1.0) && rb.rate != 0.0)
                g = std::max (t - (1.0 - rb.phase) / rb.rate, 0.0);
            rb.advance (t);
            double lfo = a.lfoValue;
            if (g > 0.0)
            {
                a.lfoPhase += (uint32_t) (int64_t) std::nearbyint (g * (double) a.lfoIncrement);
                const auto& st = *a.state;
                const uint32_t w = a.lfoPhase;
                double d;
                if (w > (uint32_t) st.fallEnd)
                    d = 1.0;
                else if (w < st.riseLength)
                    d = shapeLfo (st, 1.0 - w * st.riseSlope);
                else if (w < st.riseEnd)
                    d = -1.0;
                else
                    d = shapeLfo (st, (w - st.riseEnd) * st.fallSlope - 1.0);
                lfo = a.lfoValue = rb.output * d;
            }
            value = a.additive != 0 ? value + a.lfoScale * lfo : (2.0 * a.lfoScale * lfo + 1.0) * value;
        }
        a.output = value;
        a.firstTick = false;
    }

    if (v.state > 4 && v.state < 9)
    {
        bool ended = true;
        for (const int k : patch->activeArticulators)
        {
            const auto& a = v.articulators[(size_t) k];
            ended = ended && a.runnerA.stage == CurveRunner::ended && a.runnerB.stage == CurveRunner::ended;
        }
        v.state = ended ? 9 : 5;
    }
    tickGains (v, firstTick);
    tickOperators (v, firstTick);
}

void Engine::tickGains (Voice& v, bool firstTick) noexcept
{
    const auto& arts = v.articulators;
    const double g = (double) v.gain * v.masterGain * v.unisonGain;
    const double fxAmount = arts[61].output;
    const double fxPan = param (180) / 256.0 + arts[60].output;
    const double panBase = v.pan * 0.5 + v.unisonPan;
    const bool zero = v.state > 8;
    for (int j = 0; j < Patch::operatorCount; ++j)
    {
        auto& op = v.operators[(size_t) j];
        if (op.enabled == 0)
            continue;
        const double h = panBase + op.panOffset + arts[(size_t) (6 * j)].output;
        setTargets (op.gains, h, g * op.outLevel, g * op.fxLevel * fxAmount, h + fxPan, firstTick, zero);
    }
    for (int f = 0; f < Patch::filterCount; ++f)
    {
        const auto& unit = v.filters[(size_t) f];
        if (unit.enabled == 0)
            continue;
        const double h = panBase + unit.panOffset + arts[(size_t) (36 + 8 * f)].output;
        setTargets (v.filterGains[(size_t) f], h, g * unit.outLevel, g * unit.fxLevel * fxAmount, h + fxPan, firstTick, zero);
    }
}

void Engine::tickOperators (Voice& v, bool) noexcept
{
    const double k = controlPeriod;
    const double maxSlope = 441.0 / osRate;
    const auto& arts = v.articulators;
    auto& op1 = v.operators[0];
    if (const double p = arts[3].output; p != op1.pitchValue || op1.enabled == 0)
    {
        op1.pitchValue = p;
        op1.pitchRatio = std::exp ((double) op1.pitchDepth * p);
    }
    for (int j = 0; j < Patch::operatorCount; ++j)
    {
        auto& op = v.operators[(size_t) j];
        if (op.enabled == 0)
            continue;
        const auto base = (size_t) (6 * j);
        op.modDepthValue = arts[base + 2].output;
        op.modDepthStep = limited ((std::clamp (op.modDepthValue, 0.0, 1.0) - op.modDepth) / k, maxSlope);
        if (j > 0)
            if (const double p = arts[base + 3].output; p != op.pitchValue)
            {
                op.pitchValue = p;
                op.pitchRatio = std::exp ((double) op.pitchDepth * p);
            }
        const double phase = arts[base + 4].output;
        op.phaseStep = (phase - op.phaseValue) / k;
        op.phaseValue = phase;
        op.volumeValue = arts[base + 1].output;
        double target = op.volumeValue * op.volumeScale;
        if (std::abs (target) < tiny)
            target = 0.0;
        if (std::abs (op.volume) < tiny)
            op.volume = 0.0;
        op.volumeStep = limited ((target - op.volume) / k, maxSlope);
        if (op.stringMode != 0)
        {
            const auto& damp = arts[base + 5];
            if (damp.state->curves[0].enabled || damp.lfoOn || damp.inputCount > 0)
                if (const double d = 0.99 * std::clamp (damp.output, 0.0, 1.0) + 0.01; d != op.damping)
                {
                    op.damping = d;
                    op.undamped = 1.0 - d;
                    op.dampingValue = damp.output;
                    updateStringLoop (op, op.increment, true);
                }
        }
    }
}

int Engine::prepareOperators (Voice& v, std::array<int, 6>& list) noexcept
{
    int count = 0;
    uint32_t chosenNow = 0;
    const double op1Ratio = v.operators[0].pitchRatio;
    for (int j = 0; j < Patch::operatorCount; ++j)
    {
        auto& op = v.operators[(size_t) j];
        if (op.enabled == 0)
            continue;
        double a = op.baseIncrement * op.pitchRatio;
        if (j >= 1 && v.followsOp1Pitch)
            a *= op1Ratio;
        if (op.stringMode != 0 && a != op.increment)
            updateStringLoop (op, a, false);
        op.increment = a;
        if (! op.tableChosen)
        {
            int length = 0, entry = -1;
            const float* table = op.bandLimited != 0 ? waveCache.bandLimitedTable (*patch, j, (float) a, osRate, highQuality, length, entry) : nullptr;
            if (table == nullptr)
            {
                table = patch->opWaveforms[(size_t) j].data();
                length = Patch::tableSize;
                entry = -1;
            }
            op.table = table;
            op.tableLength = length;
            op.cacheEntry = entry;
            op.tableChosen = true;
            op.phase *= length;
            chosenNow |= 1u << j;
        }
        const double length = op.tableLength;
        op.tableIncrement = std::min ((a + op.phaseStep) * length, length / 2.0);
        const double q = std::nearbyint (op.phase / length);
        op.phase += length * ((op.perSample != 0 ? 64.0 : 1.0) - q);
        if (op.perSample != 0)
            list[(size_t) count++] = j;
    }
    if (chosenNow != 0)
        for (auto& source : v.operators)
            for (int e = 0; e < source.fmCount; ++e)
                if (const int t = source.fmTargets[(size_t) e]; (chosenNow & (1u << t)) != 0)
                    source.fmAmounts[(size_t) e] *= v.operators[(size_t) t].tableLength;
    return count;
}

void Engine::renderModulators (Voice& v, const std::array<int, 6>& list, int count, int samples) noexcept
{
    uint32_t seed = v.randomSeed;
    for (int i = 0; i < samples; ++i)
        for (int li = 0; li < count; ++li)
        {
            const int j = list[(size_t) li];
            auto& op = v.operators[(size_t) j];
            double y;
            if (op.stringMode != 0)
            {
                y = stringStep (op);
            }
            else
            {
                const double p = op.phase + op.modDepth * v.fm[(size_t) j];
                v.fm[(size_t) j] = 0.0;
                op.phase += op.tableIncrement;
                const auto whole = wholePosition (p);
                const auto at = (size_t) (whole & (op.tableLength - 1));
                y = op.table[at] + (p - (double) whole) * (op.table[at + 1] - op.table[at]);
            }
            if (op.noise != 0)
            {
                seed = seed * 134775813u + 1u;
                y = y * op.oscWeight + ((double) seed * op.noiseScale - op.noiseWeight);
            }
            const double g = v.rm[(size_t) j], h = op.modDepth;
            v.rm[(size_t) j] = h;
            op.modDepth = h + op.modDepthStep;
            double m = y * (g + 1.0 - h);
            for (int e = 0; e < op.rmCount; ++e)
                v.rm[(size_t) op.rmTargets[(size_t) e]] *= op.rmAmounts[(size_t) e] * m + op.rmOffsets[(size_t) e];
            op.volume += op.volumeStep;
            m *= op.volume;
            operatorOut[(size_t) j][(size_t) i] = (float) m;
            for (int e = 0; e < op.fmCount; ++e)
                v.fm[(size_t) op.fmTargets[(size_t) e]] += op.fmAmounts[(size_t) e] * m;
        }
    v.randomSeed = seed;
}

void Engine::renderCarriers (Voice& v, int samples) noexcept
{
    for (int j = 0; j < Patch::operatorCount; ++j)
    {
        auto& op = v.operators[(size_t) j];
        if (op.enabled == 0 || op.perSample != 0)
            continue;
        float* out = operatorOut[(size_t) j].data();
        if (op.volume == 0.0 && op.volumeStep == 0.0)
        {
            std::fill (out, out + samples, 0.0f);
            op.phase += op.tableIncrement * samples;
            continue;
        }
        const auto mask = (int64_t) op.tableLength - 1;
        for (int i = 0; i < samples; ++i)
        {
            op.volume += op.volumeStep;
            const double p = op.phase + i * op.tableIncrement;
            const auto whole = wholePosition (p);
            const auto at = (size_t) (whole & mask);
            out[i] = (float) (op.volume * (op.table[at] + (p - (double) whole) * (op.table[at + 1] - op.table[at])));
        }
        op.phase += op.tableIncrement * samples;
    }
}

void Engine::renderLayer (Voice& v, int samples) noexcept
{
    std::array<int, 6> list {};
    if (const int count = prepareOperators (v, list); count > 0)
        renderModulators (v, list, count, samples);
    renderCarriers (v, samples);
}

void Engine::mixOutput (const float* source, OutputGains& gains, float outLevel, float fxLevel, float unisonGain, int samples,
                        int offset) noexcept
{
    const double limit = 44.1 / osRate * unisonGain;
    const auto mix = [&] (std::array<float, 2>& current, const std::array<float, 2>& target, std::array<std::vector<float>, 2>& bus) {
        for (size_t c = 0; c < 2; ++c)
        {
            float* out = bus[c].data() + offset;
            const double start = current[c];
            const double step = limited (((double) target[c] - start) / samples, limit);
            double end = start + step * samples;
            if (std::abs (end) < tiny)
                end = 0.0;
            if (std::abs (end - target[c]) < 1.0e-9)
                end = target[c];
            if (step == 0.0 && start == end)
            {
                if (start != 0.0)
                    for (int i = 0; i < samples; ++i)
                        out[i] += (float) (start * source[i]);
            }
            else
            {
                const double endStep = (end - start) / samples;
                for (int i = 0; i < samples; ++i)
                    out[i] += (float) ((start + endStep * (i + 1)) * source[i]);
            }
            current[c] = (float) end;
        }
    };
    if (outLevel != 0.0f)
        mix (gains.mainCurrent, gains.mainTarget, mainBus);
    if (fxLevel != 0.0f)
        mix (gains.fxCurrent, gains.fxTarget, fxBus);
}

void Engine::renderVoiceOutput (Voice& v, int samples, int offset) noexcept
{
    const double m = 44100.0 / osRate * 2.2835e-5;
    for (int j = 0; j < Patch::operatorCount; ++j)
    {
        auto& op = v.operators[(size_t) j];
        if (op.enabled == 0)
            continue;
        float* x = operatorOut[(size_t) j].data();
        if (op.highpass != 0)
            for (int i = 0; i < samples; ++i)
            {
                op.highpassW += m * (x[i] - op.highpassV);
                op.highpassV += op.highpassW;
                x[i] = (float) (x[i] - op.highpassV);
                op.highpassW *= (double) 0.96f;
            }
        if (op.smoothRemaining > 0)
        {
            const int n = std::min (samples, op.smoothRemaining);
            for (int i = 0; i < n; ++i)
            {
                op.smoothState += op.smoothCoefficient * (x[i] - op.smoothState);
                op.smoothCoefficient += op.smoothStep;
                x[i] = (float) op.smoothState;
            }
            op.smoothRemaining -= n;
        }
    }

    const float* sources[8] = {};
    for (int j = 0; j < Patch::operatorCount; ++j)
        sources[j] = operatorOut[(size_t) j].data();
    sources[6] = filterOut[0].data();
    sources[7] = filterOut[1].data();
    for (int f = 0; f < Patch::filterCount; ++f)
    {
        auto& unit = v.filters[(size_t) f];
        if (unit.enabled == 0)
            continue;
        FilterArticulators a {};
        for (size_t k = 0; k < a.size(); ++k)
            a[k] = v.articulators[(size_t) (36 + 8 * f) + k].output;
        renderFilterUnit (unit, filterSetup[(size_t) f], *patch, f, sources, a, highQuality, filterWork.data(), filterOut[(size_t) f].data(), samples);
    }

    for (int j = 0; j < Patch::operatorCount; ++j)
    {
        auto& op = v.operators[(size_t) j];
        if (op.enabled != 0)
            mixOutput (operatorOut[(size_t) j].data(), op.gains, op.outLevel, op.fxLevel, v.unisonGain, samples, offset);
    }
    for (int f = 0; f < Patch::filterCount; ++f)
    {
        auto& unit = v.filters[(size_t) f];
        if (unit.enabled != 0)
            mixOutput (filterOut[(size_t) f].data(), v.filterGains[(size_t) f], unit.outLevel, unit.fxLevel, v.unisonGain, samples, offset);
    }
}

void Engine::renderVoice (Voice& v, int samples) noexcept
{
    for (int e = 0; e < samples;)
    {
        if (v.samplesToTick <= 0)
        {
            const bool first = v.samplesToTick < 0;
            v.samplesToTick = first && v.periodOverride > 0 ? v.periodOverride : controlPeriod;
            controlTick (v, first);
            for (int i = 0; i < v.subVoiceCount; ++i)
                controlTick (*v.subVoices[(size_t) i], first);
        }
        const int len = std::min (samples - e, v.samplesToTick);
        if (v.subVoiceCount == 0)
        {
            renderLayer (v, len);
        }
        else
        {
            for (int i = 0; i < v.subVoiceCount; ++i)
            {
                Voice& layer = *v.subVoices[(size_t) i];
                renderLayer (layer, len);
                for (int j = 0; j < Patch::operatorCount; ++j)
                {
                    if (v.operators[(size_t) j].enabled == 0)
                        continue;
                    float* sum = unisonSum[(size_t) j].data();
                    const float* own = operatorOut[(size_t) j].data();
                    for (int s = 0; s < len; ++s)
                        sum[s] = (i == 0 ? 0.0f : sum[s]) + own[s] * layer.mixGain;
                }
            }
            renderLayer (v, len);
            for (int j = 0; j < Patch::operatorCount; ++j)
            {
                if (v.operators[(size_t) j].enabled == 0)
                    continue;
                float* own = operatorOut[(size_t) j].data();
                const float* sum = unisonSum[(size_t) j].data();
                for (int s = 0; s < len; ++s)
                    own[s] = own[s] * v.mixGain + sum[s];
            }
        }
        renderVoiceOutput (v, len, e);
        v.samplesToTick -= len;
        e += len;
    }
    v.checkFinished();
}

void Engine::renderChunk (float* left, float* right, int n, float volume, float pan) noexcept
{
    const int total = n * factor;
    const int m = effects.effectExponent;
    if (voices.empty() && idleSamples > 2.0 * sampleRate)
    {
        totalSamples += total;
        for (int k = 0; k < Patch::articulatorCount; ++k)
            if (globalLfo[(size_t) k])
                globalLfoPhase[(size_t) k] += (uint32_t) (int64_t) std::nearbyint ((double) total / controlPeriod * (double) lfoIncrement[(size_t) k]);
        tailSamples = 0;
        effects.advanceChorus (n << m);
        return;
    }

    for (auto* bus : { &mainBus, &fxBus })
        for (auto& b : *bus)
            std::fill (b.begin(), b.begin() + total, 0.0f);

    const bool velocityGain = patch->state.extraByte (5) != 0;
    for (auto it = voices.rbegin(); it != voices.rend(); ++it)
    {
        Voice& v = **it;
        const auto gain = (float) (volume * (velocityGain ? v.velocityCurve : 1.0f));
        const float voicePan = v.notePan + pan;
        v.gain = gain;
        v.pan = voicePan;
        for (int i = 0; i < v.subVoiceCount; ++i)
        {
            v.subVoices[(size_t) i]->gain = gain;
            v.subVoices[(size_t) i]->pan = voicePan;
        }
        if (v.state <= 9)
        {
            uint32_t seed = voiceRandom;
            v.randomSeed = seed;
            seed = jumpRandom (seed, (uint64_t) total * (uint64_t) v.randomDraws);
            for (int i = 0; i < v.subVoiceCount; ++i)
            {
                auto& layer = *v.subVoices[(size_t) i];
                layer.randomSeed = seed;
                seed = jumpRandom (seed, (uint64_t) total * (uint64_t) layer.randomDraws);
            }
            voiceRandom = seed;
        }
    }

    for (auto* v : voices)
        renderVoice (*v, total);

    size_t kept = 0;
    for (auto* v : voices)
    {
        if (v->state > 9)
            freeVoice (*v);
        else
            voices[kept++] = v;
    }
    voices.resize (kept);
    totalSamples += total;
    for (int k = 0; k < Patch::articulatorCount; ++k)
        if (globalLfo[(size_t) k])
            globalLfoPhase[(size_t) k] += (uint32_t) (int64_t) std::nearbyint ((double) total / controlPeriod * (double) lfoIncrement[(size_t) k]);
    tailSamples = voices.empty() ? std::max<int64_t> (tailSamples - total, 0) : tailLength;

    for (size_t c = 0; c < 2; ++c)
    {
        std::copy (mainBus[c].begin(), mainBus[c].begin() + total, mainBus64[c].begin());
        std::copy (fxBus[c].begin(), fxBus[c].begin() + total, fxBus64[c].begin());
    }
    const int e = oversamplingExponent;
    const auto stage = [&] (int pair, size_t channel, int level) -> DecimatorStage& {
        return decimators[(size_t) ((pair * 2 + (int) channel) * e + level - 1)];
    };
    int count = total;
    for (int level = e; level > m; --level)
    {
        for (size_t c = 0; c < 2; ++c)
        {
            decimateByTwo (stage (0, c, level), mainBus64[c].data(), mainBus64[c].data(), count);
            decimateByTwo (stage (1, c, level), fxBus64[c].data(), fxBus64[c].data(), count);
        }
        count /= 2;
    }
    effects.process ({ mainBus64[0].data(), mainBus64[1].data() }, { fxBus64[0].data(), fxBus64[1].data() }, count, tailSamples > 0);
    for (int level = m; level >= 1; --level)
    {
        for (size_t c = 0; c < 2; ++c)
            decimateByTwo (stage (0, c, level), mainBus64[c].data(), mainBus64[c].data(), count);
        count /= 2;
    }
    effects.dcFilter (mainBus64[0].data(), mainBus64[1].data(), n);

    bool quiet = voices.empty();
    for (size_t c = 0; c < 2; ++c)
        for (int i = 0; i < n; ++i)
            if (! std::isfinite (mainBus64[c][(size_t) i]))
                mainBus64[c][(size_t) i] = 0.0; // a damaged sound must not poison the mix
    for (int i = 0; i < n; ++i)
    {
        left[i] += (float) mainBus64[0][(size_t) i];
        right[i] += (float) mainBus64[1][(size_t) i];
        quiet = quiet && std::abs (mainBus64[0][(size_t) i]) < 1.0e-10 && std::abs (mainBus64[1][(size_t) i]) < 1.0e-10;
    }
    idleSamples = quiet ? idleSamples + n : 0;
}

void Synth::render (float* left, float* right, int n, float volume, float pan) noexcept
{
    if (n <= 0 || engine->patch == nullptr)
        return;
    for (int done = 0; done < n;)
    {
        const int len = std::min (engine->maxBlock, n - done);
        for (auto* v : engine->voices)
        {
            v->advanceGlide (len);
            for (int i = 0; i < v->subVoiceCount; ++i)
                v->subVoices[(size_t) i]->advanceGlide (len);
        }
        engine->renderChunk (left + done, right + done, len, volume, pan);
        done += len;
    }
}
} // namespace kelv::ziveda
