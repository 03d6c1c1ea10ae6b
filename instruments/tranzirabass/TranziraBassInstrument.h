#pragma once

#include "instruments/Instrument.h"
#include "instruments/RetireQueue.h"
#include "instruments/drgen/common/DrGenParamChange.h"
#include "instruments/tranzirabass/TranziraBassCore.h"

#include <array>
#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace kelv
{
/** The Darazadevo Zide channel: builds a core from the channel's DR state and the engine file's
    waves on the message thread, hands it over without locks, queues knob and step edits to the
    running core and renders it in chunks. Silent without a valid state or the engine file. */
class TranziraBassInstrument : public Instrument
{
public:
    TranziraBassInstrument();

    void prepare (double sampleRate) override;
    void configure (const ChannelDef& channel, double tempoBpm) override;
    void noteOn (int key, float velocity) override;
    void noteOff (int key) override;
    void allNotesOff() override;
    void render (float* left, float* right, int numSamples, float leftGain, float rightGain) override;
    void setParameter (int index, float value) override;
    void slideTo (int key, float cents, float lengthSamples) override;
    bool supportsSlide() override { return true; }
    void setNextNote (float pan, float pitchCents, bool porta) override;
    int readoutInt() override { return programReadout.load(); }
    bool isSilent() override;

    /** The core the audio side plays; null while silent. */
    const tranzirabass::Core* liveCore() const noexcept { return live; }

    /** The MIDI-style velocity (0..127) a note velocity (0..1) gives. */
    static int velocity127 (float velocity) noexcept;

private:
    struct CoreSlot
    {
        std::unique_ptr<tranzirabass::Core> core;
    };
    void publishCore();
    void applyPending() noexcept;
    bool queueInPlace (const std::vector<std::uint8_t>& next);

    SettingsHandOver<CoreSlot> handOver;
    DrGenParamQueue changes;
    tranzirabass::Core* live = nullptr;
    tranzirabass::DrState state;
    std::shared_ptr<const tranzirabass::DllData> data;
    std::atomic<double> sampleRate { 44100.0 }, tempo { 140.0 };
    std::atomic<float> pitchCents { 0.0f };
    std::atomic<int> programReadout { -1 };
    bool built = false;
    double builtRate = 0.0;
    int volumeStep = -1;
    std::vector<std::uint8_t> storedState;
    std::string storedPath;
    int silentSamples = 0;
    std::array<bool, 128> keyDown {}, keyApplied {};
    std::array<float, 128> notePan {}, noteCents {};
    float glideOffset = 0.0f, glideTarget = 0.0f, glideSamplesLeft = 0.0f, glideStep = 0.0f;
    int currentKey = -1;
    float nextPan = 0.0f, nextCents = 0.0f;
    std::vector<float> mixL, mixR;
};
} // namespace kelv
