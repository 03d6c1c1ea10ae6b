#pragma once

#include "instruments/ChannelEnvelopeSet.h"
#include "instruments/Instrument.h"
#include "instruments/RetireQueue.h"
#include "instruments/ThreeOscState.h"
#include "instruments/WaveTables.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kelv
{
namespace threeosc
{
/** A complete settings hand-over from `configure` to the audio thread. */
struct PendingSettings
{
    Settings settings;
    std::vector<std::uint8_t> block;
    std::shared_ptr<const std::vector<float>> customTable;
    std::shared_ptr<const HqSet> customSet;
    std::int32_t ticksPerQuarter = 96;
    double tempo = 140.0;
};

/** The three-oscillator voice engine: up to 256 voices of three table oscillators through the
    channel envelope set and the shared voice output stage. Audio thread only. */
class Engine
{
public:
    static constexpr int maxVoices = 256;

    struct Osc
    {
        std::int32_t pitch = 0, detune = 0, pan = 0;
        std::uint32_t phaseOffset = 0;
        const float* table = nullptr;
        int shape = 0;
        bool noise = false, aliasProne = false;
        float volume = 0.0f, gainLeft = 0.0f, gainRight = 0.0f;
    };

    struct Voice
    {
        std::uint32_t leftPhase[3] {}, rightPhase[3] {};
        std::uint8_t stereoRendered = 0, finished = 0, needsTick = 1;
        float effectivePitch = 0.0f, basePitch = 0.0f;
        float volume = 0.0f, pan = 0.0f;
        std::int32_t key = 0;
        std::uint64_t serial = 0;
        ChannelEnvelopeSet::VoiceState env;
        float glideCurrent = 0.0f, glideTarget = 0.0f, glideLeft = 0.0f, glideRate = 0.0f;
        float pitchReference = 0.0f, appliedOffset = 0.0f, pendingOffset = 0.0f;
    };

    Engine();

    void applySettings() noexcept;
    int startVoice (int key, float pitch, float volume, float pan) noexcept;
    void render (float* left, float* right, int frames) noexcept;

    Settings settings;
    bool highQuality = false;
    bool highQualityRendering = false;
    ChannelEnvelopeSet envelopes;
    const float* customTable = nullptr; // 16384 samples or null
    const HqSet* customSet = nullptr;
    std::array<Osc, 3> osc {};
    std::int32_t noiseState = 67998;
    std::int32_t sampleRate = 44100;
    float baseIncrement = (float) (2247346493527.166 / 44100.0);
    std::int32_t polyphonyLimit = 0;
    std::int32_t phaseRandomness = 0;
    std::uint32_t seed = 0;
    bool stereoNeeded = false, voicesHavePlayed = false, tickBoundary = false;
    std::uint64_t serialCounter = 0;
    std::array<Voice, maxVoices> voices {};
    std::array<std::uint8_t, maxVoices> inUse {};
    std::array<std::int32_t, maxVoices> active {};
    std::int32_t activeCount = 0;
    std::vector<float> work, scratch;

private:
    void renderPass (Voice& v, bool right, int frames) noexcept;
    float oscValue (const Osc& o, std::uint32_t phase, std::uint32_t k, const HqSet* set, int level) noexcept;
};
} // namespace threeosc

/** The three-oscillator synth of "threeosc" channels. */
class ThreeOscInstrument : public Instrument
{
public:
    using QualityQuery = bool (*)();

    explicit ThreeOscInstrument (QualityQuery highQualityQuery);

    void prepare (double sampleRate) override;
    void noteOn (int key, float velocity) override;
    void noteOff (int key) override;
    void allNotesOff() override;
    void setPitch (float coarseCents, float fineCents) override;
    void render (float* left, float* right, int numSamples, float leftGain, float rightGain) override;
    void slideTo (int key, float cents, float lengthSamples) override;
    bool supportsPortamento() override { return true; }
    void setNextNote (float pan, float pitchCents, bool porta) override;
    void configure (const ChannelDef& channel, double tempoBpm) override;
    void setTransportPosition (double ticks) override;
    bool isSilent() override { return engine.activeCount == 0; }

    int activeVoiceCount() const noexcept { return engine.activeCount; }
    const threeosc::Engine& getEngine() const noexcept { return engine; }

private:
    void applyPending() noexcept;
    void install() noexcept;

    threeosc::Engine engine;
    QualityQuery quality;
    threeosc::Settings settings;
    std::vector<std::uint8_t> block;
    const float* customTable = nullptr;
    const HqSet* customSet = nullptr;
    std::int32_t ticksPerQuarter = 96;
    double tempo = 140.0;

    SettingsHandOver<threeosc::PendingSettings> handOver;

    std::vector<std::uint8_t> lastState;
    std::string lastPath;
    std::int32_t lastTicksPerQuarter = -1;
    double lastTempo = -1.0;
    std::shared_ptr<const std::vector<float>> lastCustom;
    bool configured = false;

    std::atomic<float> channelPitch { 0.0f };
    std::atomic<std::int32_t> monoFlag { 0 };
    float lastCoarse = 0.0f, lastFine = 0.0f;
    std::vector<float> mixLeft, mixRight;
    std::array<float, threeosc::Engine::maxVoices> noteVolume {}, notePan {};
    double sampleRate = 44100.0, channelVolume = 1.0, channelPan = 0.0;
    double tickPosition = 0.0, lastTransport = -1.0;
    float nextPan = 0.0f, nextFinePitch = 0.0f;
};
} // namespace kelv
