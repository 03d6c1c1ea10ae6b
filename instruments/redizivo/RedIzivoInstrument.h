#pragma once

#include "instruments/Instrument.h"
#include "instruments/redizivo/RedIzivoEngine.h"

#include <array>
#include <atomic>
#include <cmath>
#include <memory>
#include <vector>

namespace kelv
{
/** The instrument of RedIzivo channels: one engine at a time, rebuilt on the message thread when
    a new state cannot be applied as knob changes, else steered through a queue of row changes. */
class RedIzivoInstrument : public Instrument
{
public:
    struct ParamChange
    {
        std::int32_t row = 0, value = 0;
    };

    RedIzivoInstrument();
    ~RedIzivoInstrument() override;

    void prepare (double sampleRate) override;
    void configure (const ChannelDef& channel, double tempoBpm) override;
    void noteOn (int key, float velocity) override;
    void noteOff (int key) override;
    void allNotesOff() override;
    void setPitch (float a, float b) override;
    void render (float* left, float* right, int numSamples, float leftGain, float rightGain) override;
    void setParameter (int index, float value) override;
    void slideTo (int key, float cents, float lengthSamples) override;
    bool supportsPortamento() override { return true; }
    void setNextNote (float pan, float pitchCents, bool porta) override;
    bool isSilent() override;

    /** The engine the audio thread plays (for tests and measurements). */
    const redizivo::Engine& engine() const noexcept { return *current; }

private:
    std::unique_ptr<redizivo::Engine> buildEngine() const;
    void enterAudio() noexcept;
    static int notePan (float s) noexcept;

    std::array<ParamChange, 1024> queue {};
    std::atomic<std::uint64_t> readIndex { 0 }, writeIndex { 0 };
    std::unique_ptr<redizivo::Engine> current;
    std::atomic<redizivo::Engine*> pending { nullptr }, retired { nullptr };
    redizivo::Patch patch;
    bool patchValid = false;
    std::atomic<double> sampleRate { 44100.0 };
    std::atomic<float> mainPitch { 0.0f };
    float pitchA = std::nanf (""), pitchB = std::nanf ("");
    std::vector<std::uint8_t> lastState;
    double volume = 1.0, pan = 0.0;
    std::array<std::int32_t, 128> voiceOfKey {};
    std::array<float, 128> panOfKey {};
    float nextPan = 0.0f, nextPitch = 0.0f;
    std::vector<int> finished;
};
} // namespace kelv
