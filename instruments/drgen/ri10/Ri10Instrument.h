#pragma once

#include "instruments/Instrument.h"
#include "instruments/RetireQueue.h"
#include "instruments/drgen/ri10/Ri10Engine.h"

#include <array>
#include <atomic>
#include <cmath>
#include <vector>

namespace kelv
{
/** One configuration of the RI10 engine, handed from configure to the audio thread. */
struct Ri10Settings
{
    std::array<std::int32_t, 22> params {};
    std::array<std::uint8_t, 364> envelopes {};
    std::int32_t ticksPerBeat = 96;
    double tempo = 140.0;
};

/** The RI10 channel: one FM engine driven in sub-blocks that end on the ticks of the channel
    envelopes' tempo grid; settings from the channel's state reach it without locks. */
class Ri10Instrument : public Instrument
{
public:
    Ri10Instrument();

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
    bool isSilent() override { return engine.activeCount == 0; }

    const Ri10Engine& getEngine() const noexcept { return engine; }

private:
    void takeSettings() noexcept;

    Ri10Engine engine;
    Ri10Settings settings;
    SettingsHandOver<Ri10Settings> handOver;
    std::atomic<float> configuredPitch { 0.0f };
    std::atomic<bool> mono { false };
    float finePitch = std::nanf ("");
    std::vector<std::uint8_t> stateCopy;
    std::int32_t storedTicksPerBeat = -1;
    double storedTempo = -1.0;
    std::vector<float> bufferL, bufferR;
    std::array<float, Ri10Engine::maxVoices> voiceVelocity {}, voicePan {};
    double sampleRate = 44100.0, channelLevel = 1.0, channelPan = 0.0, tickPosition = 0.0, lastTicks = -1.0;
    float nextNotePan = 0.0f, nextNotePitch = 0.0f;
};
} // namespace kelv
