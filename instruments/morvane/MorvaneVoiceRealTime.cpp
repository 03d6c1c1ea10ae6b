// One additive voice on the audio thread: modulation matrix, envelopes, morphing between the
// four sounds, the partial oscillators, the amplitude envelope, ramps and the noise source.
// Exponential and trigonometric work happens only at ramp and partial-update times.
#include "instruments/morvane/MorvaneEngine.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace kelv::morvane
{
namespace
{
constexpr double twoPi = 6.283185307179586;

float bipolar (double v) noexcept
{
    const float f = (float) v;
    return ((f - 0.5f) + f) - 0.5f;
}

/** 0..1, with 0 for a value that is no number (a hand-edited state must not silence the channel for good). */
double clampUnit (double v) noexcept { return v > 0.0 ? (v < 1.0 ? v : 1.0) : 0.0; }

/** Time units a second: 100, or tempo / 2.4 for a tempo-synced object. */
double unitsPerSecond (bool tempoSync, double tempo) noexcept { return tempoSync ? tempo / 2.4 : 100.0; }

/** The speed at which zones, envelopes and the morph path walk through their time units. */
double speedRate (double s, double keyAmount, double velocityAmount, double key, double velocity) noexcept
{
    return std::exp2 (8.0 * (s + (velocity - 0.5) * bipolar (velocityAmount)) + (key - 48.0) * bipolar (keyAmount) / 12.0 - 4.0);
}

std::int64_t wholePart64 (double x) noexcept
{
    if (std::isnan (x))
        return 0;
    return (std::int64_t) std::clamp (x, -9.0e18, 9.0e18);
}

/** Walks points whose length is the time to the next one; gives the point and the position in it. */
template <typename Points>
size_t walkPoints (const Points& points, double& position) noexcept
{
    size_t i = 0;
    while (i + 1 < points.size() && position >= points[i].length)
    {
        position -= points[i].length;
        ++i;
    }
    return i;
}
} // namespace

double morvaneWrapPosition (double x, int a, int b, int mode) noexcept
{
    if (mode == 0)
        return x;
    const double loopLength = (double) b - (double) a;
    if (a == b && x >= b)
        return b;
    switch (mode)
    {
        case 1:
            return x > b ? x - loopLength * (double) wholePart64 ((x - a) / loopLength) : x;
        case 2:
        {
            if (x <= b)
                return x;
            const double y = b - x;
            if (y >= a)
                return y;
            const auto w = wholePart64 (x);
            const auto l = (std::int64_t) b - (std::int64_t) a;
            std::int64_t r = l == 0 ? 0 : w % l;
            if (r < 0)
                r += l < 0 ? -l : l;
            return y + (double) (w - r);
        }
        case 3:
        {
            if (x < b)
                return x;
            double d = x - b;
            const auto q = wholePart64 (d / loopLength);
            d -= (double) q * loopLength;
            return (q & 1) != 0 ? a + d : b - d;
        }
        default:
            return x;
    }
}

void MorvaneModMatrix::evaluate() noexcept
{
    clear();
    if (patch == nullptr)
        return;
    for (const auto& row : patch->matrix)
    {
        if (row.source == 0 || row.destination == 0)
            continue;
        const int d = row.destination < 0 ? 48 + row.destination : row.destination;
        if (d < 0 || d > 47)
            continue;
        double value;
        switch (row.source)
        {
            case 1: value = (float) ((float) key * 0.008333334f); break;
            case 2: value = velocity; break;
            case 3: value = engine->bendValue; break;
            case 4: value = engine->auxValue; break;
            case 5: case 6: case 7: case 8: value = envelopeOut[row.source - 5]; break;
            default: value = engine->controllers[(row.source - 9) % 128]; break;
        }
        const float raw = (float) ((float) ((float) (2.0 * row.amount) - 1.0f) * value);
        const float contribution = raw > -1.0f ? (raw < 1.0f ? raw : 1.0f) : (raw <= -1.0f ? -1.0f : 0.0f);
        auto& slot = dest[(size_t) d];
        slot = (slot < -999.9f ? 0.0f : slot) + contribution;
    }
}

void PartialBank::reset() noexcept
{
    slotOf.fill (-1);
    partialPhase.fill (0.0);
    activeCount = 0;
    history.fill (0.0f);
    curveA = curveB = curveC = curveD = curveT = curveStep = 0.0f;
}

void PartialBank::render (int n, float* left, float* right) noexcept
{
    // Eight oscillators side by side, their products summed lane by lane over all groups, then
    // across the lanes once a sample and times the gain curve: the lanes are independent, so the
    // compiler runs them in vector registers instead of one long chain.
    constexpr int stretch = 128, lanes = 8;
    float laneLeft[stretch][lanes], laneRight[stretch][lanes];
    for (int done = 0; done < n;)
    {
        const int m = std::min (stretch, n - done);
        for (int i = 0; i < m; ++i)
            for (int j = 0; j < lanes; ++j)
                laneLeft[i][j] = laneRight[i][j] = 0.0f;
        for (int first = 0; first < activeCount; first += lanes)
        {
            const int used = std::min (lanes, activeCount - first);
            float c[lanes] {}, sn[lanes] {}, k[lanes] {}, l[lanes] {}, r[lanes] {}, kStep[lanes] {}, lStep[lanes] {}, rStep[lanes] {};
            for (int j = 0; j < used; ++j)
            {
                const auto s = (size_t) (first + j);
                c[j] = cosState[s];
                sn[j] = sinState[s];
                k[j] = rotation[s];
                l[j] = levelLeft[s];
                r[j] = levelRight[s];
                kStep[j] = rotationStep[s];
                lStep[j] = stepLeft[s];
                rStep[j] = stepRight[s];
            }
            for (int i = 0; i < m; ++i)
                for (int j = 0; j < lanes; ++j)
                {
                    c[j] -= k[j] * sn[j];
                    sn[j] += k[j] * c[j];
                    k[j] += kStep[j];
                    l[j] += lStep[j];
                    r[j] += rStep[j];
                    laneLeft[i][j] += c[j] * l[j];
                    laneRight[i][j] += c[j] * r[j];
                }
            for (int j = 0; j < used; ++j)
            {
                const auto s = (size_t) (first + j);
                cosState[s] = c[j];
                sinState[s] = sn[j];
                rotation[s] = k[j];
                levelLeft[s] = l[j];
                levelRight[s] = r[j];
            }
        }
        for (int i = 0; i < m; ++i)
        {
            const float* sl = laneLeft[i];
            const float* sr = laneRight[i];
            const float sumLeft = ((sl[0] + sl[1]) + (sl[2] + sl[3])) + ((sl[4] + sl[5]) + (sl[6] + sl[7]));
            const float sumRight = ((sr[0] + sr[1]) + (sr[2] + sr[3])) + ((sr[4] + sr[5]) + (sr[6] + sr[7]));
            const float g = ((curveD * curveT + curveC) * curveT + curveB) * curveT + curveA;
            curveT += curveStep;
            left[done + i] += sumLeft * g;
            right[done + i] += sumRight * g;
        }
        done += m;
    }
}

void MorvaneVoice::reset() noexcept
{
    rampPhase = -1;
    key = -1;
    rampPosition = endCount = 0;
    active = released = freshStart = 0;
    age = 0;
    glideNote = velocity = glideRate = morphTime = panOffset = amplitude = 0.0;
    pitchFactor = 1.0;
    noisePosition = 0.0;
    noiseDirection = 1.0;
    noiseGain.fill (0.0);
    noiseGainStep.fill (0.0);
    noiseRate = 1.0;
    noiseLoopMode = noiseLoopStart = noiseLoopEnd = noiseLoopLength = filterType = 0;
    noiseMono = 0;
    filterB0 = filterA1 = filterA2 = 0.0;
    for (auto& s : filterState)
        s.fill (0.0f);
    bank.reset();
    keyGain.fill (0.0);
    ampEnded = 0;
    ampValue = ampPhase = ampStart = attackRate = decayRate = sustainLevel = releaseRate = releaseStart = 0.0;
    ampStage = 3;
    matrix.clear();
    matrix.envelopes.fill (EnvelopeState {});
    matrix.envelopeOut.fill (0.0);
    for (auto& layer : layers)
    {
        layer.tremoloPhase.fill (0.0);
        layer.phasesReady = 0;
        layer.released = 0;
        layer.time = 0.0;
        layer.zone = nullptr;
    }
}

void MorvaneVoice::resetTremoloPhases (bool onlyUnready) noexcept
{
    for (auto& layer : layers)
    {
        if (layer.sound == nullptr || layer.sound->freePhase || (onlyUnready && layer.phasesReady != 0))
            continue;
        const double spread = clampUnit (layer.sound->phaseSpread);
        for (size_t j = 0; j < 128; ++j)
        {
            const double v = (double) (j + 1) * spread;
            layer.tremoloPhase[j] = v >= 1.0 ? v - std::floor (v) : v;
        }
    }
}

void MorvaneVoice::start (int keyIn, double velocityIn) noexcept
{
    key = keyIn;
    velocity = velocityIn;
    active = 1;
    released = 0;
    matrix.key = keyIn;
    matrix.velocity = velocityIn;
    matrix.envelopeOut.fill (0.0);
    const size_t envelopes = std::min<size_t> (4, patch->envelopes.size());
    for (size_t i = 0; i < envelopes; ++i)
    {
        auto& state = matrix.envelopes[i];
        state.time = 0.0;
        state.released = 0;
        state.holdLoop = patch->envelopes[i].holdLoop ? 1 : 0;
        state.scale = 1.0 - (double) (float) patch->envelopes[i].velocityToAmount * (double) (float) (1.0 - velocityIn);
    }
    matrix.evaluate();

    const auto& p = patch->params;
    const double a = clampUnit ((float) (matrix.at (4) + p[9]));
    const double d = clampUnit ((float) (matrix.at (5) + p[10]));
    const double s = clampUnit ((float) (matrix.at (7) + p[11]));
    const double attackTime = std::max ((double) (float) ((double) (float) (std::sqrt (a) * a) * a * a) * 15.0, 0.003);
    const double decayTime = std::max ((double) (float) (d * d * d) * 30.0, 0.003);
    attackRate = 1.0 / (sampleRate * attackTime);
    decayRate = 1.0 / (sampleRate * decayTime);
    sustainLevel = s * s;
    ampSampleRate = sampleRate;
    ampStart = ampEnded == 0 ? ampValue : 0.0;
    releaseRate = 1.0 / (sampleRate * 0.001);
    ampEnded = 0;
    ampStage = 0;
    ampPhase = 0.0;

    for (auto& layer : layers)
    {
        layer.tempo = engine->tempo;
        layer.key = keyIn + engine->transpose;
        layer.velocity = velocityIn;
        layer.time = 0.0;
        layer.released = 0;
        layer.zone = nullptr;
        const auto& zones = layer.sound->zones;
        if (! zones.empty())
        {
            std::int64_t k = layer.key;
            layer.zone = &zones.back();
            for (const auto& zone : zones)
            {
                k -= zone.keySpan;
                if (k < 0)
                {
                    layer.zone = &zone;
                    break;
                }
            }
        }
        layer.zoneLevel = layer.zone == nullptr || layer.zone->level == 0.0 ? 0.0 : (double) std::cbrt ((float) layer.zone->level);
        layer.tremoloMode = (std::int32_t) ((float) (2.0 * layer.sound->tremoloMode) + 0.5f);
    }
    resetTremoloPhases (true);
    for (auto& layer : layers)
        layer.phasesReady = 1;
    morphTime = 0.0;
    noisePosition = 0.0;
    freshStart = 1;
    endCount = 0;
}

void MorvaneVoice::release() noexcept
{
    released = 1;
    for (auto& state : matrix.envelopes)
        state.released = 1;
    for (auto& layer : layers)
        layer.released = 1;
    if (ampStage == 2)
        return;
    const double r = clampUnit ((float) (matrix.at (6) + patch->params[12]));
    const double releaseTime = std::max ({ (double) (float) (r * r * r) * 10.0, 0.003, 0.001 });
    releaseRate = 1.0 / (releaseTime * ampSampleRate);
    releaseStart = ampValue;
    ampStage = 2;
    ampPhase = 0.0;
}

void MorvaneVoice::updateEnvelopes (double samples) noexcept
{
    const size_t count = std::min<size_t> (4, patch->envelopes.size());
    for (size_t i = 0; i < count; ++i)
    {
        const auto& env = patch->envelopes[i];
        auto& state = matrix.envelopes[i];
        const double s = clampUnit (matrix.at (41 + 2 * (int) i) + env.speed);
        const double rate = speedRate (s, env.keyToSpeed, env.velocityToSpeed, matrix.key, matrix.velocity);
        state.time += rate * unitsPerSecond (env.tempoSync, engine->tempo) / sampleRate * samples;
        double position = state.time;
        if (! (state.released != 0 && state.holdLoop != 0))
            position = morvaneWrapPosition (position, (int) env.loopStart, (int) env.loopEnd, (int) env.loopMode);
        float v = 0.0f;
        if (! env.points.empty())
        {
            const size_t at = walkPoints (env.points, position);
            v = (float) env.points[at].level;
            if (at + 1 < env.points.size())
            {
                const float from = (float) env.points[at].level, to = (float) env.points[at + 1].level;
                v = from + (to - from) * (float) (position / env.points[at].length);
            }
        }
        if (env.bipolar)
            v = 2.0f * v - 1.0f;
        const double amount = matrix.dest[40 + 2 * i] < -999.9f ? 1.0 : (double) matrix.dest[40 + 2 * i];
        matrix.envelopeOut[i] = (float) (amount * (float) (v * state.scale));
    }
    matrix.evaluate();
    panOffset = matrix.at (2);
    const double m = matrix.at (3);
    pitchFactor = (float) std::exp2 (m * std::abs (m));
}

void MorvaneVoice::updatePartials (double samples) noexcept
{
    const auto& e = *engine;
    // Glide toward the key.
    if (glideNote < key)
        glideNote = std::min ((double) key, (double) (float) (glideNote + (float) (glideRate * samples)));
    else if (glideNote > key)
        glideNote = std::max ((double) key, (double) (float) (glideNote - (float) (glideRate * samples)));

    // Position on the morph pad.
    const auto& morph = patch->morph;
    float padX = 0.0f, padY = 0.0f;
    if (! patch->morphPath.empty())
    {
        double position = morvaneWrapPosition (morphTime, (int) morph.loopStart, (int) morph.loopEnd, (int) morph.loopMode);
        const auto& path = patch->morphPath;
        const size_t at = walkPoints (path, position);
        padX = (float) path[at].x;
        padY = (float) path[at].y;
        if (at + 1 < path.size())
        {
            const float f = (float) (position / path[at].length);
            padX += ((float) path[at + 1].x - padX) * f;
            padY += ((float) path[at + 1].y - padY) * f;
        }
    }

    std::array<float, 4> weight {}, levelWeight {}, panShift {};
    if (morph.morphMode >= 1 && morph.morphMode <= 4)
    {
        weight[morph.morphMode - 1] = 1.0f;
        levelWeight[morph.morphMode - 1] = 1.0f;
    }
    else
    {
        const float x = std::clamp ((float) (padX + matrix.at (30)), 0.0f, 1.0f);
        const float y = std::clamp ((float) (padY + matrix.at (31)), 0.0f, 1.0f);
        weight = { (1.0f - x) * y, x * y, x * (1.0f - y), (1.0f - x) * (1.0f - y) };
        for (size_t s = 0; s < 4; ++s)
        {
            const float l = (float) clampUnit (morph.soundLevel[s] + matrix.at (32 + 2 * (int) s));
            levelWeight[s] = morph.soundMute[s] ? 0.0f : l * l;
        }
    }
    for (size_t s = 0; s < 4; ++s)
    {
        const double v = std::max (0.0, morph.soundPan[s] + matrix.at (33 + 2 * (int) s));
        panShift[s] = v > 1.0 ? 1.0f : (float) (2.0 * v) - 1.0f;
    }

    for (size_t i = 0; i < 4; ++i)
    {
        auto& layer = layers[i];
        auto& level = layerLevel[i];
        auto& pan = layerPan[i];
        auto& freq = layerFreq[i];
        const auto* zone = layer.zone;
        if (zone == nullptr || zone->frames.empty())
        {
            level.fill (0.0f);
            pan.fill (0.0f);
            for (size_t j = 0; j < 128; ++j)
                freq[j] = (float) (j + 1);
            continue;
        }
        const double s = clampUnit (matrix.at (13 + 4 * (int) i) + zone->speed);
        const double rate = speedRate (s, zone->keyToSpeed, zone->velocityToSpeed, layer.key, layer.velocity);
        double position = layer.time;
        if (! (layer.released != 0 && zone->holdLoop))
            position = morvaneWrapPosition (position, (int) zone->loopStart, (int) zone->loopEnd, (int) zone->loopMode);
        const size_t at = walkPoints (zone->frames, position);
        const auto& frameF = zone->frames[at];
        const MorvaneFrame* frameG = at + 1 < zone->frames.size() && position < frameF.length ? &zone->frames[at + 1] : nullptr;
        const double f = frameG != nullptr ? position / frameF.length : 0.0;
        const double wF = frameG != nullptr ? frameF.level * (1.0 - f) : frameF.level;
        const double wG = frameG != nullptr ? (double) (float) (frameG->level * f) : 0.0;
        layer.time += rate * unitsPerSecond (zone->tempoSync, layer.tempo) / sampleRate * samples;

        const double depthD = clampUnit (matrix.at (15 + 4 * (int) i) + layer.sound->detuneDepth);
        const double depthP = clampUnit (matrix.at (16 + 4 * (int) i) + layer.sound->panDepth);
        const double z = layer.zoneLevel;
        const float fz = (float) (wF * z), gz = (float) (wG * z);
        const float restF = (float) ((frameG != nullptr ? 1.0 - f : 1.0) * z), restG = (float) (f * z);
        const float velocityTerm = (float) (layer.velocity - 1.0);
        const float panDepth = (float) (depthP * depthP), detuneDepth = (float) (depthD * depthD);
        for (size_t j = 0; j < 128; ++j)
        {
            float lin = frameF.partialLevels[j] * fz;
            float p = frameF.partialPans[j] * panDepth * restF;
            float c = frameF.partialDetune[j] * restF;
            if (frameG != nullptr)
            {
                lin += frameG->partialLevels[j] * gz;
                p += frameG->partialPans[j] * panDepth * restG;
                c += frameG->partialDetune[j] * restG;
            }
            level[j] = zone->partialGain[j] * (zone->partialVelocitySens[j] * velocityTerm + 1.0f) * lin * lin * lin;
            pan[j] = p;
            freq[j] = (float) (j + 1) + c * detuneDepth;
        }
        if (layer.tremoloMode == 1 || layer.tremoloMode == 2)
        {
            const double r = (double) (float) (clampUnit (matrix.at (14 + 4 * (int) i) + layer.sound->tremoloRate) * 0.25) / sampleRate;
            for (size_t j = 0; j < 128; ++j)
            {
                auto& phase = layer.tremoloPhase[j];
                phase += freq[j] * r * samples;
                if (phase > 1.0)
                    phase -= std::floor (phase);
                double g = std::cos (twoPi * phase);
                if (layer.tremoloMode == 2)
                    g = 1.0 - g;
                level[j] = (float) (level[j] * g);
            }
        }
    }

    for (size_t j = 0; j < 128; ++j)
    {
        float l = 0.0f, p = 0.0f, fr = 0.0f;
        for (size_t s = 0; s < 4; ++s)
        {
            l += layerLevel[s][j] * weight[s] * levelWeight[s];
            p += (layerPan[s][j] + panShift[s]) * weight[s];
            fr += layerFreq[s][j] * weight[s];
        }
        mixLevel[j] = l;
        mixPan[j] = p;
        mixFreq[j] = fr;
    }

    const double morphSpeed = clampUnit (matrix.at (29) + morph.speed);
    morphTime += speedRate (morphSpeed, morph.keyToSpeed, morph.velocityToSpeed, key + e.transpose, velocity)
               * unitsPerSecond (morph.tempoSync, e.tempo) / sampleRate * samples;

    const bool keyed = key >= 0 && key < 128;
    keyGain = keyed && e.keyHasGain[(size_t) key] ? std::array<double, 2> { e.keyGainLeft[(size_t) key], e.keyGainRight[(size_t) key] }
                                                  : std::array<double, 2> {};
    const double keyShift = keyed && e.keyHasPitch[(size_t) key] ? e.keyPitch[(size_t) key] : 0.0;
    const float note = (float) (e.bendRange * e.bendValue + e.tune + glideNote + keyShift);
    const double f0 = (float) (220.0f * std::exp2 ((note - 57.0f) * 0.083333336f));

    // The new packed list, built from copies of the old slots so that slots may move either way.
    const double fMax = sampleRate * 0.4535;
    const auto old = bank;
    const int n = std::max (1, (int) samples);
    int count = 0;
    for (size_t j = 0; j < 128; ++j)
    {
        const double fj = std::max (1.0, f0 * pitchFactor * mixFreq[j]);
        const double fClamped = std::min (fj, fMax);
        double targetL = 0.0, targetR = 0.0;
        if (fj <= fMax)
        {
            const double p = clampUnit ((mixPan[j] + panOffset + 1.0) * 0.5);
            targetL = keyGain[0] * (1.0 - p) * mixLevel[j];
            targetR = keyGain[1] * p * mixLevel[j];
        }
        const double tilt = (1.0 - fClamped / fMax) * 0.6 + 0.4;
        targetL *= tilt;
        targetR *= tilt;
        const double k = 2.0 * std::sin (3.141592653589793 * fClamped / sampleRate);
        const double oldPhase = bank.partialPhase[j];
        double phase = oldPhase + fClamped / sampleRate * samples;
        if (phase >= 1.0)
            phase -= std::floor (phase);
        bank.partialPhase[j] = phase;

        const int was = old.slotOf[j];
        const bool audible = std::abs (targetL) >= 1.0e-6 || std::abs (targetR) >= 1.0e-6
                          || (was >= 0 && (std::abs (old.levelLeft[(size_t) was]) >= 1.0e-6 || std::abs (old.levelRight[(size_t) was]) >= 1.0e-6));
        if (! audible)
        {
            bank.slotOf[j] = -1;
            continue;
        }
        const auto slot = (size_t) count;
        if (was >= 0)
        {
            bank.cosState[slot] = old.cosState[(size_t) was];
            bank.sinState[slot] = old.sinState[(size_t) was];
            bank.levelLeft[slot] = old.levelLeft[(size_t) was];
            bank.levelRight[slot] = old.levelRight[(size_t) was];
            bank.rotation[slot] = old.rotation[(size_t) was];
        }
        else
        {
            bank.cosState[slot] = (float) std::cos (twoPi * oldPhase);
            bank.sinState[slot] = (float) std::sin (twoPi * oldPhase);
            bank.levelLeft[slot] = bank.levelRight[slot] = 0.0f;
            bank.rotation[slot] = (float) k;
        }
        bank.stepLeft[slot] = (float) flushTiny ((targetL - bank.levelLeft[slot]) / n);
        bank.stepRight[slot] = (float) flushTiny ((targetR - bank.levelRight[slot]) / n);
        bank.rotationStep[slot] = (float) flushTiny ((k - bank.rotation[slot]) / n);
        bank.slotOf[j] = count++;
    }
    bank.activeCount = count;
}

double MorvaneVoice::advanceAmplitude (int samples) noexcept
{
    double value = 0.0;
    switch (ampStage)
    {
        case 0:
            ampPhase += samples * attackRate;
            value = ampStart + ampPhase * (1.0 - ampStart);
            if (ampPhase >= 1.0)
            {
                ampStage = 1;
                ampPhase = 0.0;
                value = 1.0;
            }
            break;
        case 1:
            ampPhase += samples * decayRate;
            if (ampPhase >= 1.0)
            {
                ampPhase = 1.0;
                value = sustainLevel;
                if (sustainLevel == 0.0)
                {
                    ampStage = 2;
                    ampEnded = 1;
                }
            }
            else
            {
                value = (sustainLevel - 1.0) * (1.0 - (1.0 - ampPhase) * std::pow (10.0, -2.0 * ampPhase)) + 1.0;
            }
            break;
        case 2:
            ampPhase += samples * releaseRate;
            if (ampPhase >= 1.0)
            {
                ampEnded = 1;
                ampPhase = 1.0;
                value = 0.0;
            }
            else
            {
                value = -releaseStart * (1.0 - (1.0 - ampPhase) * std::pow (10.0, -2.0 * ampPhase)) + releaseStart;
            }
            break;
        default:
            value = 0.0;
            break;
    }
    ampValue = std::max (0.0, value);
    return ampValue;
}

void MorvaneVoice::end() noexcept
{
    active = 0;
    bank.slotOf.fill (-1);
    bank.partialPhase.fill (0.0);
    bank.activeCount = 0;
    bank.history.fill (0.0f);
    bank.curveA = bank.curveB = bank.curveC = bank.curveD = bank.curveT = bank.curveStep = 0.0f;
    keyGain.fill (0.0);
    rampPhase = -1;
    key = -1;
    rampPosition = 0;
    noisePosition = 0.0;
    noiseDirection = 1.0;
    resetTremoloPhases (false);
}

void MorvaneVoice::setUpNoise() noexcept
{
    const auto& e = *engine;
    const auto& sample = *e.noise;
    const auto& p = patch->params;
    const double c = clampUnit (matrix.at (8) + p[36]);
    const double q = clampUnit (matrix.at (9) + p[37]);
    const bool keyed = key >= 0 && key < 128 && e.keyHasGain[(size_t) key];
    const float kL = keyed ? (float) (e.keyGainLeft[(size_t) key] * 0.5) : 0.0f;
    const float kR = keyed ? (float) (e.keyGainRight[(size_t) key] * 0.5) : 0.0f;
    const double velocitySense = std::isfinite (p[39]) ? p[39] : 0.0;
    const float g = (float) ((p[38] != 0.0 ? 0.0 : 2.0 * c * c * c * c) * (1.0 - (1.0 - velocity) * velocitySense));
    const float pan = (float) clampUnit ((2.0 * q + panOffset - 1.0 + 1.0) * 0.5);
    const float amp = (float) amplitude;
    noiseGainStep[0] = (float) ((2.0f * kL * (1.0f - pan) * amp * g - (float) noiseGain[0]) / (float) rampLength);
    noiseGainStep[1] = (float) ((2.0f * kR * pan * amp * g - (float) noiseGain[1]) / (float) rampLength);
    noiseRate = (double) (float) (sample.sampleRate / sampleRate) * std::exp2 ((clampUnit (matrix.at (10) + patch->noiseSpeed) - 0.5) * 4.0);

    const auto whole = [] (double x) { return std::isnan (x) ? 0 : (std::int32_t) std::clamp (x, -2147483648.0, 2147483647.0); };
    noiseLoopMode = whole (patch->noiseLoopMode);
    const int last = sample.frames - 1;
    int start = std::clamp (sample.loopStart, 0, last), stop = std::clamp (sample.loopEnd, 0, last);
    if (start == stop)
    {
        start = 0;
        stop = last;
    }
    noiseLoopStart = start;
    noiseLoopEnd = stop;
    noiseLoopLength = stop - start;
    noiseMono = patch->noiseMono != 0.0 ? 1 : 0;

    filterType = whole (patch->noiseFilterType);
    if (filterType < 1 || filterType > 3)
        return;
    const double cut = clampUnit (matrix.at (11) + patch->noiseFilterCutoff);
    const double res = clampUnit (matrix.at (12) + patch->noiseFilterResonance);
    const bool pitched = key >= 0 && key < 128 && e.keyHasPitch[(size_t) key];
    const float note = (float) (e.bendRange * e.bendValue + e.tune + glideNote + (pitched ? e.keyPitch[(size_t) key] : 0.0));
    double w = std::exp2 ((note - 57.0) * 0.15789473684210525 * patch->noiseFilterKeyTracking + 9.0 * cut) * 219.9114857512855 / sampleRate;
    w = w > 0.0 ? std::min (w, 3.1) : 0.0; // 0 also for a key tracking that is no number
    const double nq = std::clamp (res * res * 30.0 + 1.0, 1.0, 31.0);
    const double sn = std::sin (w), cs = std::cos (w);
    double b0, a1, a2;
    if (filterType == 2)
    {
        const double alpha = 0.5 / nq * sn;
        const double gain = 1.0 / (alpha + 1.0);
        b0 = (float) (sn * 0.5) * gain;
        a1 = gain * (float) (2.0 * cs);
        a2 = gain * (float) (1.0 - alpha);
    }
    else
    {
        b0 = ((filterType == 1 ? -cs : cs) + 1.0) / (sn / nq + 2.0);
        a1 = -2.0 * nq * cs / (nq + sn);
        a2 = (nq - sn) / (nq + sn);
    }
    filterB0 = flushTiny ((float) b0);
    filterA1 = flushTiny ((float) a1);
    filterA2 = flushTiny ((float) a2);
}

void MorvaneVoice::renderNoise (float* left, float* right, int m) noexcept
{
    const auto& sample = *engine->noise;
    const float* dataL = sample.data[0].data();
    const float* dataR = sample.channels == 2 ? sample.data[1].data() : dataL;
    const auto cubic = [] (const float* d, double t) {
        const double p0 = d[0], p1 = d[1], p2 = d[2], p3 = d[3];
        const double b = (p2 - p0) * 0.5, dd = (p3 - p0) * 0.5 + (p1 - p2) * 1.5;
        return ((dd * t + (p0 - p1 + b - dd)) * t + b) * t + p1;
    };
    const auto filter = [this] (std::array<float, 4>& st, float x) {
        float y;
        if (filterType == 1)
            y = (float) ((x + 2.0f * st[0] + st[1]) * filterB0 - filterA1 * st[2] - filterA2 * st[3]);
        else if (filterType == 3)
            y = (float) ((x - 2.0f * st[0] + st[1]) * filterB0 - filterA1 * st[2] - filterA2 * st[3]);
        else
            y = (float) (filterA1 * st[2] + (x - st[1]) * filterB0 - filterA2 * st[3]);
        st[1] = (float) flushTiny (st[0]);
        st[0] = (float) flushTiny (x);
        st[3] = (float) flushTiny (st[2]);
        st[2] = (float) flushTiny (y);
        return y;
    };
    for (int i = 0; i < m; ++i)
    {
        float l = 0.0f, r = 0.0f;
        if (noisePosition >= 0.0 && noisePosition < sample.frames)
        {
            const auto at = (size_t) noisePosition;
            const double t = noisePosition - (double) at;
            l = (float) cubic (dataL + at, t);
            r = sample.channels == 2 ? (float) cubic (dataR + at, t) : l;
            if (noiseMono != 0)
                l = r = (l + r) * 0.5f;
        }
        if (filterType >= 1 && filterType <= 3)
        {
            l = filter (filterState[0], l);
            r = filter (filterState[1], r);
        }
        const double rate = noiseRate;
        switch (noiseLoopMode)
        {
            case 0: noisePosition += rate; break;
            case 1:
                noisePosition += rate;
                if (noisePosition >= noiseLoopEnd)
                    noisePosition -= noiseLoopLength;
                break;
            case 2:
                if (noisePosition < noiseLoopEnd)
                {
                    noisePosition += rate * noiseDirection;
                    if (noiseDirection < 0.0 && noisePosition <= noiseLoopStart)
                        noisePosition += noiseLoopLength;
                }
                else
                {
                    noiseDirection = -1.0;
                    noisePosition -= rate;
                    if (noisePosition <= noiseLoopStart)
                        noisePosition += noiseLoopLength;
                }
                break;
            case 3:
                if (noisePosition >= noiseLoopEnd)
                    noiseDirection = -1.0;
                if ((noiseDirection < 0.0 || noisePosition >= noiseLoopEnd) && noisePosition <= noiseLoopStart)
                    noiseDirection = 1.0;
                noisePosition += rate * noiseDirection;
                break;
            default: break;
        }
        left[i] += (float) (l * noiseGain[0]);
        right[i] += (float) (r * noiseGain[1]);
        noiseGain[0] = (float) (noiseGain[0] + noiseGainStep[0]);
        noiseGain[1] = (float) (noiseGain[1] + noiseGainStep[1]);
    }
}

void MorvaneVoice::render (float* left, float* right, int n) noexcept
{
    if (rampPhase < 0)
    {
        updateEnvelopes (1.0);
        updatePartials (1.0);
        float discardL = 0.0f, discardR = 0.0f;
        bank.render (1, &discardL, &discardR);
        rampPhase = 0;
    }
    int done = 0;
    while (done < n)
    {
        if (rampPosition == 0)
        {
            updateEnvelopes (rampLength);
            if (ampEnded != 0)
                ++endCount;
            if (endCount >= 2)
            {
                end();
                return;
            }
            const double e = advanceAmplitude (rampLength);
            amplitude = (float) (std::pow (10.0, matrix.at (1)) * e);

            auto& h = bank.history;
            h = { h[1], h[2], h[3], (float) amplitude };
            bank.curveA = h[1];
            bank.curveB = (h[2] - h[0]) * 0.5f;
            bank.curveD = (h[3] - h[0]) * 0.5f + (h[1] - h[2]) * 1.5f;
            bank.curveC = (h[0] - h[1]) + bank.curveB - bank.curveD;
            bank.curveT = 0.0f;
            bank.curveStep = 1.0f / (float) rampLength;

            if (engine->noise != nullptr)
                setUpNoise();

            bool update;
            if (rampPhase == 3)
            {
                rampPhase = 1;
                update = true;
            }
            else
            {
                update = rampPhase == 0;
                ++rampPhase;
            }
            if (update)
                updatePartials (freshStart != 0 ? rampLength : 3.0 * rampLength);
            if (freshStart != 0)
                rampPhase = 0;
            freshStart = 0;
        }
        const int m = std::min (rampLength - rampPosition, n - done);
        bank.render (m, left + done, right + done);
        if (engine->noise != nullptr)
            renderNoise (left + done, right + done, m);
        rampPosition += m;
        if (rampPosition >= rampLength)
            rampPosition = 0;
        done += m;
    }
}
} // namespace kelv::morvane
