#pragma once

#include "instruments/ChannelEnvelopeSet.h"

#include <array>
#include <cstdint>
#include <vector>

namespace kelv
{
/** One sine kick: its pitch falls exponentially towards the end pitch while its level decays. */
struct ZuriKickVoice
{
    std::uint32_t phase = 0;
    float increment = 0.0f;
    float amplitude = 1.5f;
    std::int32_t key = 0;
    double velocityGain = 0.0, notePan = 0.0;
    float volume = 0.0f, pan = 0.0f;
    std::uint8_t needsTick = 1;
    bool finished = false;
    std::int32_t serial = 0;
    ChannelEnvelopeSet::VoiceState env;
};

/** The kick engine: up to 64 voices through the channel envelope set, filter, declick and
    constant-power pan. Built off the audio thread; one thread at a time afterwards, and
    rendering allocates nothing. */
class ZuriKickEngine
{
public:
    static constexpr int maxVoices = 64;
    static constexpr int maxFrames = 4096;

    ZuriKickEngine();

    /** False (engine untouched) for an unusable state. */
    bool load (const std::vector<std::uint8_t>& state, double sampleRate, double tempo, int ticksPerBeat);
    void updateCoefficients() noexcept;
    int startVoice (int key, double velocityGain, float gain, float pan, float fineCents) noexcept;
    void releaseVoice (ZuriKickVoice& voice) noexcept;
    /** Clears left and right (n at most 4096) and writes the sum of all voices. */
    void render (float* left, float* right, int n) noexcept;

    bool loaded = false;
    std::array<std::int32_t, 6> params {};
    float c5Increment = 0.0f, rateRatio = 1.0f, pitchDecay = 1.0f, ampDecay = 1.0f, dryFactor = 1.0f, drive = 0.0f;
    std::int32_t endIncrement = 0;
    double sampleRate = 44100.0;
    ChannelEnvelopeSet envelopes;
    std::vector<float> workA, workB, mono;

    std::vector<ZuriKickVoice> voices;
    std::array<std::uint8_t, maxVoices> inUse {};
    std::array<std::int32_t, maxVoices> active {};
    std::int32_t activeCount = 0;
    std::int32_t polyphonyLimit = 0;
    std::int32_t serialCounter = 0;
    bool tickBoundary = false, voicesHavePlayed = false;
};
} // namespace kelv
