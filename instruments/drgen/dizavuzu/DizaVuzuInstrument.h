#pragma once

#include "engine/SpscRing.h"
#include "instruments/Instrument.h"
#include "instruments/RetireQueue.h"
#include "instruments/drgen/common/DrGenParamChange.h"
#include "instruments/drgen/dizavuzu/DizaVuzuEngine.h"

#include <array>
#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace kelv
{
/** What is handed to the audio thread: an engine (none when the build failed) and its rate. */
struct DizaVuzuHolder
{
    std::unique_ptr<DizaVuzuEngine> engine;
    double sampleRate = 44100.0;
};

/** The DizaVuzu channel: builds the drum engine from the channel's state and the waves of the
    DizaVuzu data folder off the audio thread, hands it over without locks, and forwards notes,
    pitch, slides and parameter values. A change of parameter values alone travels through a
    queue instead of a rebuild. */
class DizaVuzuInstrument : public Instrument
{
public:
    DizaVuzuInstrument() = default;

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
    bool isSilent() override { return live == nullptr || live->isSilent(); }

    /** The engine the audio side plays; null without a usable state and wave table. */
    const DizaVuzuEngine* liveEngine() const noexcept { return live; }

private:
    void buildEngine();
    void syncEngine() noexcept;
    /** The channel's gain and pan on every sounding key, over each note's own pan. */
    void applyChannelLevel() noexcept;

    DrGenParamQueue queue;
    bool loaded = false;
    SettingsHandOver<DizaVuzuHolder> handOver;
    DizaVuzuEngine* live = nullptr;
    std::atomic<double> sampleRate { 44100.0 };
    std::atomic<float> channelPitch { 0.0f };
    float coarsePitch = std::nanf (""), finePitch = std::nanf ("");
    std::vector<std::uint8_t> storedState;
    std::string storedFolder;
    double channelGain = 1.0, channelPan = 0.0;
    std::array<float, 128> notePan {};
    float nextPan = 0.0f, nextPitch = 0.0f;
};
} // namespace kelv
