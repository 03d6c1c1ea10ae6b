#pragma once

#include "instruments/Instrument.h"
#include "instruments/drgen/dazovuv/DazOvuvEngine.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace kelv
{
/** The instrument of DazOvuv channels. A change of parameter values alone travels to the running
    engine through a ring of {index, value}; any other change builds a new engine off the audio
    thread, which the audio thread takes over at its next call. Engines it gives up wait in the
    retired slot until the next configure frees them. */
class DazOvuvInstrument : public Instrument
{
public:
    struct Change
    {
        std::int32_t index = 0;
        float value = 0.0f;
    };

    DazOvuvInstrument();
    ~DazOvuvInstrument() override;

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

    /** The engine the audio thread plays; null without one (for tests). */
    const DazOvuvEngine* playingEngine() const noexcept { return engine.get(); }

private:
    void applyPending() noexcept;
    void rebuildEngine (double rate);
    bool push (const Change& change) noexcept;
    void endSlot (int key) noexcept;

    std::unique_ptr<DazOvuvEngine> engine;
    std::array<Change, 1024> changes {};
    std::atomic<std::int64_t> readIndex { 0 }, writeIndex { 0 };
    std::atomic<DazOvuvEngine*> pendingEngine { nullptr }, retiredEngine { nullptr };
    std::atomic<bool> dropEngine { false };
    std::mutex mutex;
    std::atomic<double> sampleRate { 44100.0 }, tempo { 120.0 };
    std::atomic<float> transposeCents { 0.0f };
    float coarsePitch, finePitch;
    std::vector<std::uint8_t> state;
    double engineRate = 0.0;
    std::atomic<bool> monoChannel { false };
    std::atomic<float> modWheel { 0.0f }, pitchBend { 0.5f };
    double volume = 1.0, pan = 0.0;
    double lastPosition = -1.0, positionBeats = 0.0;
    bool positionMoving = false;
    std::array<float, 128> keyPan {};
    float nextPan = 0.0f, nextPitch = 0.0f;
};
} // namespace kelv
