#pragma once

#include "instruments/Instrument.h"
#include "instruments/RetireQueue.h"
#include "instruments/zizuzuroza/ZizuzurozaEngine.h"

#include <array>
#include <atomic>
#include <cmath>
#include <memory>
#include <vector>

namespace kelv
{
namespace zizuzuroza
{
/** Settings handed from configure to the audio thread as one record. */
struct PendingSettings
{
    Settings settings;
    std::vector<std::uint8_t> envelope;
    std::int32_t ticksPerQuarter = 96;
    double tempo = 140.0;
    float beats = 0.0f;
};
} // namespace zizuzuroza

/** Grain player of the channel's sample, steered by the settings in the channel's state. Renders
    in chunks that end on the envelope ticks. */
class ZizuzurozaInstrument : public Instrument
{
public:
    explicit ZizuzurozaInstrument (std::shared_ptr<const SampleData> sample);

    void prepare (double sampleRate) override;
    void configure (const ChannelDef& channel, double tempoBpm) override;
    void noteOn (int key, float velocity) override;
    void noteOff (int key) override;
    void allNotesOff() override;
    void setPitch (float coarseCents, float fineCents) override;
    void render (float* left, float* right, int numSamples, float leftGain, float rightGain) override;
    void setParameter (int index, float value) override;
    void slideTo (int key, float cents, float lengthSamples) override;
    bool supportsPortamento() override { return true; }
    void setNextNote (float pan, float pitchCents, bool porta) override;
    void setTransportPosition (double ticks) override;
    bool isSilent() override { return engine->activeCount == 0; }

    const zizuzuroza::Engine& getEngine() const noexcept { return *engine; }

private:
    void applyPending() noexcept;
    void install() noexcept;
    void useTransients() noexcept;

    std::shared_ptr<const SampleData> sample;
    std::unique_ptr<zizuzuroza::Engine> engine;
    zizuzuroza::PendingSettings current;
    SettingsHandOver<zizuzuroza::PendingSettings> handOver;

    std::vector<std::uint8_t> lastState;
    std::int32_t lastTicksPerQuarter = -1;
    double lastTempo = -1.0;
    float lastBeats = -1.0f;
    std::vector<std::int64_t> markers, detected;
    bool markersTaken = false, detectedDone = false;

    std::atomic<float> channelPitch { 0.0f };
    std::atomic<std::int32_t> monoFlag { 0 };
    float lastFine = std::nanf ("");
    std::vector<float> mixLeft, mixRight;
    std::array<float, zizuzuroza::Engine::maxVoices> noteVolume {}, notePan {};
    double sampleRate = 44100.0, channelVolume = 1.0, channelPan = 0.0;
    double tickPosition = 0.0, lastTransport = -1.0;
    float nextPan = 0.0f, nextPitch = 0.0f;
};
} // namespace kelv
