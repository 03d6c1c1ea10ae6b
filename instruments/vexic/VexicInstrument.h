#pragma once

#include "instruments/Instrument.h"
#include "instruments/vexic/VexicEngine.h"

#include <array>
#include <atomic>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace kelv::vexic
{
/** The channel instrument of a Diziz Edazevave sound. Whole settings travel from configure to
    the audio thread by pointer exchange (pending, then active, then retired for the next
    configure to free); single parameter edits travel through a lock-free ring. */
class VexicInstrument : public Instrument
{
public:
    VexicInstrument();
    ~VexicInstrument() override;

    void prepare (double sampleRate) override;
    void configure (const ChannelDef& channel, double tempoBpm) override;
    void noteOn (int key, float velocity) override;
    void noteOff (int key) override;
    void allNotesOff() override;
    void sendMidi (const std::uint8_t* bytes, int length) override;
    void setPitch (float coarseCents, float fineCents) override;
    void render (float* left, float* right, int numSamples, float leftGain, float rightGain) override;
    void setParameter (int index, float value) override;
    void slideTo (int key, float cents, float lengthSamples) override;
    bool supportsPortamento() override { return true; }
    void setNextNote (float pan, float pitchCents, bool porta) override;
    bool isSilent() override;

    /** The engine (audio side), for tests and measurements. */
    const VexicEngine& currentEngine() const noexcept { return *engine; }
    /** Whether the last full rebuild fell back to the default sound. */
    bool playsDefaultSound() const noexcept { return fellBack; }

private:
    struct ParamChange
    {
        std::int32_t index = 0;
        float value = 0.0f;
    };
    static constexpr int queueSize = 1024;

    void applyPending() noexcept;

    std::unique_ptr<VexicEngine> engine;
    std::array<ParamChange, queueSize> paramQueue {};
    std::atomic<std::int64_t> queueRead { 0 }, queueWrite { 0 };
    VexicSettingsBlock* active = nullptr;
    std::atomic<VexicSettingsBlock*> pendingSettings { nullptr }, retiredSettings { nullptr };
    std::atomic<float> channelPitch { 0.0f }, tempo { 125.0f };
    float pitchCoarse = std::nanf (""), pitchFine = std::nanf ("");
    std::vector<std::uint8_t> stateCopy;
    std::string spectraPath;
    bool fellBack = false, configured = false;
    double sampleRate = 44100.0, volume = 1.0, pan = 0.0;
    std::array<float, 128> keyPan {};
    float nextNotePan = 0.0f, nextNotePitch = 0.0f;
};
} // namespace kelv::vexic
