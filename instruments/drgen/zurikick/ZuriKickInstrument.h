#pragma once

#include "engine/SpscRing.h"
#include "instruments/Instrument.h"
#include "instruments/RetireQueue.h"
#include "instruments/drgen/common/DrGenParamChange.h"
#include "instruments/drgen/zurikick/ZuriKickEngine.h"

#include <atomic>
#include <memory>
#include <vector>

namespace kelv
{
/** The Zevev Avez channel: builds a kick engine from the channel's state off the audio thread,
    hands it over without locks and renders in sub-blocks that end on 1/96-beat ticks. A state
    change of parameter values alone travels through a queue instead of a rebuild. */
class ZuriKickInstrument : public Instrument
{
public:
    ZuriKickInstrument();

    void prepare (double sampleRate) override;
    void configure (const ChannelDef& channel, double tempoBpm) override;
    void noteOn (int key, float velocity) override;
    void noteOff (int key) override;
    void allNotesOff() override;
    void render (float* left, float* right, int numSamples, float leftGain, float rightGain) override;
    void setParameter (int index, float value) override;
    void setNextNote (float pan, float pitchCents, bool porta) override;
    bool isSilent() override;

    /** The engine the audio side plays; null while the channel's state is unusable. */
    const ZuriKickEngine* liveEngine() const noexcept { return live; }

private:
    void buildEngine();
    void syncEngine() noexcept;

    DrGenParamQueue queue;
    SettingsHandOver<ZuriKickEngine> handOver;
    ZuriKickEngine* live = nullptr;
    std::atomic<double> sampleRate { 44100.0 }, tempo { 120.0 };
    std::atomic<float> channelPitch { 0.0f };
    std::atomic<bool> mono { false };
    std::vector<std::uint8_t> storedState;
    double channelVolume = 1.0, channelPan = 0.0, tickCountdown = 0.0;
    float nextPan = 0.0f, nextPitch = 0.0f;
    std::vector<float> bufferL, bufferR;
};
} // namespace kelv
