// The engine's parts that run on the message thread: tables, settings and patch application.
#include "instruments/redizivo/RedIzivoEngine.h"

#include <algorithm>
#include <cmath>

namespace kelv::redizivo
{
namespace
{
constexpr double pi = 3.14159265358979323846;

std::int32_t tr (double x) noexcept { return (std::int32_t) std::trunc (x); }

constexpr double engineDefaultValue (int i) noexcept
{
    switch (i)
    {
        case 21: case 25: case 30: case 31: case 32: case 33: case 34: case 35: case 37: case 38: case 41: case 43: case 44: return 0.0;
        case 26: return 0.25;
        case 27: case 40: return 1.0;
        case 28: return 0.6;
        default: return 0.5;
    }
}
} // namespace

float Envelope::advance() noexcept
{
    while (count == 0 && stage < 4)
    {
        level = targets[stage];
        if (stage == 1 && level == 0.0f)
        {
            stage = 4;
            count = -1;
            step = 0.0f;
            break;
        }
        ++stage;
        count = counts[stage];
        step = steps[stage];
    }
    if (count != 0 && stage < 4)
    {
        level += step;
        --count;
    }
    return level;
}

void Envelope::release() noexcept
{
    if (stage > 2)
        return;
    stage = 3;
    count = std::max (counts[3], 1);
    step = -level / (float) count;
}

void initEnvelope (Envelope& env, EnvelopeSettings& s, int minimumReleaseMs, float spm) noexcept
{
    s.times[3] = std::max (s.times[3], minimumReleaseMs);
    float level[4];
    for (int k = 0; k < 4; ++k)
    {
        const int l = s.levels[(size_t) k] & 0xFF;
        level[k] = l == 1 ? 1.0f / 65280.0f : l / 255.0f;
    }
    const float sustain = level[2];
    env.counts = { tr (spm * s.times[0]), tr (spm * s.times[1]), 1342177279, tr (s.times[3] * spm), 1342177279 };
    const auto over = [] (float x, int c) { return c == 0 ? 0.0f : x / (float) c; };
    env.steps = { over (1.0f, env.counts[0]), over (sustain - 1.0f, env.counts[1]), 0.0f, over (-sustain, env.counts[3]), 0.0f };
    env.targets = { 1.0f, sustain, sustain, 0.0f, 0.0f };
    env.stage = 0;
    env.count = env.counts[0];
    env.step = env.steps[0];
    env.level = 0.0f;
}

void setResonance (Voice& v, int emphasis) noexcept
{
    const double w = 1.0 - emphasis / 255.0;
    v.resonanceAmount = 1.0 - w * w;
    v.damping = 1.1 - v.resonanceAmount;
}

PanGains panGains (int pan, float x) noexcept
{
    const long double b = std::clamp (pan * 0.015625L, -1.0L, 1.0L);
    const long double theta = (b + 1.0L) * (long double) pi / 4.0L;
    return { (float) (x * std::cos (theta)), (float) (x * std::sin (theta)) };
}

Engine::Engine()
    : noise (65536), increments (30020), pitchMap (65568), halfCosine (4096), sine (4096), sine4 (4096), triangle (4096),
      line (65536, 0.0f), leftSum (maxBlock), rightSum (maxBlock)
{
    for (auto& w : waves)
        w.assign (4096, 0.0f);
}

std::unique_ptr<Engine> Engine::create() { return std::unique_ptr<Engine> (new Engine()); }

void Engine::buildTables (float r2) noexcept
{
    std::uint32_t x = randomState;
    for (auto& n : noise)
    {
        x = 214013u * x + 2531011u;
        n = (float) ((x >> 16) & 0x7FFF) / 32767.0f;
    }
    const float scale = 4294967296.0f / r2;
    for (int i = 0; i < 30000; ++i)
    {
        const float f = (float) (4.088681697845459 * std::pow (2.0, i / 1200.0));
        increments[(size_t) i] = (std::int32_t) (std::uint32_t) (std::int64_t) (f * scale);
    }
    for (int i = 30000; i < 30020; ++i)
        increments[(size_t) i] = increments[29999];
    for (int e = 0; e < 65568; ++e)
        pitchMap[(size_t) e] = (std::uint16_t) (e < 42 ? 10 : e < 74 ? 0 : e < 30028 ? e - 32 : 29996);
    float angle = 0.0f;
    float tri = 0.0f;
    for (int k = 0; k < 4096; ++k)
    {
        halfCosine[(size_t) k] = (float) std::sin ((1.0 - k / 2048.0) * pi / 2.0);
        sine[(size_t) k] = std::sin (angle);
        const float s2 = sine[(size_t) k] * sine[(size_t) k];
        sine4[(size_t) k] = s2 * s2;
        angle += 0.0015339808f;
        triangle[(size_t) k] = tri;
        tri += (k < 1023 || k >= 3071) ? 1.0f / 1024.0f : -1.0f / 1024.0f;
    }
    tableRate = r2;
}

void Engine::buildWave (int n) noexcept
{
    const auto& s = osc[(size_t) n];
    float t[4096];
    switch (s.wave)
    {
        case 0:
        {
            float x = 0.0f;
            int k = 0;
            for (; k < 4088 && (float) k < (float) s.shape * 0.01f * 4096.0f; ++k)
                t[k] = x = 0.65f * x + 0.2275f;
            for (; k < 4088; ++k)
                t[k] = x = 0.65f * x - 0.2275f;
            for (; k < 4096; ++k)
                t[k] = x = 0.65f * x;
            break;
        }
        case 1: std::copy (halfCosine.begin(), halfCosine.end(), t); break;
        case 2: std::copy (triangle.begin(), triangle.end(), t); break;
        case 3: return; // noise reads no table
        default:
        {
            const float g = (float) (s.shape + 2) / 96.0f;
            for (int k = 0; k < 4096; ++k)
                t[k] = g * sine4[(size_t) k] + (1.0f - g) * sine[(size_t) k];
        }
    }
    auto& w = waves[(size_t) n];
    for (int k = 0; k < 4096; ++k)
        w[(size_t) k] = t[k] + (s.octaveUp ? t[(2 * k) & 4095] : 0.0f) + (s.twoOctavesUp ? t[(4 * k) & 4095] : 0.0f);
    for (int k = 0; k < 4095; ++k)
        w[(size_t) k] = (w[(size_t) k] + w[(size_t) k + 1]) * 0.5f;
}

void Engine::lookUp (Oscillator& o, int p) noexcept
{
    const int at = std::min ((int) (std::uint16_t) (p + o.detune + 32), 65567);
    const auto idx = pitchMap[(size_t) at];
    o.index = idx;
    o.increment = (std::int32_t) ((std::uint32_t) increments[idx] + (std::uint32_t) o.detune);
    o.warmIncrement = (std::int32_t) ((std::uint32_t) increments[(size_t) idx + 20] + (std::uint32_t) o.detune);
}

void Engine::randomPhases (Oscillator& o) noexcept
{
    const double x = (double) nextNoise() * 2147483648.0;
    o.phase = o.warmPhase = x >= 2147483648.0 ? 2147483648u : (std::uint32_t) x;
}

void Engine::setupChorus() noexcept
{
    position = 65536.0 - 20.0 * samplesPerMs;
    speed = 1.0;
    tail = 0;
    chorusLength = tr (20.0 * samplesPerMs);
    speedStep = -2.0 * 0.01440000000000008 / ((chorusSeed + 333) * (double) samplesPerMs);
    chorusSeed = (chorusSeed + 5) % 53;
}

void Engine::setupLfo (Voice& v) noexcept
{
    auto& l = v.lfo;
    if (lfoOff)
    {
        l = Lfo {};
        return;
    }
    l.on = 1;
    l.shape = lfoShape;
    const double f = 1.0 - lfoRate / 999.0;
    l.halfPeriod = std::max (64, tr (f * f * f * rate * 4.0));
    l.reciprocal = 1.0f / (float) l.halfPeriod;
    l.retrigger = lfoRetrigger;
    l.delay = lfoDelay;
    if (l.delay != 0)
    {
        l.delayCount = l.delay * 3528;
        l.delayGain = 0.0f;
        l.delayStep = 1.0f / (float) l.delayCount;
    }
    else
        l.delayCount = 0;
    l.half = 0;
    l.ramp = 1.0f;
    l.count = l.halfPeriod;
    l.random = nextNoise();
}

void Engine::setupOscillators (Voice& v) noexcept
{
    for (int n = 0; n < 3; ++n)
    {
        auto& o = v.oscillators[(size_t) n];
        const auto& s = osc[(size_t) n];
        v.envToPitch[(size_t) n] = v.lfoToPitch[(size_t) n] = 0.0f;
        if (s.off)
        {
            o.mode = 0;
            o.on = 0;
            continue;
        }
        const int mode = s.wave == 3 ? 4 : 2;
        if (mode != o.mode)
        {
            const std::uint32_t kept = (o.mode == 2 && o.on) ? o.phase : 0u;
            const int detune = o.detune;
            o = Oscillator {};
            o.detune = detune;
            o.phase = o.warmPhase = kept;
            o.noiseCoefficient = 0.3025f;
            o.on = 1;
            o.mode = mode;
        }
        const int pitch = (std::uint16_t) (s.coarse + v.pitch + s.fine);
        o.base = o.index = (std::uint16_t) pitch;
        o.output = 0.0f;
        if (mode == 2)
        {
            o.warm = s.warm;
            o.gain = 0.5f;
            o.wave = n;
            o.detune = v.detuneBase + n;
            lookUp (o, pitch + 1);
            lookUp (o, pitch + 4800);
            randomPhases (o);
        }
        else
            o.gain = 1.0f;
        if (s.lfoToPitch != 0)
            v.lfoToPitch[(size_t) n] = 12.0f * (float) s.lfoToPitch;
        if (s.envToPitch != 0)
            v.envToPitch[(size_t) n] = 12.0f * (float) s.envToPitch;
        v.base[(size_t) n] = o.base;
        const float g = s.level / 100.0f;
        o.gain = g * g;
    }
}

void Engine::setupFilter (Voice& v) noexcept
{
    if (filterOff != 0)
    {
        v.filterOn = 0;
        return;
    }
    const double t1 = highPass / 255.0 * pi / 2.0, t2 = bandPass / 255.0 * pi / 2.0;
    v.high = std::sin (t1) * std::cos (t2);
    v.low = std::cos (t1) * std::cos (t2);
    v.band = std::sin (t2);
    v.cutoffKnob = (float) cutoff / 255.0f;
    v.resonance = emphasis;
    setResonance (v, emphasis);
    v.filterOn = 1;
    v.envAmountOn = v.lfoAmountOn = 0;
    v.envAmount = v.lfoAmount = 0.0f;
    if (envToCutoff != 0)
    {
        v.envAmount = (float) envToCutoff * 0.0078125f;
        v.envAmountOn = 1;
    }
    if (lfoToCutoff != 0)
    {
        v.lfoAmount = (float) lfoToCutoff * 0.0078125f;
        v.lfoAmountOn = 1;
    }
}

void Engine::prepareVoice (Voice& v) noexcept
{
    const float r2 = oversampling ? rate * 2.0f : rate;
    if (tableRate != r2)
        buildTables (r2);
    initEnvelope (v.amp, ampSettings, 2, samplesPerMs);
    initEnvelope (v.filterEnv, filterSettings, 1, samplesPerMs);
    v.envelopeSelect = filterFollowsOwn;
    setupLfo (v);
    setupOscillators (v);
    for (int n = 0; n < 3; ++n)
        if (! osc[(size_t) n].off)
            buildWave (n);
    v.ring = osc[0].ring != 0 ? 1 : 0;
    v.filterOn = 0;
    setupFilter (v);
    v.low1 = v.band1 = v.high1 = v.low2 = v.band2 = v.high2 = 0.0;
    v.samplePosition = 0;
    randomState = 666;
    for (int n = 0; n < 3; ++n)
    {
        auto& o = v.oscillators[(size_t) n];
        if (! o.on)
            continue;
        const int base = osc[(size_t) n].coarse + osc[(size_t) n].fine + v.pitch + (n == 1 ? -4 : n == 2 ? 4 : 0);
        v.base[(size_t) n] = base;
        if ((std::uint16_t) base != o.index)
            lookUp (o, base);
    }
    setupLfo (v);
    v.amplitude = 0.0f;
    v.amp.stage = v.filterEnv.stage = 4;
}

void Engine::prepare (double sampleRate)
{
    rate = (float) sampleRate;
    rateRatio = 44100.0f / rate;
    samplesPerMs = rate / 1000.0f;
    setupChorus();
    for (auto& v : voices)
        prepareVoice (v);
}

void Engine::init()
{
    setupChorus();
    for (auto& v : voices)
        prepareVoice (v);
    static constexpr int detunes[numVoices] = { 0, -8, 8, -6, 6, -5, 5, -4, 4, -2, 2, -1 };
    for (int i = 0; i < numVoices; ++i)
        voices[(size_t) i].detuneBase = detunes[i];
    oversampling = 1;
    for (auto& v : voices)
        prepareVoice (v);
    std::array<double, numValues> v {};
    for (int i = 0; i < numValues; ++i)
        v[(size_t) i] = engineDefaultValue (i);
    std::array<std::int32_t, numSwitches> s {};
    s[0] = s[3] = s[14] = s[18] = 1;
    applyAll (v, s);
    pitchOffset = 2400;
    values = v;
    switches = s;
    Patch defaults;
    parsePatch (defaultState(), defaults);
    for (int row = 0; row < numRows; ++row)
    {
        const auto& spec = rowTable()[(size_t) row];
        int value;
        if (spec.kind == RowSpec::switchRow)
            value = defaults.switches[spec.index] != 0 ? 1 : 0;
        else if (spec.kind == RowSpec::choiceRow)
            value = decodeChoice (defaults.values[spec.index]);
        else
            value = (int) std::lround (spec.scale * defaults.values[spec.index]);
        setRow (row, value);
    }
}

void Engine::applyAll (const std::array<double, numValues>& v, const std::array<std::int32_t, numSwitches>& s) noexcept
{
    for (int k = 0; k < numSwitches; ++k)
        setSwitch (k, s[(size_t) k], false);
    for (int i = 0; i < numValues; ++i)
        setValue (i, v[(size_t) i], false);
    for (auto& voice : voices)
        prepareVoice (voice);
}

void Engine::applyPatch (const Patch& patch)
{
    const auto converted = convertedValues (patch);
    values = converted;
    switches = patch.switches;
    pitchOffset = 2400;
    for (auto& v : voices)
        v.pitch = 0;
    chorus = patch.switches[18] != 0 ? 1 : 0;
    gain = (float) converted[39];
    applyAll (converted, patch.switches);
    for (int row = 0; row < numRows; ++row)
        setRow (row, patchRow (converted, patch.switches, row));
}

void Engine::setRow (int row, int value) noexcept
{
    if (row < 0 || row >= numRows)
        return;
    const auto& spec = rowTable()[(size_t) row];
    if (spec.kind == RowSpec::switchRow)
    {
        setSwitch (spec.index, value != 0 ? 1 : 0, true);
        return;
    }
    const double x = spec.kind == RowSpec::knobRow ? (double) value / spec.scale : choiceCode (std::clamp (value, 0, 4));
    values[spec.index] = x;
    setValue (spec.index, x, true);
}

void Engine::updateOscillator (Voice& v, int n) noexcept
{
    auto& o = v.oscillators[(size_t) n];
    const auto& s = osc[(size_t) n];
    const int wanted = s.wave == 3 ? 4 : 2;
    if (s.off || wanted != o.mode)
    {
        setupOscillators (v);
        return;
    }
    if (o.on != 1)
        return;
    v.lfoToPitch[(size_t) n] = 12.0f * (float) s.lfoToPitch;
    v.envToPitch[(size_t) n] = 12.0f * (float) s.envToPitch;
    if (o.mode == 2)
    {
        o.wave = n;
        o.output = 0.0f;
        o.warm = s.warm;
        o.warmPhase = o.phase;
        o.index = (std::uint16_t) v.base[(size_t) n];
        lookUp (o, v.base[(size_t) n] + 1);
        lookUp (o, v.base[(size_t) n] + 4800);
        randomPhases (o);
    }
    v.tune[(size_t) n] = s.coarse + s.fine;
    v.base[(size_t) n] = v.tune[(size_t) n] + v.pitch;
}

void Engine::setSwitch (int k, int value, bool live) noexcept
{
    if (k < 0 || k >= numSwitches)
        return;
    switches[(size_t) k] = value;
    if (k < 12)
    {
        const int n = k / 4;
        auto& s = osc[(size_t) n];
        switch (k % 4)
        {
            case 0:
                s.off = value == 0 ? 1 : 0;
                if (live)
                {
                    for (auto& v : voices)
                        setupOscillators (v);
                    setValue (1 + 7 * n, values[(size_t) (1 + 7 * n)], true);
                    setValue (3 + 7 * n, values[(size_t) (3 + 7 * n)], true);
                    setValue (7 * n, values[(size_t) (7 * n)], true);
                }
                return;
            case 1: s.octaveUp = value; buildWave (n); break;
            case 2: s.twoOctavesUp = value; buildWave (n); break;
            default: s.warm = value; break;
        }
        if (live)
            for (auto& v : voices)
                updateOscillator (v, n);
        return;
    }
    switch (k)
    {
        case 12: lfoOff = value == 0 ? 1 : 0; break;
        case 13: lfoRetrigger = value; break;
        case 14: filterOff = value == 0 ? 8787 : 0; break;
        case 15: return;
        case 16: filterFollowsOwn = value == 0 ? 1 : 0; break;
        case 17: osc[0].ring = value; break;
        default: chorus = value == 1 ? 1 : 0; return;
    }
    if (! live)
        return;
    for (auto& v : voices)
    {
        if (k == 12 || k == 13)
            setupLfo (v);
        else if (k == 14)
            setupFilter (v);
        else if (k == 16)
            v.envelopeSelect = filterFollowsOwn;
        else
            v.ring = osc[0].ring != 0 ? 1 : 0;
    }
}

void Engine::envelopeLive (int index) noexcept
{
    const bool ampEnv = index < 41;
    auto& s = ampEnv ? ampSettings : filterSettings;
    const int stage = (index - (ampEnv ? 35 : 41));
    for (auto& voice : voices)
    {
        auto& e = ampEnv ? voice.amp : voice.filterEnv;
        const auto over = [] (float x, int c) { return c == 0 ? 0.0f : x / (float) c; };
        if (stage == 0)
        {
            e.counts[0] = tr (s.times[0] * samplesPerMs);
            e.steps[0] = over (e.targets[0], e.counts[0]);
        }
        else if (stage == 1)
        {
            e.counts[1] = tr (s.times[1] * samplesPerMs);
            e.steps[1] = over (e.targets[1] - e.targets[0], e.counts[1]);
        }
        else if (stage == 2)
        {
            const float sustain = (float) (s.levels[1] & 0xFF) / 255.0f;
            e.targets[1] = e.targets[2] = sustain;
            e.counts[1] = tr (s.times[1] * samplesPerMs);
            e.counts[3] = tr (s.times[3] * samplesPerMs);
            e.steps[1] = over (sustain - e.targets[0], e.counts[1]);
            e.steps[3] = over (e.targets[3] - sustain, e.counts[3]);
            if (e.stage == 2)
                e.level = sustain;
        }
        else
        {
            const int r = s.times[3] < (ampEnv ? 3 : 2) ? (ampEnv ? 2 : 1) : s.times[3];
            e.counts[3] = tr (r * samplesPerMs);
            e.steps[3] = over (e.targets[3] - e.targets[2], e.counts[3]);
        }
    }
}

void Engine::setValue (int index, double value, bool live) noexcept
{
    if (index < 0 || index >= numValues)
        return;
    values[(size_t) index] = value;
    const double b = std::clamp (value, 0.0, 1.0);
    if (index <= 20)
    {
        const int n = index / 7;
        auto& s = osc[(size_t) n];
        switch (index % 7)
        {
            case 0: s.shape = 2 - tr (-96.0 * b); buildWave (n); return;
            case 1:
                s.coarse = tr (std::floor (48.0 * b) - 24.0) * 100;
                if (live)
                    for (auto& v : voices)
                    {
                        auto& o = v.oscillators[(size_t) n];
                        if (! o.on)
                            continue;
                        if (o.mode == 4)
                            o.noiseCoefficient = (float) ((0.9 * b + 0.1) * (0.9 * b + 0.1));
                        v.tune[(size_t) n] = s.coarse + s.fine;
                        v.base[(size_t) n] = v.tune[(size_t) n] + v.pitch;
                    }
                return;
            case 2:
                s.fine = tr (200.0 * b - 100.0);
                if (live)
                    for (auto& v : voices)
                        if (v.oscillators[(size_t) n].on)
                        {
                            v.tune[(size_t) n] = s.coarse + s.fine;
                            v.base[(size_t) n] = v.tune[(size_t) n] + v.pitch;
                        }
                return;
            case 3:
                s.level = tr (100.0 * b);
                if (live)
                    for (auto& v : voices)
                        for (int m = 0; m < 3; ++m)
                            if (v.oscillators[(size_t) m].on)
                            {
                                const float g = osc[(size_t) m].level / 100.0f;
                                v.oscillators[(size_t) m].gain = g * g;
                            }
                return;
            case 4:
                s.lfoToPitch = tr (200.0 * b - 100.0);
                if (live)
                    for (auto& v : voices)
                        v.lfoToPitch[(size_t) n] = 12.0f * (float) s.lfoToPitch;
                return;
            case 5:
                s.envToPitch = tr (200.0 * b - 100.0);
                if (live)
                    for (auto& v : voices)
                        v.envToPitch[(size_t) n] = 12.0f * (float) s.envToPitch;
                return;
            default:
                if (b == 0.0)
                    s.wave = 2;
                else if (b == 0.1)
                    s.wave = 1;
                else if (b == 0.2)
                    s.wave = 0;
                else if (b == 0.3)
                    s.wave = 4;
                else if (b == 0.4)
                {
                    s.wave = 3;
                    goto waveSet;
                }
                else
                    goto waveSet;
                buildWave (n);
            waveSet:
                if (live)
                {
                    for (auto& v : voices)
                        setupOscillators (v);
                    setValue (1 + 7 * n, values[(size_t) (1 + 7 * n)], true);
                }
                return;
        }
    }
    switch (index)
    {
        case 21:
            lfoDelay = tr (100.0 * b);
            if (live)
            {
                for (auto& v : voices)
                {
                    if (lfoOff)
                        v.lfo = Lfo {};
                    else
                        v.lfo.delay = lfoDelay;
                }
            }
            return;
        case 22:
            lfoRate = tr (999.0 * b);
            if (live)
                for (auto& v : voices)
                {
                    if (lfoOff)
                    {
                        v.lfo = Lfo {};
                        continue;
                    }
                    const double f = 1.0 - lfoRate / 999.0;
                    v.lfo.halfPeriod = std::max (64, tr (f * f * f * rate * 4.0));
                    v.lfo.reciprocal = 1.0f / (float) v.lfo.halfPeriod;
                    v.lfo.count = std::max (1, tr (v.lfo.halfPeriod * v.lfo.ramp));
                }
            return;
        case 24:
        {
            if (b == 0.0)
                lfoShape = 2;
            else if (b == 0.1)
                lfoShape = 1;
            else if (b == 0.2)
                lfoShape = 0;
            else if (b == 0.4)
                lfoShape = 3;
            if (live)
                for (auto& v : voices)
                    setupLfo (v);
            return;
        }
        case 26:
            cutoff = tr (255.0 * b);
            if (live)
                for (auto& v : voices)
                    v.cutoffKnob = (float) cutoff / 255.0f;
            return;
        case 27:
            emphasis = tr (255.0 * b);
            if (live)
                for (auto& v : voices)
                {
                    v.resonance = emphasis;
                    setResonance (v, emphasis);
                }
            return;
        case 28:
            envToCutoff = tr (255.0 * (b - 0.5));
            if (live)
            {
                for (auto& v : voices)
                {
                    if (v.envAmountOn)
                        v.envAmount = (float) envToCutoff * 0.0078125f;
                    else
                        setupFilter (v);
                }
            }
            return;
        case 29:
            lfoToCutoff = tr (255.0 * (b - 0.5));
            if (live)
            {
                for (auto& v : voices)
                {
                    if (v.lfoAmountOn)
                        v.lfoAmount = (float) lfoToCutoff * 0.0078125f;
                    else
                        setupFilter (v);
                }
            }
            return;
        case 30: keyTracking = (float) b; break;
        case 31: case 34: break;
        case 32: highPass = tr (255.0 * b); break;
        case 33: bandPass = tr (255.0 * b); break;
        case 35: case 41:
            (index == 35 ? ampSettings : filterSettings).times[0] = tr (8000.0 * b * b * b);
            (index == 35 ? ampSettings : filterSettings).levels[0] = 255;
            if (live)
                envelopeLive (index);
            return;
        case 36: case 42:
            (index == 36 ? ampSettings : filterSettings).times[1] = tr (8000.0 * b * b);
            if (live)
                envelopeLive (index);
            return;
        case 37: case 43:
        {
            auto& s = index == 37 ? ampSettings : filterSettings;
            s.levels[1] = s.levels[2] = tr (255.0 * b);
            s.times[2] = -1;
            if (live)
                envelopeLive (index);
            return;
        }
        case 38: case 44:
        {
            auto& s = index == 38 ? ampSettings : filterSettings;
            s.times[3] = tr (8000.0 * b * b);
            s.levels[3] = 0;
            if (live)
                envelopeLive (index);
            return;
        }
        case 39: gain = (float) b; return;
        default: return; // 23, 25 and 40 change nothing audible
    }
    if (live)
        for (auto& v : voices)
            setupFilter (v);
}

bool Engine::hasActiveSlot() const noexcept
{
    for (const auto& s : slots)
        if (s.active)
            return true;
    return false;
}
} // namespace kelv::redizivo
