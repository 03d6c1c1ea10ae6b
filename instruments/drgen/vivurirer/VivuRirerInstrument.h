#pragma once

#include "instruments/Instrument.h"
#include "instruments/drgen/vivurirer/VivuRirerEngine.h"

#include <array>
#include <atomic>
#include <cmath>
#include <string>
#include <vector>

namespace kelv
{
/** One configuration of the VivuRirer engine: parameters and wave table. */
struct VivuRirerPatch
{
    std::array<float, vivuRirerParamCount> params {};
    VivuRirerWaveTable table;
};

/** The VivuRirer channel: patches built from the channel's state and wave data off the audio
    thread, handed over without locks, and the rack's notes, glides, slides and transport mapped
    onto the engine's key records. */
class VivuRirerInstrument : public Instrument
{
public:
    VivuRirerInstrument();
    ~VivuRirerInstrument() override;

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
    bool isSilent() override;

    const VivuRirerEngine& getEngine() const noexcept { return engine; }

private:
    void takePatch() noexcept;

    VivuRirerEngine engine;
    VivuRirerPatch* current = nullptr;
    std::atomic<VivuRirerPatch*> pending { nullptr }, retired { nullptr };
    std::atomic<float> configuredPitch { 0.0f };
    float finePitch = std::nanf ("");
    std::atomic<double> tempo { 120.0 };
    std::vector<std::uint8_t> stateCopy;
    std::string wavePathCopy;
    double sampleRate = 44100.0, channelLevel = 1.0, channelPan = 0.0, lastTicks = -1.0, positionBeats = 0.0;
    bool playing = false;
    std::int32_t silentFrames = 0;
    bool silenceKnown = false, silenceValue = false;
    std::array<float, 128> notePan {};
    float nextNotePan = 0.0f, nextNotePitch = 0.0f;
    std::vector<float> bufferL, bufferR;
};
} // namespace kelv
