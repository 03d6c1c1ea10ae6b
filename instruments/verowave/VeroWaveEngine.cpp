// Set-up of the VeroWave engine: rates, program loading and the effect lines it sizes up front.
#include "instruments/verowave/VeroWaveDsp.h"
#include "instruments/verowave/VeroWaveEngine.h"

#include <algorithm>
#include <cmath>

namespace kelv::dw
{
namespace
{
// The highest rate the reverb lines are sized for.
constexpr int reverbMaxRate = 384000;

/** Stored numbers as the renderer can use them: a damaged state's NaN or infinity becomes 0,
    and magnitudes are held within a million, so no stage overflows into NaN. */
void makeFinite (float& x) noexcept { x = std::isfinite (x) ? std::clamp (x, -1.0e6f, 1.0e6f) : 0.0f; }

void makeFinite (LfoSettings& l) noexcept
{
    for (float* x : { &l.rate, &l.retriggerPhase, &l.fadeIn })
        makeFinite (*x);
}

void makeFinite (Program& p) noexcept
{
    auto& s = p.settings;
    for (float* x : { &s.masterGain, &s.glideTime, &s.drive, &s.fold, &s.delayTime, &s.delayFeedback, &s.delayLowCut, &s.delayHighCut,
                      &s.reverbSize, &s.reverbTone, &s.reverbDiffusion, &s.reverbDecay, &s.chorusDelay, &s.chorusDepth, &s.chorusRate,
                      &s.chorusFeedback })
        makeFinite (*x);
    for (auto& l : s.lfos)
        makeFinite (l);
    for (auto& m : s.macros)
        makeFinite (m);
    for (auto& g : p.groups)
        makeFinite (g.chance), makeFinite (g.velocitySpread);
    for (auto& z : p.zones)
    {
        for (float* x : { &z.zoneGain, &z.zonePan, &z.sampleRate, &z.pitch, &z.delaySend, &z.chorusSend, &z.reverbSend, &z.dryLevel,
                          &z.ampAttack, &z.ampDecay, &z.ampSustain, &z.ampRelease })
            makeFinite (*x);
        for (auto& f : z.filters)
            makeFinite (f.cutoff), makeFinite (f.resonance), makeFinite (f.clip);
        for (auto& pair : z.effectParams)
            makeFinite (pair[0]), makeFinite (pair[1]);
        for (auto& e : z.modEnvelopes)
            makeFinite (e.attack), makeFinite (e.decay), makeFinite (e.sustain), makeFinite (e.release);
        for (auto& l : z.lfos)
            makeFinite (l);
        for (auto& slot : z.modSlots)
            makeFinite (slot.amount);
    }
}
} // namespace

Engine::Engine (std::uint32_t& randomState) : random (&randomState)
{
    lastPick.fill (-1);
    setSampleRate (44100.0);
}

void Engine::setSampleRate (double rate) noexcept
{
    if (! (rate >= 1000.0 && rate <= 1.0e6)) // no device runs outside this; the constants would not be finite
        rate = 44100.0;
    sampleRate = (float) rate;
    inverseRate = sampleRate != 0.0f ? 1.0f / sampleRate : 0.0f;
    smoothing = std::exp (-1.0f / (0.005f * sampleRate));
    limiterAttack = std::exp (-1000.0f / sampleRate);
    limiterRelease = std::exp (-10.0f / sampleRate);
    radiansPerSample = 6.2831855f / sampleRate;
}

bool Engine::hasMasterEffects() const noexcept
{
    const auto& s = program.settings;
    return s.delayOn || s.chorusOn || s.reverbOn;
}

void Engine::loadProgram (const Program& newProgram, std::vector<std::shared_ptr<const ZoneSamples>> samples, std::array<std::uint8_t, 3> flags)
{
    if (&newProgram != &program)
        program = newProgram;
    makeFinite (program);
    zoneSamples = std::move (samples);
    fineControl = flags[0];
    squareLawVolume = flags[1];
    clampVelocityVolume = flags[2];
    for (auto& v : voices)
        v = Voice {};
    globalLfos = {};
    globalLfoOutput[0] = globalLfoOutput[1] = 0.0f;
    heldVelocity.fill (0);
    noteIdOfKey.fill (0);
    lastPick.fill (-1);

    // The lines start silent and are only ever cleared on the render thread, never resized.
    const auto& s = program.settings;
    if (s.delayOn)
        for (auto& line : delay.lines)
            line.assign (65536, 0.0f);
    if (s.chorusOn)
        for (auto& line : chorus.lines)
            line.assign (16384, 0.0f);
    if (s.reverbOn)
    {
        for (int i = 0; i < 12; ++i)
            reverb.lines[i].assign ((size_t) (std::max (1, (int) ((std::int64_t) reverbMaxRate * reverbLineBase[i] / 20000)) + 1), 0.0f);
        reverb.pre.assign ((size_t) (reverbMaxRate / 4), 1.0e-30f);
        reverb.lastRate = -1;
        reverb.lastSize = -1;
    }
}

EngineHandle::EngineHandle() : engine (std::make_unique<Engine> (randomState)) {}

float cutoffHz (float x) noexcept { return 440.0f * std::exp2 (x * 127.0f / 12.0f - 5.0f); }
} // namespace kelv::dw
