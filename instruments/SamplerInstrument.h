#pragma once

#include "instruments/ChannelEnvelopeSet.h"
#include "instruments/Instrument.h"
#include "instruments/InstrumentFactory.h"
#include "instruments/Modulation.h"
#include "instruments/SampleInterpolator.h"
#include "model/ChannelDef.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace kelv
{
struct SampleData;
class StretchEngine;

/** Plays sampled audio for sampler, audio-clip and sample-layer channels: 16 voices reading a
    shared sample through their own interpolator, with a linear ADSR, filter and pitch envelopes,
    four LFOs, a state-variable filter, fades and pan. Everything but `configure`, `prepare` and
    `prepareKeyShift` runs on the audio thread without allocating or waiting. */
class SamplerInstrument : public Instrument
{
public:
    static constexpr int numVoices = 16;
    static constexpr int maxSlices = 128;
    static constexpr int numEngines = 8;

    SamplerInstrument (std::shared_ptr<const SampleData> sample, bool audioClip);
    ~SamplerInstrument() override;

    /** Takes over the layer list, drops layers without at least 2 frames and, when the sampler
        has no channel sample, shares the first remaining layer's sample. */
    void setLayers (std::vector<SamplerLayer> layers);
    const std::vector<SamplerLayer>& getLayers() const noexcept { return layers; }
    const std::shared_ptr<const SampleData>& channelSample() const noexcept { return sample; }
    bool isAudioClip() const noexcept { return audioClip; }

    void prepare (double sampleRate) override;
    void noteOn (int key, float velocity) override { noteOnWith (key, velocity, 0.0); }
    void noteOnWith (int key, float velocity, double startSeconds) override;
    void noteOff (int key) override;
    void allNotesOff() override;
    void releaseAll() override;
    void setFastDeclick (bool on) override { fastDeclick = on; }
    void setPanLaw (int law) override { triangularPanLaw = law == 1; }
    void setPitchBend (float semitones) override;
    void setPitch (float coarseCents, float fineCents) override;
    void prepareKeyShift (double sampleRate) override;
    void render (float* left, float* right, int numSamples, float leftGain, float rightGain) override;
    void setParameter (int index, float value) override;
    float getParameter (int index) override;
    void slideTo (int key, float cents, float lengthSamples) override;
    bool supportsSlide() override { return true; }
    void setNextClipPitch (float semitones) override;
    void setNextClipSpeed (float speed) override;
    void enableKeyShift (bool on) override { keyShiftEnabled = on; }
    void setNextClipParams (float elapsed, float remaining, float fadeIn, float fadeOut, std::uint8_t flags) override;
    void setNextNote (float pan, float pitchCents, bool porta) override;
    bool setNextNoteGain (float gain) override;
    void resetPlayback() override {}
    void configure (const ChannelDef& channel, double tempoBpm) override;
    void setTransportPosition (double ticks) override;
    bool isSilent() override;
    void setNoteProperty (int key, int property, float value) override;

    int activeVoiceCount() const noexcept;

    /** The automatable parameter curve: min + (max - min) x value^k, value 0.5 giving the mid value. */
    static float parameterValue (int index, float value) noexcept;

private:
    struct ModulationBlock
    {
        ModEnvelope filterEnv, pitchEnv;
        std::array<ModLfo, 4> lfos {};
        bool drVolumePresent = false;   // one DR volume articulator (unit 1 of the set)
        ChannelEnvelopeSet drVolume;
        bool drChannelPresent = false;  // the five DR channel envelope units
        ChannelEnvelopeSet drChannel;
        double ticksPerSecond = 0.0;
    };

    struct Voice
    {
        bool active = false;
        double position = 0.0;
        double ratio = 0.0;
        bool reverse = false;
        std::int32_t loopPasses = 0;
        SampleInterpolator interpolator;
        float velocityGain = 0.0f;
        float fade = 1.0f;
        bool fading = false;
        std::int32_t fadeLength = 0, fadeCount = 0, fadeKind = 0;
        float fadeCurve = 0.0f, trackCoef = 0.0f;
        float trackLeft = 0.0f, trackRight = 0.0f;
        std::int32_t age = 0;
        std::int32_t key = 0;
        float level = 0.0f, step = 0.0f;
        std::int32_t stage = 0;
        double first = 0.0, end = 0.0;
        float clipElapsed = 0.0f, clipRemaining = 0.0f, clipFadeIn = 0.0f, clipFadeOut = 0.0f;
        std::uint8_t clipCurves = 0;
        float panLeft = 1.0f, panRight = 1.0f;
        double glideFactor = 1.0;
        std::int32_t glideSteps = 0;
        float filterLeft[2] {}, filterRight[2] {};
        ModEnvelopeState filterEnvState, pitchEnvState;
        LfoState lfo[4];
        float volumeMod = 1.0f, volumeModStep = 0.0f;
        float pan = 0.0f, pitchCents = 0.0f;
        float startPitch = 0.0f, appliedPitch = 0.0f;
        const SampleData* data = nullptr;
        float velocityScale = 1.0f;
        double loopStart = 0.0, loopEnd = 0.0;
        bool sustainLoop = false;
        FilterCoefs voiceFilter;
        double pitchMod = 1.0;
        std::int32_t modCountdown = 0;
        float heldLeft = 0.0f, heldRight = 0.0f;

        // DR volume articulator.
        bool drVolume = false;
        ChannelEnvelopeSet::VoiceState drVolumeState;
        float drLevel = 0.0f, drStep = 0.0f, drTarget = 0.0f;
        double drCountdown = 0.0;

        // DR channel envelopes.
        bool drChannel = false;
        ChannelEnvelopeSet::VoiceState drState;
        float drVelocity = 1.0f, drPan = 0.0f;
        std::int64_t drTick = 0;
        double drCountdownTicks = 0.0, drToNextTick = 1.0;
        float drGainLeft = 0.0f, drGainRight = 0.0f, drStepLeft = 0.0f, drStepRight = 0.0f;
        float drC1 = 1.0f, drC2 = 0.0f, drC1Step = 0.0f, drW = 0.0f, drQ = 0.0f;
        bool drFilterOn = false, drFirstTick = true;
        double drFilter[2][2] {};
        DrBiquadCoefs drCoefs;
        std::int32_t drEndFade = -1, drReleaseFade = -1;
        bool drDeclickAtEnd = false;
    };

    struct KeyShiftSlot
    {
        int engine = -1;
        bool active = false;
        bool primed = false;
        Voice source;
        double shiftRatio = 1.0;
        double glideFactor = 1.0;
        std::int32_t glideSteps = 0;
        float inLeft[514] {}, inRight[514] {};
        float outLeft[128] {}, outRight[128] {};
        double carry = 0.0;
        std::int32_t outIndex = 0, outCount = 0;
    };

    void takeOverModulation() noexcept;
    void takeOverSlices() noexcept;
    void rebuildModulation() noexcept;
    void startDeclick (Voice& v) noexcept;
    void startDefaultFade (Voice& v) noexcept { v.fading = true; v.fadeLength = 0; }
    void fadeTick (Voice& v) noexcept;
    void setPan (Voice& v, float p) const noexcept;
    void modulationUpdate (Voice& v, bool cutoffModulated, float sharedResonance, int sharedType) noexcept;
    void readVoiceSample (Voice& v, const float* l, const float* r, double lastFrame, bool loopOn, double speed,
                          float& outL, float& outR) noexcept;
    double speedOf (const SampleData& data) const noexcept;

    /** What a plain run of a voice needs that stays constant for the block. */
    struct PlainRun
    {
        const float* left = nullptr;
        const float* right = nullptr;
        double lastFrame = 0.0;
        float leftGain = 1.0f, rightGain = 1.0f, channelGain = 1.0f, sustain = 1.0f, decay = 0.0f;
        bool filterOn = false;
        const FilterCoefs* coefs = nullptr;
        bool volumeRamp = false; // the voice's volume modulation steps every sample
    };
    /** Renders samples from..to-1 of a voice without key shift, fades, glide, DR envelopes,
        reverse play or clip fades, for as long as its window lies inside the sample and before
        any loop end: the same sums as the per-sample path, with the settings that are constant
        for the run taken out of the loop. A modulated voice runs only between two modulation
        updates, where its speed, filter and pan hold. Returns the first sample it did not render. */
    int renderPlainRun (Voice& v, const PlainRun& run, float* out0, float* out1, int from, int to) noexcept;
    /** One sample of the linear ADSR. */
    void advanceEnvelope (Voice& v, float sustainNow, float decayNow) const noexcept;
    void startKeyShift (int voiceIndex, double shift, double base, bool pitchedClip) noexcept;
    bool primeKeyShift (int voiceIndex) noexcept;
    void readShifted (int voiceIndex, float& outL, float& outR) noexcept;
    void readSourceFrame (KeyShiftSlot& slot, const Voice& real, double r, float& outL, float& outR) noexcept;

    std::shared_ptr<const SampleData> sample;
    bool audioClip;
    double sampleRate = 44100.0;
    float fadeStep = 1.0f / (0.003f * 44100.0f);
    std::array<Voice, numVoices> voices {};
    std::vector<KeyShiftSlot> keyShift;
    std::array<std::unique_ptr<StretchEngine>, numEngines> engines;
    std::array<std::int32_t, numEngines> engineOwner {};
    std::vector<float> stretchInLeft, stretchInRight;
    std::atomic<bool> keepPitch { false };
    std::atomic<int> stretchMethod { 0 };
    double lastShiftRatio = 1.0;
    double bendRatio = 1.0;
    int quality = 4;
    float gatherLeft[1024] {}, gatherRight[1024] {};

    std::atomic<float> pitch { 0.0f };
    std::atomic<float> attack { 0.0f }, decay { 0.0f }, sustain { 1.0f }, release { 0.0f };
    std::atomic<float> stretchBeats { 0.0f };
    std::atomic<double> tempo { 120.0 };
    std::atomic<float> regionStart { 0.0f }, regionEnd { 1.0f };
    std::atomic<float> startOffset { 0.0f };
    std::atomic<float> cutoff { 20000.0f }, resonance { 0.0f };
    std::array<std::atomic<bool>, 8> touched {};
    std::array<float, 8> lastStored {};
    std::atomic<bool> porta { false };
    std::atomic<float> gain { 1.0f };
    std::atomic<float> portaTime { 0.125f };
    std::vector<SamplerLayer> layers;
    double transportTicks = 0.0, transportSamples = 0.0;
    int roundRobin = -1;
    double lastNoteRatio = 0.0;
    std::atomic<int> filterType { 0 };
    float sharedCutoff = -1.0f, sharedResonance = -1.0f;
    int sharedType = -1;
    FilterCoefs sharedCoefs;

    std::atomic<bool> modulationFlag { false };
    ModulationBlock pendingBlock, liveBlock;
    bool pendingModulation = false;
    LfoRuntime lfos[4];
    bool anyLfo = false;
    ModEnvelopeShape filterEnvelope, pitchEnvelope;

    float clipFadeIn = 0.0f, clipFadeOut = 0.0f, clipElapsed = 0.0f, clipRemaining = 0.0f;
    float clipPitch = 0.0f, clipSpeed = 1.0f;
    bool keyShiftEnabled = false;
    std::uint8_t clipFlags = 0;

    std::atomic<bool> sliceFlag { false };
    std::array<float, maxSlices> pendingSlices {}, liveSlices {};
    int pendingSliceCount = 0, sliceCount = 0;
    bool pendingSlicesSet = false;

    float nextPan = 0.0f, nextPitchCents = 0.0f, nextGain = 1.0f;
    bool nextPorta = false;
    std::atomic<bool> reverse { false }, cutItself { false }, useLoopPoints { true }, drVelocityLaw { false };
    bool fastDeclick = false, triangularPanLaw = false;
    std::atomic<int> declickMode { 0 };
    float finePitch;
    float drTimeScale = 1.0f, drMaxStep = 0.001f;
    std::vector<float> drChunkLeft, drChunkRight, drChunkGain, drInterleaved;

    void startDrVoice (Voice& v, float velocity, bool hasLayer) noexcept;
    void releaseDrVoice (Voice& v) noexcept;
    void renderDrChannelVoices (float* left, float* right, int n, float leftGain, float rightGain) noexcept;
    void drTickVoice (Voice& v, float mag, float panPos, int tickLength) noexcept;
};
} // namespace kelv
