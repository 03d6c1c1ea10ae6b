#pragma once

#include "instruments/Instrument.h"
#include "instruments/zare/ZareEngine.h"
#include "instruments/zare/ZareState.h"

#include <array>
#include <atomic>
#include <cmath>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace kelv
{
/** The channel instrument of the spectral generator (mode 0) and its Magic Dust variant (mode 1).
    Engines are built on the configuring thread and handed over by atomic exchange; the audio
    thread gives a replaced engine back for the configuring thread to free. Single parameter
    changes reach the playing engine through a ring, so the voices keep sounding. */
class ZareInstrument : public Instrument
{
public:
    explicit ZareInstrument (int mode);
    ~ZareInstrument() override;

    void prepare (double sampleRate) override;
    void configure (const ChannelDef& channel, double tempoBpm) override;
    void noteOn (int key, float velocity) override;
    void noteOff (int key) override;
    void allNotesOff() override;
    void setPitch (float coarseCents, float fineCents) override;
    void render (float* left, float* right, int numSamples, float leftGain, float rightGain) override;
    void setParameter (int index, float value01) override;
    void slideTo (int key, float cents, float lengthSamples) override;
    bool supportsPortamento() override { return true; }
    void setNextNote (float pan, float pitchCents, bool porta) override;
    bool isSilent() override;
    int readoutInt() override { return mode; }

    /** The engine the audio thread plays, or null (for tests and measurements). */
    ZareEngine* currentEngine() noexcept { return engine.get(); }
    /** Whether Magic Dust was read from the variant's data file. */
    bool hasMagicDust() const noexcept { return magicDust != nullptr; }

private:
    /** A changed parameter word for the engine of one build; changes meant for an engine that a
        later build replaced are dropped rather than applied over the newer state. */
    struct ParamChange
    {
        std::int32_t index = 0;
        float value = 0.0f;
        std::int64_t generation = 0;
    };
    static constexpr std::int32_t noValue = std::numeric_limits<std::int32_t>::min();
    static constexpr int ringSize = 1024;

    void syncEngine() noexcept;
    void rebuild (double rate, bool highQuality);

    std::unique_ptr<ZareEngine> engine;
    std::atomic<ZareEngine*> pendingEngine { nullptr }, retiredEngine { nullptr };
    std::atomic<std::int64_t> dropGeneration { 0 }; // the build that left no engine; 0 none
    std::mutex mutex;
    std::atomic<double> sampleRate { 44100.0 };
    std::atomic<float> channelPitch { 0.0f };
    float pitchCoarse = NAN, pitchFine = NAN;
    std::atomic<bool> mono { false };
    const int mode;
    std::vector<std::uint8_t> stateCopy;
    bool stateSeen = false;
    std::string vdzPath;
    std::shared_ptr<hlfx::ZavovarPreset> magicDust;
    std::optional<ZareState> parsedState;
    double builtRate = 0.0, tempo = 120.0;
    bool builtHighQuality = false;
    double volume = 1.0, pan = 0.0;
    float nextNotePan = 0.0f, nextNotePitch = 0.0f;
    std::array<std::int32_t, 64> pendingParams;
    std::array<ParamChange, ringSize> paramQueue {};
    std::atomic<std::int64_t> queueRead { 0 }, queueWrite { 0 };
    std::int64_t buildGeneration = 0;   // configuring thread: counts rebuilds
    std::int64_t appliedGeneration = 0; // audio thread: the build the playing engine (or its absence) comes from
};
} // namespace kelv
