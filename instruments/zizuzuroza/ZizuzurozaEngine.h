#pragma once

#include "instruments/ChannelEnvelopeSet.h"
#include "instruments/zizuzuroza/ZizuzurozaState.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace kelv
{
struct SampleData;
}

namespace kelv::zizuzuroza
{
/** The view of the sample every grain reads; the instrument owns the sample. */
struct SampleView
{
    const float* left = nullptr;
    const float* right = nullptr;
    int32_t length = 0;
    double rate = 44100.0;
};

/** One short window of the sample, resampled to the note's pitch under a fade-in, hold and fade-out. */
struct Grain
{
    bool loop = false;
    int64_t begin = 0, end = 0, loopStart = 0, loopEnd = 0;
    int32_t width = 12, baseWidth = 12, wraps = 0;
    double position = 0.0, step = 1.0;
    double omega = 3.141592653589793;
    // Kernel constants of the width and cut-off: the turns from the fraction to the first taps.
    double sinOmegaW = 0.0, cosOmegaW = 1.0, sinOmegaW1 = 0.0, cosOmegaW1 = 1.0, sinWindow1 = 0.0, cosWindow1 = 1.0;
    double twoCosOmega = 2.0, twoCosWindow = 2.0;
    bool integral = true;
    float gain = 0.0f, gainStep = 0.0f, gainLeft = 1.0f, gainRight = 1.0f;
    int32_t envelopePosition = 0, holdLength = 0, envelopeEnd = 0, startOffset = 0;
};

/** Grain clouds of one sample: each note launches grains at a steady output rate while its read
    position moves through the sample. Up to 64 voices through the channel envelope set. One
    thread at a time; rendering allocates nothing. */
class Engine
{
public:
    static constexpr int maxVoices = 64;
    static constexpr int maxGrains = 48;
    static constexpr int bufferFrames = 512;

    struct Voice
    {
        std::array<Grain, maxGrains> grains;
        int32_t grainCount = 0, grainSerial = 0, nextGrainTime = 0, voiceTime = 0;
        int32_t key = 0, lastTransient = -1;
        float readPosition = 0.0f, effectPhase = 0.0f, keyOffset = 0.0f, keyValue = 0.0f;
        bool sourceEnded = false, looping = false, finished = false;
        uint8_t needsTick = 1;
        float effectivePitch = 0.0f, basePitch = 0.0f, volume = 0.0f, pan = 0.0f;
        float glideCurrent = 0.0f, glideTarget = 0.0f, glideLeft = 0.0f, glideRate = 0.0f;
        float pitchReference = std::nanf (""), appliedOffset = 0.0f, pendingOffset = 0.0f;
        uint64_t serial = 0;
        ChannelEnvelopeSet::VoiceState env;
    };

    Engine();

    void reset() noexcept;
    void setSample (const SampleData* sample) noexcept;
    void updateDerived() noexcept;
    int startVoice (int key, float keyValue, float pitch, float gain, float pan) noexcept;
    void render (float* left, float* right, int n) noexcept;
    void dropVoices() noexcept;

    Settings settings;
    SampleView sample;
    int32_t lastIndex = -1;
    ChannelEnvelopeSet envelopes;
    int32_t sampleRate = 44100;
    int32_t polyphonyLimit = 0;

    int32_t startOffset = 0, regionLength = 0;
    float attack = 0.0f, hold = 0.0f, grainLength = 0.0f, grainSpacing = 0.0f, waveStep = 0.0f;
    float effectDepth = 0.0f, effectPhaseStep = 0.0f, transientHold = 0.0f, outputPerSource = 0.0f;
    float beats = 0.0f;
    int32_t tempoLockLength = 0;
    const int64_t* transients = nullptr;
    int32_t transientCount = 0;
    int32_t interpolationWidth = 12;
    double rateRatio = 1.0, tempo = 140.0;
    bool loop = false, voicesHavePlayed = false, tickBoundary = false;
    uint32_t random = 0;

    std::vector<Voice> voices;
    std::array<uint8_t, maxVoices> inUse {};
    std::array<int32_t, maxVoices> active {};
    int32_t activeCount = 0;
    uint64_t serialCounter = 0;
    std::vector<float> voiceBuffer, filterBuffer, grainBuffer;

private:
    void launch (Voice& v, int blockStart) noexcept;
    void renderGrains (Voice& v, int n) noexcept;
    int produce (Grain& g, int count) noexcept;
    void interpolate (const Grain& g, int64_t i, double f, float& left, float& right) const noexcept;
};

/** The knob-to-time map of the grain settings, in milliseconds. */
int grainMilliseconds (int32_t v) noexcept;
} // namespace kelv::zizuzuroza
