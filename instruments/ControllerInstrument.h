#pragma once

#include "instruments/Instrument.h"
#include "instruments/NoteEffectProcessor.h"
#include "io/EnvelopeControllerData.h"

#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace kelv
{
/** A controller channel: an envelope controller of eight articulators started by notes, or a
    keyboard controller mapping keys to a value. Makes no sound; its outputs are read by `readout`. */
class ControllerInstrument : public Instrument
{
public:
    ControllerInstrument();

    void prepare (double sampleRate) override { this->sampleRate = sampleRate > 0.0 ? sampleRate : 44100.0; }
    void noteOn (int key, float velocity) override;
    void noteOff (int key) override;
    void allNotesOff() override;
    void render (float* left, float* right, int numSamples, float leftGain, float rightGain) override;
    void setParameter (int index, float value) override;
    void setNextNoteMod (float modX, float modY) override;
    void configure (const ChannelDef& channel, double tempoBpm) override;
    float readout (int index) override;
    void setTransportPosition (double ticks) override { transportTicks = ticks; }

    struct Block
    {
        EnvelopeControllerData data;
        std::array<double, 8> rates {};
        double secondsPerBeat = 0.5;
        bool keyboardMode = false;
        std::array<float, 132> keyboardMap {};
        float releaseValue = 0.0f;
        bool releaseFlag = false;
    };

private:
    struct NoteState
    {
        bool active = false;
        std::int32_t key = 0;
        double timeOn = 0.0, timeOff = -1.0;
        ControllerNote note;
        double lfoPhase = 0.0;
        bool lfoStarted = false;
    };

    bool takeOver() noexcept;
    static Block defaultBlock();

    std::int32_t lastKey = -1;
    std::atomic<bool> spinFlag { false };
    std::unique_ptr<Block> staged, live;
    bool stagedFlag = false;
    std::array<NoteState, 8> notes {};
    std::array<std::atomic<float>, 8> outputs;
    double sampleRate = 44100.0, transportTicks = 0.0;
    float pendingModX = 0.5f, pendingModY = 0.5f;
    float overrideX = NAN, overrideY = NAN;
    float lastParamX = -1.0f, lastParamY = -1.0f;
    std::uint32_t randomState = 0x2545f491u;
};

/** A note-effect channel: holds the note processor the rack feeds with the channel's notes. */
class NfxInstrument : public Instrument
{
public:
    void prepare (double sampleRate) override;
    void noteOn (int, float) override {}
    void noteOff (int) override {}
    void allNotesOff() override {}
    void render (float*, float*, int, float, float) override {}
    void sendMidi (const std::uint8_t* bytes, int length) override;
    void setParameter (int index, float value) override;
    void configure (const ChannelDef& channel, double tempoBpm) override;
    float readout (int index) override { return processor != nullptr ? processor->readout (index) : 0.0f; }
    bool isSilent() override { return true; }
    nfx::Processor* noteProcessor() override { return processor.get(); }

private:
    std::unique_ptr<nfx::Processor> processor;
    std::vector<std::uint8_t> lastPayload;
    double sampleRate = 44100.0;
};
} // namespace kelv
