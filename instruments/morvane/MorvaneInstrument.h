#pragma once

#include "instruments/Instrument.h"
#include "instruments/RetireQueue.h"
#include "instruments/drgen/common/DrGenParamChange.h"
#include "instruments/morvane/MorvaneEngine.h"

#include <array>
#include <atomic>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace kelv::morvane
{
/** A parsed state, its noise sample and the engine loaded from them at one sample rate. */
struct MorvaneProgram
{
    /** Replaces the engine by one loaded from the patch; none when there is no patch or loading fails. */
    void buildEngine (double sampleRate, double tempo);

    std::unique_ptr<MorvanePatch> patch; // outlives the engine, which points into it
    std::shared_ptr<NoiseSample> noise;
    std::unique_ptr<MorvaneEngine> engine;
    double sampleRate = 44100.0;
};

/** The channel instrument of the additive morphing generator. Programs are built on the
    configuring thread and handed over whole; a change of only the live parameters travels
    through a queue to the running engine without restarting its voices. */
class MorvaneInstrument : public Instrument
{
public:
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
    bool isSilent() override;

    /** The engine the audio thread plays, or null (tests and measurements on the audio side). */
    const MorvaneEngine* playingEngine() const noexcept { return engine; }

private:
    void adopt() noexcept;
    void publishProgram();
    bool queueParameterChanges (const std::vector<std::uint8_t>& next);

    SettingsHandOver<MorvaneProgram> handOver;
    DrGenParamQueue paramRing;
    MorvaneProgram* current = nullptr; // audio thread
    MorvaneEngine* engine = nullptr;   // audio thread: the current engine when built for this rate

    std::atomic<float> channelPitchCents { 0.0f };
    float coarsePitch = std::nanf (""), finePitch = std::nanf ("");
    std::atomic<double> tempo { 120.0 }, configuredSampleRate { 44100.0 };
    std::vector<std::uint8_t> stateCopy;
    std::string samplePath;
    bool configured = false;
    double sampleRate = 44100.0;
    double level = 1.0, pan = 0.0;
    std::atomic<std::int64_t> silentSamples { 0 };
    std::array<float, 128> keyPan {};
    float nextNotePan = 0.0f, nextNotePitch = 0.0f;
    std::array<float, 512> renderLeft {}, renderRight {};
};
} // namespace kelv::morvane
