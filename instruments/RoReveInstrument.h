#pragma once

#include "instruments/Instrument.h"
#include "instruments/RoReveState.h"
#include "instruments/RoReveTable.h"

#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace kelv::drkeys
{
/** The RO Reve voice engine: up to 32 sounding voices reading the shared 16-bit table, with decay,
    soft overdrive, a key- and velocity-following low-pass, pan and key balance; then a treble
    shelf, tremolo or auto-pan and a cross-fed delay. Render thread only. */
class KeysEngine
{
public:
    struct Voice
    {
        std::uint8_t active = 0, listed = 0;
        std::int64_t serial = 0;
        std::int32_t key = 0;
        bool released = false;
        float pitch = 0;
        std::uint32_t step = 0, frac = 0;
        std::int32_t position = 0, end = 0, loopBack = 0;
        float amp = 0, ampMul = 1;
        float filter[4] {};
        float cutoff = 0, keyGainL = 0, keyGainR = 0, note = 0, velExponent = 1, gainL = 0, gainR = 0;
        float velocity = 1, velLevel = 1, pan = 0, cents = 0;
        float glideOffset = 0, glideTarget = 0, glideRemain = 0, glideStep = 0;
        float pitchRef = NAN, pitchApplied = 0, pitchPending = 0;
    };

    KeysEngine();

    void setTable (std::shared_ptr<const Wavetable> t) { table = std::move (t); }
    const Wavetable* getTable() const noexcept { return table.get(); }
    void setSampleRate (double rate);
    void setParams (const std::array<std::int32_t, 15>& raw) noexcept;
    Voice* startNote (int key, float velocity, float velLevel, float pan, float cents) noexcept;
    void releaseVoice (Voice& v) noexcept;
    void renderBlock (float* left, float* right, int frames) noexcept;

    std::array<Voice, 128>& voiceSlots() noexcept { return voices; }
    int listedCount() const noexcept { return count; }
    int activeCount() const noexcept;

private:
    void compact() noexcept;
    int zoneFor (float h, int velocityStep, bool walkLayers, int hardness) const noexcept;
    std::uint32_t stepFor (float h, int zone) const noexcept;
    float tuningOffset (float h) const noexcept;

    std::shared_ptr<const Wavetable> table;
    bool panLaw = true;
    int maxVoices = 32;
    std::array<Voice, 128> voices {};
    std::array<float, 15> normalized {};
    Derived derived;
    float invSampleRate = 1.0f / 44100.0f;
    double sampleRate = 44100.0;
    double lfoSin = 0.0, lfoCos = 1.0;
    float trebleState[2] {};
    std::array<float, 129> delayRing {};
    int delayIndex = 0;
    std::vector<float> scratch;
    std::array<Voice*, 128> list {};
    int count = 0;
    std::int64_t noteCounter = 0;
};

/** The RO Reve piano channel. */
class DrKeysInstrument : public Instrument
{
public:
    explicit DrKeysInstrument (std::shared_ptr<const Wavetable> table);

    void prepare (double sampleRate) override;
    void noteOn (int key, float velocity) override;
    void noteOff (int key) override;
    void allNotesOff() override;
    void setPitch (float coarseCents, float fineCents) override;
    void render (float* left, float* right, int numSamples, float leftGain, float rightGain) override;
    void slideTo (int key, float cents, float lengthSamples) override;
    bool supportsPortamento() override { return true; }
    void setNextNote (float pan, float pitchCents, bool porta) override;
    void configure (const ChannelDef& channel, double tempoBpm) override;
    bool isSilent() override { return engine.listedCount() == 0; }

    const KeysEngine& getEngine() const noexcept { return engine; }

private:
    void syncParams() noexcept;

    KeysEngine engine;
    std::array<std::atomic<std::int32_t>, 15> params;
    std::array<std::int32_t, 15> paramsUsed {};
    std::atomic<float> basePitch { 0.0f };
    float coarse = NAN, fine = NAN;
    std::array<float, 128> voiceVelocity {}, voicePan {};
    double level = 1.0, panOffset = 0.0;
    float nextPan = 0.0f, nextCents = 0.0f;
};

/** The instrument of an RO Reve channel with its shared table (may be empty: silent). */
std::unique_ptr<Instrument> createInstrument (std::shared_ptr<const Wavetable> table);
} // namespace kelv::drkeys
