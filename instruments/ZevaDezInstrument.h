#pragma once

#include "instruments/ChannelEnvelopeSet.h"
#include "instruments/Instrument.h"
#include "instruments/RetireQueue.h"
#include "instruments/ZevaDezState.h"

#include <array>
#include <atomic>
#include <climits>
#include <cstdint>
#include <memory>
#include <vector>

namespace kelv
{
namespace zevadez
{
struct PendingSettings
{
    std::array<std::int32_t, 15> params {};
    std::vector<std::uint8_t> block;
    std::shared_ptr<const Image> picture;
    std::int32_t ticksPerQuarter = 96;
    double tempo = 140.0;
};

/** The picture-to-sound engine: one sine oscillator per picture row, one column per time slice;
    up to 64 voices through the channel envelope set and the voice output stage. Audio thread only. */
class Engine
{
public:
    static constexpr int maxVoices = 64;
    static constexpr int maxRows = 1024;

    struct Osc
    {
        std::uint32_t phase = 0, rightOffset = 0, increment = 0;
        std::int32_t frequency = 0;
        float left = 0.0f, right = 0.0f, stepLeft = 0.0f, stepRight = 0.0f, targetLeft = 0.0f, targetRight = 0.0f;
        std::int32_t blue = 256;
        bool active = false;
    };

    struct Voice
    {
        std::int32_t pitch = INT_MAX;
        std::int32_t column = -1;
        std::int32_t rendered = 0, nextColumnAt = 0;
        std::uint32_t grainPhase = 0, grainIncrement = 0;
        std::array<Osc, maxRows> rows;
        std::uint8_t finished = 0, needsTick = 1;
        float effectivePitch = 0.0f, basePitch = 0.0f, volume = 0.0f, pan = 0.0f;
        float glideCurrent = 0.0f, glideTarget = 0.0f, glideLeft = 0.0f, glideRate = 0.0f;
        float pitchReference = 0.0f, appliedOffset = 0.0f, pendingOffset = 0.0f;
        std::int32_t key = 0;
        std::uint64_t serial = 0;
        ChannelEnvelopeSet::VoiceState env;
    };

    Engine();

    void refresh() noexcept;
    int startVoice (int key, float pitch, float volume, float pan) noexcept;
    void updateIncrements (Voice& v) noexcept;
    void render (float* left, float* right, int frames) noexcept;
    void dropVoices() noexcept;

    std::array<std::int32_t, 15> params {};
    const Image* picture = nullptr;
    ChannelEnvelopeSet envelopes;
    std::int32_t sampleRate = 44100;
    std::int32_t polyphonyLimit = 0;
    std::int32_t rows = 0, columns = 0, columnLength = 64;
    float baseIncrement = (float) (2247346493527.166 / 44100.0);
    float amplitudeScale = 0.0f;
    std::uint32_t seed = 0;
    bool voicesHavePlayed = false, tickBoundary = false;
    std::vector<Voice> voices;
    std::array<std::uint8_t, maxVoices> inUse {};
    std::array<std::int32_t, maxVoices> active {};
    std::int32_t activeCount = 0;
    std::uint64_t serialCounter = 0;
    std::vector<float> work, scratch;

private:
    void startColumn (Voice& v) noexcept;
};

const float* sineTable() noexcept;
} // namespace zevadez

/** ZevaDez: plays the picture stored in the channel's state as a bank of sine oscillators. */
class ZevaDezInstrument : public Instrument
{
public:
    ZevaDezInstrument();

    void prepare (double sampleRate) override;
    void noteOn (int key, float velocity) override;
    void noteOff (int key) override;
    void allNotesOff() override;
    void setPitch (float coarseCents, float fineCents) override;
    void render (float* left, float* right, int numSamples, float leftGain, float rightGain) override;
    void setParameter (int index, float value) override;
    void slideTo (int key, float cents, float lengthSamples) override;
    bool supportsPortamento() override { return true; }
    void setNextNote (float pan, float pitchCents, bool porta) override;
    void configure (const ChannelDef& channel, double tempoBpm) override;
    void setTransportPosition (double ticks) override;
    bool isSilent() override { return engine->activeCount == 0; }

    const zevadez::Engine& getEngine() const noexcept { return *engine; }

private:
    void applyPending() noexcept;
    void install() noexcept;

    std::unique_ptr<zevadez::Engine> engine;
    std::array<std::int32_t, 15> params {};
    std::vector<std::uint8_t> block;
    const zevadez::Image* picture = nullptr;
    std::int32_t ticksPerQuarter = 96;
    double tempo = 140.0;

    SettingsHandOver<zevadez::PendingSettings> handOver;

    std::shared_ptr<const zevadez::Image> cachedPicture;
    std::int32_t cachedMaxHeight = -1;
    std::vector<std::uint8_t> lastState;
    std::int32_t lastTicksPerQuarter = -1;
    double lastTempo = -1.0;

    std::atomic<float> channelPitch { 0.0f };
    std::atomic<std::int32_t> monoFlag { 0 };
    float lastFine = 0.0f;
    std::vector<float> mixLeft, mixRight;
    std::array<float, zevadez::Engine::maxVoices> noteVolume {}, notePan {};
    double sampleRate = 44100.0, channelVolume = 1.0, channelPan = 0.0;
    double tickPosition = 0.0, lastTransport = -1.0;
    float nextPan = 0.0f, nextPitch = 0.0f;
};
} // namespace kelv
