#pragma once

#include "instruments/Instrument.h"
#include "instruments/vozude/VozudeEngine.h"

#include <atomic>
#include <cmath>
#include <memory>
#include <mutex>
#include <vector>

namespace kelv::vozude
{
/** The channel instrument that plays a stored Vozude state. Patches are built on the message
    thread and handed over under a mutex the audio thread only tries; the patch the audio thread
    replaces waits in `retired` so the audio thread never frees one. */
class VozudeInstrument : public Instrument
{
public:
    VozudeInstrument() = default;
    ~VozudeInstrument() override;

    void prepare (double sampleRate) override;
    void configure (const ChannelDef& channel, double tempoBpm) override;
    void noteOn (int key, float velocity) override;
    void noteOff (int key) override;
    void allNotesOff() override;
    void setPitch (float coarseCents, float fineCents) override;
    void render (float* left, float* right, int numSamples, float leftGain, float rightGain) override;
    void slideTo (int key, float cents, float lengthSamples) override;
    void setNextNote (float pan, float pitchCents, bool porta) override;
    /** The rack hands portamento to the instrument and sends mono legato notes as slides. */
    bool supportsPortamento() override { return true; }
    bool isSilent() override;

    /** The patch the audio thread plays (tests and measurements). */
    const Patch* currentPatch() const noexcept { return engine.currentPatch(); }

    /** The compressor preset bytes a channel carries in its model parameters: a count, then one
        value per byte (each truncated and limited to 0..255). */
    static std::vector<std::uint8_t> presetBytesOf (const std::vector<float>& modelParams);

private:
    void adoptPendingPatch() noexcept;
    std::shared_ptr<Patch> compile() const;
    void releaseOne (int note) noexcept;

    VozudeEngine engine;
    std::mutex patchMutex;
    std::shared_ptr<Patch> current, pending, retired;
    std::atomic<bool> patchPending { false };
    std::atomic<double> sampleRate { 44100.0 };
    std::atomic<float> channelPitch { 0.0f };
    float coarsePitch = std::nanf (""), finePitch = std::nanf ("");
    std::vector<std::uint8_t> stateCopy, presetBytes;
    double tempo = 120.0;
    double preparedRate = 44100.0;
    double volume = 1.0, pan = 0.0;
    float nextNotePan = 0.0f, nextNotePitch = 0.0f;
};
} // namespace kelv::vozude
