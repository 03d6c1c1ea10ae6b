#pragma once

#include "instruments/Instrument.h"
#include "instruments/NoteGlide.h"
#include "instruments/verowave/VeroWaveEngine.h"

#include <atomic>
#include <cmath>
#include <memory>
#include <vector>

namespace kelv::dw
{
/** A note the instrument started and has not released yet. */
struct ActiveNote
{
    std::int64_t id = 0;
    std::int32_t key = 0;
    double velocityGain = 0.0;
    double pan = 0.0;   // the note's own pan
    double pitch = 0.0; // cents: the note's pitch offset plus the channel pitch at its start
    NoteGlide glide;
    float pitchRef = 0.0f; // channel pitch at the start: later channel pitch moves from here
    float lastBend = 0.0f;
};

/** The channel instrument of a VeroWave channel. Its state is read once, at the first configure;
    later configures only hand over the tempo and the channel pitch. */
class VeroWaveInstrument : public Instrument
{
public:
    explicit VeroWaveInstrument (std::vector<std::shared_ptr<const ZoneSamples>> samples);
    ~VeroWaveInstrument() override;

    void prepare (double rate) override;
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

    bool isReady() const noexcept { return ready.load (std::memory_order_acquire); }
    const Engine& getEngine() const noexcept { return *handle.engine; }

private:
    void updateVoices (const ActiveNote& note) noexcept;

    EngineHandle handle;
    std::vector<std::shared_ptr<const ZoneSamples>> zoneSamples;
    std::vector<ActiveNote> notes;
    std::int64_t nextNoteId = 1;
    double sampleRate = 44100.0;
    double volume = 1.0, pan = 0.0;
    std::atomic<double> tempo { 120.0 };
    std::atomic<float> pitchCents { 0.0f };
    float coarsePitch = std::nanf (""), finePitch = std::nanf ("");
    float nextNotePan = 0.0f, nextNotePitch = 0.0f;
    std::atomic<bool> configured { false }, ready { false };
    // Frames since the engine last sounded: the master effects' tails count as sound.
    std::int64_t quietFrames = 0;
};

std::unique_ptr<Instrument> createVeroWaveInstrument (std::vector<std::shared_ptr<const ZoneSamples>> samples);
} // namespace kelv::dw
