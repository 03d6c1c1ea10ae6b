#pragma once

// The instrument of Zivero and Dareri Zor channels: takes the channel's state and engine file,
// builds engines on the configuring thread and hands them and single value changes to the audio
// thread without locks.
#include "instruments/Instrument.h"
#include "instruments/drgen/zivero/ZiveroEngine.h"
#include "instruments/drgen/zivero/ZiveroState.h"

#include <atomic>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kelv
{
class ZiveroInstrument : public Instrument
{
public:
    ZiveroInstrument();
    ~ZiveroInstrument() override;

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

    /** Audio thread: installs a published engine and applies queued value changes. */
    void syncEngine() noexcept;
    /** An engine for the stored preset, tables and rate; null when they do not fit. */
    ZiveroEngine* buildEngine() const;

    /** For tests: the engine in use (audio thread only). */
    const ZiveroEngine* engineInUse() const noexcept { return engine; }

private:
    struct Change
    {
        std::int32_t number = 0;
        float value = 0.0f;
    };
    struct Glide
    {
        float current = 0.0f, target = 0.0f, remaining = 0.0f, step = 0.0f, reference = NAN, applied = 0.0f, pending = 0.0f;
    };

    void destroyRetired();
    /** Publishes an engine, or the absence of one (settings that give none). */
    void publish (ZiveroEngine* built);
    static ZiveroEngine* noEngine() noexcept;
    void applyValue (int number, float value) noexcept;
    void setVoicePan (int key, float pan) noexcept;
    ZiveroVoice* voiceOf (int key) noexcept;

    ZiveroEngine* engine = nullptr;       // the audio thread's
    std::atomic<bool> engineInstalled { false }; // what the configuring thread may know of it
    Change ring[1024];
    std::atomic<std::uint64_t> readIndex { 0 }, writeIndex { 0 };
    std::atomic<ZiveroEngine*> pending { nullptr }, retired { nullptr };
    ZiveroPreset preset;
    std::shared_ptr<const Tables> tables;
    double sampleRate = 44100.0;
    std::atomic<float> tempo { 140.0f }, channelPitch { 0.0f };
    std::vector<std::uint8_t> state;
    std::string enginePath;
    double lastTicks = -1.0, beats = 0.0;
    bool moved = false;
    int silentSamples = 0, lastVolume = -1000, lastPan = -1000;
    bool held[128] {};
    float notePan[128] {}, notePitch[128] {}, sentPan[128] {}, sentPitch[128] {};
    Glide glide[128];
    float bendCoarse = NAN, bendFine = NAN;
    float nextPan = 0.0f, nextPitch = 0.0f;
    float scratchLeft[512] {}, scratchRight[512] {};
};

} // namespace kelv
