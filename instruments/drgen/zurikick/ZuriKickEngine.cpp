// The kick engine: coefficients from the six parameters, voice start with the key-dependent
// start pitch, and the per-voice oscillator, shaper and output stage.
#include "instruments/drgen/zurikick/ZuriKickEngine.h"

#include "fx/dsp/RapidDistTable.h"
#include "instruments/RenderState.h"
#include "instruments/TickChunkRender.h"
#include "instruments/WaveTables.h"
#include "instruments/drgen/zurikick/ZuriKickState.h"

#include <algorithm>
#include <cmath>

namespace kelv
{
namespace
{
constexpr float maxGainStep = 0.001f; // a full gain jump takes 1000 samples

/** b^ratio with b = base - scale * (1001^(1 - p / 256) - 1), the per-sample decay of a parameter. */
float decayFactor (double base, double scale, std::int32_t p, float ratio) noexcept
{
    const auto b = (float) (base - scale * (std::exp ((1.0 - p / 256.0) * 6.90875477931522) - 1.0));
    if (ratio == 0.0f)
        return 1.0f;
    if (b == 0.0f)
        return 0.0f;
    return (float) std::pow ((double) b, (double) ratio);
}
} // namespace

ZuriKickEngine::ZuriKickEngine()
    : workA (2 * maxFrames, 0.0f), workB (2 * maxFrames, 0.0f), mono (maxFrames, 0.0f), voices ((size_t) maxVoices)
{
    wavetables::buildPlainWaveTables();
    rapiddistfx::curveFor (0, 10); // the shaper's tables are built on first use: here, not on the audio thread
}

bool ZuriKickEngine::load (const std::vector<std::uint8_t>& state, double rate, double tempo, int ticksPerBeat)
{
    if (! isZuriKickState (state))
        return false;
    // Values outside the parameter ranges would make the decays grow without bound.
    for (int i = 0; i < 6; ++i)
        params[(size_t) i] = std::clamp (zuriKickParam (state, i), zuriKickParamRanges()[(size_t) i][0], zuriKickParamRanges()[(size_t) i][1]);
    sampleRate = rate > 0.0 ? rate : 44100.0;
    updateCoefficients();
    const auto block = zuriKickEnvelopeBlock (state);
    reconfigureEnvelopes (envelopes, block.data(), block.size(), ticksPerBeat, tempo, sampleRate);
    loaded = true;
    return true;
}

void ZuriKickEngine::updateCoefficients() noexcept
{
    c5Increment = (float) (2247346493527.166 / sampleRate);
    rateRatio = (float) (44100.0 / sampleRate);
    endIncrement = (std::int32_t) std::nearbyint (std::exp2 ((params[1] - 3600) / 1200.0) * c5Increment);
    pitchDecay = decayFactor (0.9997, 9.7e-6, params[2], rateRatio);
    ampDecay = decayFactor (0.99998, 4.98e-6, params[3], rateRatio);
    dryFactor = 1.0f - (float) params[5] / 128.0f;
    drive = 3.3f * (float) params[5] / 128.0f;
}

int ZuriKickEngine::startVoice (int key, double velocityGain, float gain, float pan, float fineCents) noexcept
{
    const int index = claimVoice (*this);
    auto& v = voices[(size_t) index];
    v = ZuriKickVoice {};
    v.phase = (std::uint32_t) params[4] << 24;
    const float endCents = (float) (params[1] - 3600);
    const float candidate = ((float) (key * 100 - 6000) + fineCents) * 0.5f + (float) (params[0] + 1200);
    const float startCents = endCents > candidate ? endCents : std::min (candidate, 4800.0f);
    v.increment = (float) std::nearbyint (std::exp2 (startCents / 1200.0) * c5Increment);
    v.key = key;
    v.velocityGain = velocityGain;
    v.volume = gain;
    v.pan = pan;
    v.serial = serialCounter++;
    ChannelEnvelopeSet::startVoice (v.env, envelopes);
    return index;
}

void ZuriKickEngine::releaseVoice (ZuriKickVoice& voice) noexcept
{
    // Volume, cut-off, resonance and pitch release; the pan envelope runs on. Without a volume
    // envelope the closing fade starts at once.
    auto& env = voice.env;
    if (env.released)
        return;
    for (size_t unit = 1; unit < 5; ++unit)
        if (envelopes.units[unit].envelopeOn)
            ChannelEnvelopeSet::releaseUnit (env.units[unit], envelopes.units[unit]);
    env.released = 1;
    if (! envelopes.units[1].envelopeOn && env.fadeCounter < 0)
        env.fadeCounter = 0;
}

void ZuriKickEngine::render (float* left, float* right, int n) noexcept
{
    n = std::min (n, maxFrames);
    const bool boundary = beginVoiceBlock (*this, left, right, n);
    const float* sine = wavetables::plainWaveTable (0);
    const auto end = (float) endIncrement;
    for (int idx = 0; idx < activeCount; ++idx)
    {
        auto& v = voices[(size_t) active[(size_t) idx]];
        if (boundary || v.needsTick)
        {
            ChannelEnvelopeSet::tick (v.env, envelopes);
            v.needsTick = 0;
        }
        std::uint32_t phase = v.phase;
        float increment = v.increment, amplitude = v.amplitude;
        for (int i = 0; i < n; ++i)
        {
            mono[(size_t) i] = sine[phase >> 18] * amplitude;
            phase += (std::uint32_t) (std::int64_t) std::nearbyint (increment);
            amplitude *= ampDecay;
            increment = end < increment ? increment * pitchDecay : end;
        }
        v.phase = phase;
        v.increment = increment;
        v.amplitude = amplitude;
        if (params[5] > 0)
            rapiddistfx::shapeBlock (mono.data(), n, 0, 10, dryFactor, drive, 0.1f, highQualityRendering());
        for (int i = 0; i < n; ++i)
            workA[(size_t) (2 * i)] = workA[(size_t) (2 * i + 1)] = mono[(size_t) i];
        const bool faded = mixVoiceOutput (envelopes, v.env, workA.data(), workB.data(), n, v.volume, v.pan, left, right, maxGainStep);
        v.finished = faded || amplitude < 0.0002f;
    }
    dropFinishedVoices (*this);
}
} // namespace kelv
