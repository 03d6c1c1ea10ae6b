#pragma once

// The instrument of Vayler channels: plays the channel's DO Vidori state with the tables of the
// engine file. Engines are built on the configuring thread and taken over by the audio thread
// through atomic slots; value-only changes travel as a generation-counted parameter copy.
#include "instruments/Instrument.h"
#include "instruments/vayler/VaylerEngine.h"
#include "instruments/vayler/VaylerState.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kelv
{
class VaylerInstrument : public Instrument
{
public:
    VaylerInstrument();
    ~VaylerInstrument() override;

    void prepare (double sampleRate) override;
    void configure (const ChannelDef& channel, double tempoBpm) override;
    void noteOn (int key, float velocity) override;
    void noteOff (int key) override;
    void allNotesOff() override;
    void render (float* left, float* right, int numSamples, float gainLeft, float gainRight) override;
    void setParameter (int index, float value) override;
    void slideTo (int key, float pitch, float time) override;
    bool supportsPortamento() override { return true; }
    void setNextNote (float pan, float pitchCents, bool porta) override;

    /** For tests (audio thread): the engine in use, null while silent. */
    const vayler::Engine* engineInUse() const noexcept { return current; }
    /** For tests: engines built so far. */
    int enginesBuilt() const noexcept { return builtCount; }

private:
    void takeOver() noexcept;
    void destroyRetired();
    void putPending (vayler::Engine* engine);
    vayler::Engine* buildEngine();
    void sendParameter (int index, int raw) noexcept;
    void updateBend() noexcept;
    void queueNote (int kind, int key, int velocity) noexcept;

    vayler::Engine* current = nullptr;
    std::atomic<vayler::Engine*> pending { nullptr }, retired { nullptr };
    std::int32_t storedParams[vayler::parameterCount] {};
    bool stateValid = false;
    std::shared_ptr<const vayler::DllData> dllData;
    std::atomic<double> sampleRate { 44100.0 }, tempo { 140.0 };
    std::atomic<float> keyOffsetCents { 0.0f };
    std::atomic<std::int32_t> pitchBaseCents { 0 };
    int lastKey = -1;
    float lastNotePitch = 0.0f, glideOffset = 0.0f, glideTarget = 0.0f;
    std::atomic<float> glideRemaining { 0.0f };
    float glideStep = 0.0f;
    std::atomic<std::int32_t> liveParams[vayler::parameterCount] {};
    std::atomic<std::int32_t> paramGeneration { 0 };
    std::int32_t appliedGeneration = 0;
    std::int32_t appliedParams[vayler::parameterCount] {};
    std::vector<std::uint8_t> stateCopy;
    std::string enginePath;
    bool configured = false;
    int keyMap[128];
    int keyVelocity[128] {};
    float nextNotePitch = 0.0f;
    float blockLeft[512] {}, blockRight[512] {};
    int builtCount = 0;
};

/** The channel gains as the engine's pan steps (-64..64) and level. */
void vaylerPanGains (int steps, double gain, float& outLeft, float& outRight) noexcept;
} // namespace kelv
