#pragma once

#include "model/ChannelDef.h"

#include <cstdint>

namespace kelv
{
/** Per-voice state of a modulation envelope; zeroed when a voice starts. */
struct ModEnvelopeState
{
    float level = 0.0f;
    float releaseStep = 0.0f;
    std::int32_t stage = 0; // 0 attack, 1 hold, 2 decay, 3 sustain, 4 release
    std::int32_t holdCount = 0;
    std::int32_t countdown = 0;
    double elapsed = 0.0;
    float target = 0.0f;
    float coef = 0.0f;

    /** Note-off: a linear release falls from the current level to 0 in the release time. */
    void release (float releaseRate) noexcept
    {
        stage = 4;
        releaseStep = level * releaseRate;
    }
};

/** A filter or pitch envelope derived from the channel's stored envelope record
    (time1 attack, time2 hold, time3 decay; `unit` selects the exponential curve). */
struct ModEnvelopeShape
{
    std::uint8_t enabled = 0;
    std::uint8_t exponential = 0;
    float amount = 0.0f;
    float attackStep = 0.0f;
    float decayStep = 1.0f;
    float releaseRate = 1.0f;
    float sustain = 0.0f;
    float attackCoef = 0.0f;
    float decayCoef = 0.0f;
    float releaseCoef = 0.0f;
    std::int32_t holdSamples = 0;

    static ModEnvelopeShape fromSettings (const ModEnvelope& settings, double sampleRate) noexcept;
    /** Advances one sample; the new value is left in state.level. */
    static void tick (const ModEnvelopeShape& shape, ModEnvelopeState& state) noexcept;
};

/** State-variable or ladder filter coefficients. */
struct FilterCoefs
{
    float a1 = 0.0f, a2 = 0.0f, a3 = 0.0f;
    float k = 2.0f;
    std::int32_t type = 0;
    std::uint8_t ladder = 0;
    float p = 0.0f;
    float kLadder = 0.0f;
    float resonance = 0.0f;

    static FilterCoefs compute (double cutoffHz, float resonance, double sampleRate, int type, bool ladder) noexcept;

    /** One sample of the trapezoidal state-variable filter with states s[0], s[1]. */
    inline float svf (float x, float* s) const noexcept
    {
        const float d = x - s[1];
        const float band = a1 * s[0] + a2 * d;
        const float low = s[1] + a2 * s[0] + a3 * d;
        s[0] = 2.0f * band - s[0];
        s[1] = 2.0f * low - s[1];
        switch (type)
        {
            case 0: return low;
            case 1: return band;
            case 2: return x - k * band - low;
            default: return x - k * band;
        }
    }
};

/** An LFO derived from a stored LFO record (see `makeLfo`). */
struct LfoRuntime
{
    bool enabled = false;
    float amount = 0.0f;
    double phaseStep = 0.0;
    double delaySamples = 0.0;
    float fadeStep = 1.0f;
    std::int32_t shape = 0;
    bool songPhase = false;
    double tickStep = 0.0;
};

struct LfoState
{
    double phase = 0.0;
    float depth = 0.0f;
    double delay = 0.0;
};

/** Derives an LFO; `beats` makes period, delay and fade-in beats, `option` keeps delay and
    fade-in in seconds, `global` makes the phase follow the song position. */
LfoRuntime makeLfo (const ModLfo& settings, double tempo, double sampleRate) noexcept;

/** Starts a voice's LFO state at a note-on. */
void startLfo (const LfoRuntime& lfo, LfoState& state, double transportTicks) noexcept;

/** Advances an LFO by `samples` and returns amount x depth x shape (0 while delayed). */
float advanceLfo (const LfoRuntime& lfo, LfoState& state, int samples) noexcept;
} // namespace kelv
