#pragma once

#include "instruments/ChannelEnvelopeSet.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

namespace kelv
{
/** One RI10 note: a carrier pushed by two sine modulators. Pitches are cents from key 60. */
struct Ri10Voice
{
    float effectivePitch = 0.0f, basePitch = 0.0f, volume = 0.0f, pan = 0.0f, lastPitch = 0.0f;
    float glideCurrent = 0.0f, glideTarget = 0.0f, glideLeft = 0.0f, glideRate = 0.0f;
    float pitchReference = std::nanf (""), appliedOffset = 0.0f, pendingOffset = 0.0f;
    float carrierPhase = 0.0f, carrierIncrement = 0.0f, vibratoOffset = 0.0f;
    float mod1Level = 0.0f, mod1Target = 0.0f, mod1Rate = 0.0f, mod1Scale = 1.0f;
    float mod2Level = 0.0f, mod2Target = 0.0f, mod2Rate = 0.0f, mod2Scale = 1.0f;
    std::uint32_t mod1Phase = 0, mod1Increment = 0, mod2Phase = 0, mod2Increment = 0;
    float ampTarget = 0.0f, outputGain = 0.0f, ampRate = 0.0f, ampLevel = 0.0f, ampFactor = 0.0f;
    std::int32_t vibratoCounter = 0, key = 0;
    bool finished = false;
    std::uint8_t needsTick = 1;
    std::uint64_t serial = 0;
    ChannelEnvelopeSet::VoiceState env; // env.released marks a releasing voice; its envelopes run on
};

/** The RI10 FM engine: up to 256 voices through the channel envelope set, filter and declick.
    One thread at a time; rendering allocates nothing. */
class Ri10Engine
{
public:
    static constexpr int maxVoices = 256;
    static constexpr int maxFrames = 512;

    Ri10Engine();

    void configure (const std::int32_t* params22, double sampleRate, const std::uint8_t* envelopeRecord, int ticksPerBeat, double tempo) noexcept;
    /** Reconfigures the envelope set from the stored record, keeping running LFO phases. */
    void configureEnvelopes (int ticksPerBeat, double tempo) noexcept;
    void updateParams() noexcept;
    int startVoice (int key, float velocity, float pitchCents, float gain, float pan) noexcept;
    void releaseVoice (Ri10Voice& v) noexcept;
    /** Zeroes left and right and adds the voices (frames at most 512). */
    int render (float* left, float* right, int frames) noexcept;
    /** Drops every voice and resets the vibrato oscillator. */
    void reset() noexcept;

    std::array<std::int32_t, 22> params {};
    ChannelEnvelopeSet envelopes;
    std::array<std::uint8_t, 364> envelopeRecord {};
    std::int32_t sampleRate = 44100;
    std::int32_t polyphonyLimit = 0;

    float carrierBase = 0.0f, ratio1 = 0.0f, mod1Init = 0.0f, mod1Sustain = 0.0f, mod1Velocity = 0.0f;
    float ratio2 = 0.0f, mod2Init = 0.0f, mod2Sustain = 0.0f, mod2Velocity = 0.0f, vibratoDepth = 0.0f;
    float attackRate = 0.0f, decayFactor = 0.0f, releaseFactor = 0.0f, mod1TimeRate = 0.0f, mod1ReleaseRate = 0.0f;
    float mod2TimeRate = 0.0f, mod2ReleaseRate = 0.0f, waveShape = 0.0f, modThru = 0.0f, lfoStep = 0.0f, waveform = 0.0f;
    float lfoSin = 0.0f, lfoCos = 1.0f;
    bool voicesHavePlayed = false, tickBoundary = false;

    std::vector<Ri10Voice> voices;
    std::array<std::uint8_t, maxVoices> inUse {};
    std::array<std::int32_t, maxVoices> active {};
    std::int32_t activeCount = 0;
    std::uint64_t serialCounter = 0;
    std::vector<float> monoBuffer, stereoA, stereoB;
};
} // namespace kelv
