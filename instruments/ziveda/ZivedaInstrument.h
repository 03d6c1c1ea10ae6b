#pragma once

#include "instruments/Instrument.h"
#include "instruments/ziveda/ZivedaEngine.h"

#include <atomic>
#include <cmath>
#include <memory>
#include <vector>

namespace kelv
{
/** The channel instrument that plays a saved FM sound. Engines are built and prepared on the
    configuring thread and handed to the audio thread through an atomic slot; the audio thread
    never frees one: the engine it replaces waits in `retired` until the next configure. */
class ZivedaInstrument : public Instrument
{
public:
    ZivedaInstrument() = default;
    ~ZivedaInstrument() override;

    void prepare (double sampleRate) override;
    void configure (const ChannelDef& channel, double tempoBpm) override;
    void noteOn (int key, float velocity) override;
    void noteOff (int key) override;
    void allNotesOff() override;
    void setPitch (float coarseCents, float fineCents) override;
    void render (float* left, float* right, int numSamples, float leftGain, float rightGain) override;
    void slideTo (int key, float cents, float lengthSamples) override;
    bool supportsPortamento() override { return true; }
    void setNextNote (float pan, float pitchCents, bool porta) override;
    bool isSilent() override;

    /** The engine the audio thread plays, or null (for tests and measurements). */
    const ziveda::Synth* currentSynth() const noexcept { return current.load (std::memory_order_acquire); }

private:
    void takeOver() noexcept;

    std::atomic<ziveda::Synth*> current { nullptr }, pending { nullptr }, retired { nullptr };
    std::atomic<double> sampleRate { 44100.0 }, tempo { 120.0 };
    std::atomic<float> channelPitch { 0.0f };
    float coarse = std::nanf (""), fine = std::nanf ("");
    std::atomic<bool> mono { false };
    std::vector<std::uint8_t> stateCopy;
    bool stateSeen = false;
    std::shared_ptr<const ziveda::Patch> patch;
    double builtRate = 0.0;
    bool builtQuality = false;
    std::atomic<bool> highQuality { false };
    float nextPan = 0.0f, nextPitch = 0.0f;
    bool nextPorta = false;
    std::int64_t noteSerial = 0;
    std::int64_t silentSamples = std::int64_t { 1 } << 30;
};
} // namespace kelv
