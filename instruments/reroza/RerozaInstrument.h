#pragma once

#include "instruments/ByteLock.h"
#include "instruments/Instrument.h"
#include "instruments/reroza/RerozaLines.h"
#include "instruments/reroza/RerozaReverb.h"
#include "instruments/reroza/RerozaVoice.h"

#include <array>
#include <atomic>
#include <vector>

namespace kelv
{
/** The physical-string instrument of Reroza channels: twelve two-string voices at 48 kHz,
    resampled to the host rate, through resonators, chorus, reverb and delay.
    Parameter blocks come from `configure` (message thread) through a pending copy guarded by a
    one-byte lock that the audio thread only tries; a busy lock leaves the change for the next call. */
class RerozaInstrument : public Instrument
{
public:
    static constexpr int numVoices = 12;
    static constexpr int mixCapacity = 8192;

    RerozaInstrument();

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

    /** The active block and voices, for measurements. */
    const reroza::RerozaPatch& activePatch() const noexcept { return patch; }
    const reroza::RerozaVoice& voice (int index) const noexcept { return voices[(size_t) index]; }
    double activeTempo() const noexcept { return tempo; }

private:
    void applyPending() noexcept;
    void applyEffectSettings() noexcept;
    void runResonators (int n) noexcept;
    void runChorus (int n) noexcept;
    void runDelay (int n) noexcept;

    ByteLock paramLock;
    std::array<float, rerozaParamCount> pendingParams {};
    double pendingTempo = 0.0;
    bool pendingChanged = false;

    reroza::RerozaPatch patch;
    double tempo = 0.0;
    std::array<reroza::RerozaVoice, numVoices> voices;
    int stealCounter = 0;
    std::atomic<float> channelPitch { 0.0f };
    float nextNotePitch = 0.0f, pitchCoarse = 0.0f, pitchFine = 0.0f;

    double sampleRate = 48000.0, resamplePos = 1.0;
    int chunkSize = 1, silentSamples = 1 << 30;
    float prevLeft = 0.0f, prevRight = 0.0f, curLeft = 0.0f, curRight = 0.0f;
    std::vector<double> mixLeft, mixRight, hostLeft, hostRight;

    struct Biquad
    {
        double b0 = 0, a1 = 0, a2 = 0, x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    };
    struct BiquadSingle
    {
        float b0 = 0, a1 = 0, a2 = 0, x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    };
    Biquad outputHighPass[2];

    double lfoPhase = 0.0, lfoValue = 1.0;

    std::array<reroza::ResonatorLine, 16> resonatorLines;
    BiquadSingle resonatorHighPass[2];
    std::array<double, 8> resonatorDelay {}, resonatorFeedback {};
    std::array<std::uint8_t, 8> resonatorOn {};

    std::array<reroza::ModulatedLine, 3> chorusLines;
    reroza::RerozaReverb reverb;
    std::array<reroza::ModulatedLine, 6> delayLines;

    bool anyResonatorWasOn = false, chorusWasOn = false, reverbWasOn = false, delayWasOn = false;
};
} // namespace kelv
