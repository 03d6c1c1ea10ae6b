// The Darazadevo Zide voice engines.
#include "instruments/tranzirabass/TranziraBassEngine.h"

#include <algorithm>
#include <cmath>

namespace kelv::tranzirabass
{
namespace
{
constexpr double twoPi = 6.283185307179586;
constexpr double lowestNote = 8.17579891564; // key 0 in Hz

template <size_t n>
double curve (const double (&points)[n], double v) noexcept
{
    if (v >= 1.0)
        return points[n - 1];
    const double x = std::max (v, 0.0) * (double) (n - 1);
    const int i = (int) x;
    return points[i] + (points[i + 1] - points[i]) * (x - i);
}

double readWrapped (const float* data, double position) noexcept
{
    const int i = (int) position;
    const double f = position - i;
    return data[i] + (data[i + 1] - data[i]) * f;
}
} // namespace

double Engine::q (double seconds, double r) noexcept { return 1.0 - std::pow (0.1, 1.0 / (seconds * r)); }

Engine::Engine (std::shared_ptr<const DllData> d, bool secondList) : data (std::move (d))
{
    buildWavetables();
    feedbackHighPass.highPass = outputHighPass.highPass = true;
    feedbackHighPass.frequency = 160.0f;
    outputHighPass.frequency = 200.0f;
    waveThreshold = secondList ? 44100.0 : 192000.0;
    if (data != nullptr)
    {
        waves = secondList ? &data->second : &data->first;
        const int startAbove = secondList ? 100 : 436;
        for (auto it = waves->rbegin(); it != waves->rend() && wave == nullptr; ++it)
            if (it->length > startAbove)
                wave = &*it;
        if (wave == nullptr && ! waves->empty())
            wave = &waves->front();
    }
    table = sawTable (0);
}

void Engine::selectWave (double frequency) noexcept
{
    if (waves == nullptr || waves->empty())
        return;
    const int threshold = (int) (waveThreshold / std::max (frequency, 1e-3));
    for (auto it = waves->rbegin(); it != waves->rend(); ++it)
        if (it->length > threshold)
        {
            wave = &*it;
            return;
        }
    wave = &waves->front();
}

void Engine::setParam (int index, float value) noexcept
{
    if (index < 0 || index > 255)
        return;
    stored[(size_t) index] = values[(size_t) index] = value;
    const double v = value;
    const auto updateDistortionGain = [this] {
        const double d = distortionDrive;
        distortion.outputGain = (float) ((1.0 + distortionHigh) * (1.004104 - 0.981905 * (1.0 - std::exp (-11.83419 * d))) * distortion.volume);
    };
    switch (index)
    {
        case 0: tuning = value; break;
        case 1: waveform = value; break;
        case 3: keyFollow = value; break;
        case 8: volume = 0.75f * value; break;
        case 9:
            outputHighPass.frequency = (float) (10.0 + 390.0 * v);
            outputHighPass.design (rate4);
            break;
        case 11: width = (float) (0.5 + 0.45 * v); break;
        case 12:
            lfoRate = (float) (0.1 + 9.9 * v);
            lfoIncrement = (float) (lfoRate * inverseRate);
            break;
        case 13: lfoToWidth = 0.24f * value; break;
        case 27: distortionOn = value >= 0.5f; break;
        case 28:
            distortion.setHighPass ((float) (10.0 + 3000.0 * v * v));
            distortionHigh = value;
            updateDistortionGain();
            break;
        case 29:
        {
            const double d = v * v;
            static const double cutoffs[6] = { 16000, 5000, 2500, 1500, 900, 600 };
            const double x = std::clamp (4.999 * d, 0.0, 4.999);
            const int i = (int) x;
            distortion.setDriveCutoff ((float) (cutoffs[i] + (cutoffs[i + 1] - cutoffs[i]) * (x - i)));
            distortion.preGain = (float) (2305.0 * d * d * d + 1.0);
            distortionDrive = (float) d;
            updateDistortionGain();
            break;
        }
        case 30: distortion.setToneCutoff ((float) (475.0 + 19000.0 * v * v)); break;
        case 31:
            distortion.volume = (float) std::pow (4.0, 2.0 * (v - 0.5));
            updateDistortionGain();
            break;
        case 41: pulse303 = (int) (v + 0.5) >= 1; break;
        default: break;
    }
}

void Engine::prepare (double sampleRate) noexcept
{
    rate = sampleRate > 0.0 ? sampleRate : 44100.0;
    inverseRate = 1.0 / rate;
    rate4 = 4.0 * rate;
    inverseRate4 = 1.0 / rate4;
    glideNormal = q (0.0001, rate);
    glideLegato = q (0.05, rate);
    outputHighPass.design (rate4);
    feedbackHighPass.design (rate4);
    distortion.prepare (rate4);
    tableOffset = -std::log2 (0.9 * rate4 / (1024.0 * lowestNote)) / 12.0;
    lfoIncrement = (float) (lfoRate * inverseRate);
}

float Engine::renderSample() noexcept
{
    const double lfo = std::sin (twoPi * lfoPhase);
    lfoPhase += lfoIncrement;
    lfoPhase -= std::floor (lfoPhase);
    currentPitch += (glideTarget - currentPitch) * (legato ? glideLegato : glideNormal);
    const double d = currentPitch + transpose + fineTune - 36.0 + 24.0 * tuning;
    const double pitch01 = std::clamp (d, 0.0, 144.0) / 144.0;
    pulseWidth = (float) std::clamp (lfo * lfoToWidth + width, 0.001, 0.999);
    const double frequency = lowestNote * std::exp2 (12.0 * pitch01);
    const bool wavesOn = pulse303 && wave != nullptr;
    if (wavesOn)
    {
        waveFrequency = frequency;
        waveIncrement = frequency * inverseRate4;
    }
    tableIncrement = frequency * inverseRate4;
    table = sawTable ((int) std::clamp ((pitch01 + tableOffset) * 48.0, 0.0, 47.0));

    const double gamma = controlSample (pitch01);
    const double fc = std::clamp (lowestNote * std::exp2 (gamma * 128.0 / 12.0), 11.0, 0.4 * rate4);
    const double j = fc * inverseRate4 / 1.4142135623730951;
    ladderG = (6.192218900001 * j + 0.0004552234600001) / (4.415634500001 * j * j + 12.35835400001 * j + 1.000001);
    const double k = ((((((j + 7198.699700001) * j - 5837.791700001) * j - 476.4730800001) * j + 614.9561100001) * j + 213.8712600001) * j
                      + 16.99879200001);
    const double r = resonanceAmount();
    feedbackGain = r * k;
    outputGain = 2.0 * (r + 1.0) * ((k / 17.0 - 1.0) * r + 1.0);

    const double length = table.length;
    const double sign = ladderSign();
    float collected[4];
    for (int step = 0; step < 4; ++step)
    {
        const double saw = readWrapped (table.data, tablePhase * length);
        double sample;
        if (wavesOn)
        {
            const double w = readWrapped (wave->samples.data(), wavePhase * wave->length);
            sample = (1.0 - waveform) * w + waveform * saw;
            wavePhase += waveIncrement;
            if (wavePhase >= 1.0)
            {
                wavePhase -= std::floor (wavePhase);
                selectWave (waveFrequency);
            }
        }
        else
        {
            double shifted = tablePhase + pulseWidth;
            if (shifted >= 1.0)
                shifted -= 1.0;
            sample = waveform * saw + (1.0 - waveform) * (saw - readWrapped (table.data, shifted * length));
        }
        tablePhase += tableIncrement;
        if (tablePhase >= 1.0)
            tablePhase -= std::floor (tablePhase);
        const double h = feedbackHighPass.process ((float) (feedbackGain * s4));
        const double x = sign * sample - h;
        s1 += 2.0 * ladderG * (x - s1 + s2);
        s2 += ladderG * (s1 - 2.0 * s2 + s3);
        s3 += ladderG * (s2 - 2.0 * s3 + s4);
        s4 += ladderG * (s3 - 2.0 * s4);
        const double amp = amplitudeStep();
        float y = outputHighPass.process ((float) (s4 * outputGain * amp)) * volume;
        if (distortionOn)
            y = distortion.process (y);
        collected[step] = y;
    }
    first.process (collected[0]);
    const float half0 = first.process (collected[1]);
    first.process (collected[2]);
    const float half1 = first.process (collected[3]);
    second.process (half0);
    return second.process (half1);
}

// ---------------------------------------------------------------------------------------------

Engine1::Engine1 (std::shared_ptr<const DllData> d) : Engine (std::move (d), false)
{
    volume = 0.0f;
    prepare (44100.0);
}

void Engine1::updateDecay() noexcept
{
    decay = minDecay + (2.16 - minDecay) * decayKnob * decayKnob;
    decayFactor = std::pow (0.1, 1.0 / (rate * decay));
    minDecayFactor = std::pow (0.1, 1.0 / (rate * minDecay));
}

void Engine1::setParam (int index, float value) noexcept
{
    Engine::setParam (index, value);
    const double v = value;
    switch (index)
    {
        case 2: cutoff = 0.58 * std::pow (std::max (v, 0.0), 1.5) + 0.1; break;
        case 5:
            envelopeAmount = 0.54 * v * v + 0.16;
            cutoffScale = 1.0 - 0.31 * v * v;
            break;
        case 6:
            decayKnob = v;
            updateDecay();
            break;
        case 7: accentAmount = v * v; break;
        case 10:
            minDecay = 0.185 + 0.185 * v;
            updateDecay();
            break;
        case 40:
            ampAttackTime = 0.005 + 0.01 * v * v;
            ampReleaseTime = 0.005 + 0.045 * v * v;
            ampAttack = q (ampAttackTime, rate4);
            ampRelease = q (ampReleaseTime, rate4);
            break;
        default: break;
    }
}

void Engine1::prepare (double sampleRate) noexcept
{
    Engine::prepare (sampleRate);
    ampAttack = q (ampAttackTime, rate4);
    ampRelease = q (ampReleaseTime, rate4);
    accentAttack = q (0.05, rate);
    accentRelease = q (0.2, rate);
    longFactor = std::pow (0.1, 1.0 / rate4);
    updateDecay();
}

void Engine1::noteOn (int key, bool isLegato, bool isAccent) noexcept
{
    gate = true;
    accent = isAccent;
    if (! isLegato)
        filterEnvelope = longEnvelope = 1.0;
    legato = isLegato;
    glideTarget = std::clamp (key, 0, 127);
}

float Engine1::resonanceAmount() const noexcept { return std::clamp (stored[4] + resonanceMod, 0.0f, 1.0f); }

double Engine1::controlSample (double pitch01) noexcept
{
    filterEnvelope *= accent ? minDecayFactor : decayFactor;
    longEnvelope *= longFactor;
    const double openness = 1.0 - 0.5 * (1.0 - stored[4]);
    const double u = accent ? filterEnvelope * accentAmount * openness : 0.0;
    accentSmoother += (u - accentSmoother) * (u > accentSmoother ? accentAttack : accentRelease);
    return 0.23 * (accentSmoother + 6.0 * u * (1.0 - openness)) + envelopeAmount * filterEnvelope + cutoffScale * cutoff - 0.02
           + (keyFollow - 0.5) * pitch01 + cutoffMod;
}

double Engine1::amplitudeStep() noexcept
{
    if (gate)
    {
        double target = accent ? (0.74 + (2.6 - 0.74) * accentAmount) * filterEnvelope + 0.74 : 0.0;
        target = std::max (target, longEnvelope);
        amp += (target - amp) * ampAttack;
    }
    else
        amp -= amp * ampRelease;
    return amp;
}

// ---------------------------------------------------------------------------------------------

double Engine2::Staged::tick() noexcept
{
    switch (stage)
    {
        case 0:
            position += attackStep;
            if (position > 1.0)
            {
                position = 1.0;
                stage = 1;
            }
            level = position * position * position * 0.5;
            return level;
        case 1:
        {
            position += secondStep;
            if (position > 1.0)
            {
                position = 1.0;
                stage = 2;
            }
            const double f = 1.0 - position;
            level = 0.5 + 0.5 * (1.0 - f * f * f);
            return level;
        }
        case 2: level *= decayFactor; return level;
        default: return 0.0;
    }
}

Engine2::Engine2 (std::shared_ptr<const DllData> d, bool isModel1) : Engine (std::move (d), true), model1 (isModel1)
{
    const double seconds[3] = { 0.01, 0.007, 0.01 }, decays[3] = { 3.2, 0.2, 0.185 }, ratios[3] = { 0.1, 0.15, 0.1 };
    for (size_t i = 0; i < 3; ++i)
    {
        staged[i].second = seconds[i];
        staged[i].decay = decays[i];
        staged[i].ratio = ratios[i];
    }
    volume = 0.0f;
    prepare (44100.0);
}

void Engine2::updateDecayFactors() noexcept
{
    static const double decayCurve[11] = { 0.185, 0.204, 0.233, 0.354, 0.455, 0.538, 0.653, 0.941, 1.43, 2.122, 2.225 };
    const double v = stored[6];
    const double t = ((minDecay / 0.185) * (1.0 - v) + v) * curve (decayCurve, v);
    normalFactor = std::pow (0.1, 1.0 / (std::max (t, 1e-6) * rate));
    accentFactor = std::pow (0.1, 1.0 / (minDecay * rate));
}

void Engine2::setParam (int index, float value) noexcept
{
    Engine::setParam (index, value);
    const double v = value;
    static const double cutoffCurve[5] = { 0.333, 0.371, 0.447, 0.533, 0.63 };
    static const double resonanceCurve[5] = { 0, 0.103, 0.39, 0.591, 1.002 };
    static const double envelopeCurve[5] = { 0.091797, 0.128, 0.169098, 0.271, 0.55 };
    switch (index)
    {
        case 2: cutoff = (float) (model1 ? 0.7 * v : curve (cutoffCurve, v)); break;
        case 4: resonance = (float) curve (resonanceCurve, v); break;
        case 5: envelopeAmount = (float) (model1 ? 0.7 * v + 0.091796875 : curve (envelopeCurve, v)); break;
        case 6: updateDecayFactors(); break;
        case 10:
            minDecay = 0.185 + (v - 0.5) * 0.1;
            updateDecayFactors();
            break;
        case 40: clickCoef = q (0.05 * v * v * v + 0.0001, rate); break;
        default: break;
    }
}

void Engine2::prepare (double sampleRate) noexcept
{
    Engine::prepare (sampleRate);
    for (auto& e : staged)
    {
        e.attackStep = 1.0 / (e.attack * rate);
        e.secondStep = 1.0 / (e.second * rate);
        e.decayFactor = std::pow (e.ratio, 1.0 / (e.decay * rate));
    }
    const double k = stored[40];
    clickCoef = q (0.05 * k * k * k + 0.0001, rate);
    smoothAttack = q (0.0003, rate);
    smoothRelease = q (0.01, rate);
    // The decay knob keeps its setting across a change of rate.
    updateDecayFactors();
    recompute = true;
}

void Engine2::noteOn (int key, bool isLegato, bool isAccent) noexcept
{
    accent = isAccent;
    gate = true;
    if (! isLegato)
    {
        staged[0].restart();
        filterEnvelope = 1.0;
        if (isAccent)
        {
            staged[1].restart();
            staged[2].restart();
        }
    }
    legato = isLegato;
    glideTarget = std::clamp (key, 0, 127);
}

void Engine2::noteOff() noexcept
{
    gate = false;
    staged[0].stage = staged[1].stage = 3;
}

double Engine2::controlSample (double pitch01) noexcept
{
    const double alpha = stored[7], rho = stored[4];
    filterEnvelope *= accent ? accentFactor : normalFactor;
    const double a = accent ? 10.0 * alpha * filterEnvelope : 0.0;
    if (recompute || rho != cachedResonance || alpha != cachedAccent)
    {
        recompute = false;
        cachedResonance = rho;
        cachedAccent = alpha;
        const double ra = 50000.0 * (1.0 - alpha), rr = 50000.0 * (1.0 - rho);
        const double parallel = ra + 50000.0 * alpha > 0.0 ? (50000.0 * alpha * ra) / (ra + 50000.0 * alpha) : 0.0;
        const double r1 = parallel + 47000.0 + 50000.0 * rho;
        const double r2 = 1.0 / (1.0 / r1 + 0.00001) + rr;
        netCharge = 1.0 - std::pow (0.37, 1.0 / (r2 * 0.000001 * rate));
        netDischarge = 1.0 - std::pow (0.37, 1.0 / ((rr + 100000.0) * 0.000001 * rate));
        netK1 = rr / r2;
        netG1 = 100000.0 / (rr + 100000.0);
        netG2 = 100000.0 / (r1 + 100000.0);
    }
    const double x = alpha * a - 0.43, v0 = 3.25;
    double out;
    if (x > v0 + (capacitor - v0) * netG1)
    {
        const double n = v0 + (x - v0) * netG2;
        capacitor += (n - capacitor) * netCharge;
        out = capacitor + (n - capacitor) * netK1;
    }
    else
    {
        capacitor += (v0 - capacitor) * netDischarge;
        out = v0 + (capacitor - v0) * netG1;
    }
    const double gamma = 0.1 * 1.33 * 0.75 * (out - 3.25) + (filterEnvelope - 0.325) * envelopeAmount + cutoff + 0.1
                         + (keyFollow - 0.5) * pitch01 + cutoffMod;

    const double e1 = staged[0].tick(), e2 = staged[1].tick(), e3 = staged[2].tick();
    double target = std::max (e1, 3.0 * alpha * e2);
    if (! gate)
        target = std::max (target, std::min (1.75 * alpha * e3, 1.0));
    smoother += (target - smoother) * (target > smoother ? smoothAttack : smoothRelease);
    clickSmoother += (smoother - clickSmoother) * clickCoef;
    return gamma;
}

std::unique_ptr<Engine> makeEngine (int model, std::shared_ptr<const DllData> data)
{
    if (model == 0)
        return std::make_unique<Engine1> (std::move (data));
    return std::make_unique<Engine2> (std::move (data), model == 1);
}
} // namespace kelv::tranzirabass
