#pragma once

#include "fx/blocks/ZadodezoRack.h"
#include "instruments/Instrument.h"
#include "instruments/additive/harmova/HarmovaPatch.h"
#include "presets/natives/NativeParams.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace kelv
{
/** One Zadodezo voice: a bank of up to 528 recursive sine partials with their envelope and
    modulation state. */
struct HarmovaVoice
{
    static constexpr int n = harmovaPartials;
    std::array<double, n> current {}, target {}, bandGain {}, phase {}, increment {}, s1 {}, s0 {}, twoCos {}, sinW {}, builtFor {};
    std::array<float, n> frequency {}, log2Frequency {}, pluckGain {}, pluckDecay {};

    bool inUse = false, finished = false, freshStart = true, cutoffReady = false, trackingReady = false, pluckActive = false, pluckRecompute = true,
         gainsReady = false;
    int note = -1, activeCount = 8, countdown = 0, filterStage = 0, glideBlocks = 0, pluckedCount = 0, seededCount = 0, sinceReseed = 0;
    std::int64_t pluckCounter = 0, tremoloFade = 0;
    std::int64_t age = 0; // samples rendered since the start

    double velocity = 0, pitch = 0, volume = 1, pan = 0, velocityCurve = 1, notePan = 0;
    double unisonPhase = 0.5, unisonPan = 0, detune = 0, attackFactor = 1, lfoPhaseOffset = 0;

    // Amplitude envelope.
    int envStage = 10;
    std::int64_t envPosition = 0, envLength = 0, quickFadeLength = 0;
    double envSmoothing = 0, envLevel = 0, envDecay = 0, envRaw = 0, envStep = 0, envLastRaw = 0, envLastOut = 0;

    // Modulation.
    double lastPitch = 2147483648.0, filterPhase = 0, filterRate = 0, smoothedCutoff = 0, trackedCutoff = 0, lfoPhase = 0, lfoFade = 0,
           vibratoFade = 0, lfoBipolar = 0, lfoUnipolar = 0.5, filterEnv = 0;
    double glidePan = 0, glideVolume = 0, glidePitch = 0, glideVelocity = 0;
    double stepPan = 0, stepVolume = 0, stepPitch = 0, stepVelocity = 0, glideCoefficient = 1, portamentoFactor = 1;
    double gapPhase = 0, randomValue = 0;
    std::uint32_t seed1 = 0, seed2 = 0;
    double log2F0 = 0, f0 = 0, log2Cutoff = 0, phaseReference = 0, phaserPhase = 0, gainL = 0, gainR = 0;
    double vibratoPhase = 0;
};

struct HarmovaNote
{
    bool inUse = false, ended = false, keyReleased = false, stealable = false;
    int key = 0;
    double velocity = 0, volume = 1, pan = 0, pitch = 0, velocityCurve = 1, notePan = 0;
    std::int64_t startSerial = 0, serial = 0;
    std::array<int, 9> voices {};
    int voiceCount = 0;
    float glideOffset = 0, glideTarget = 0, glideSamplesLeft = 0, glideStep = 0;
    float bendReference = 0, bendApplied = 0, bendPending = 0;
};

/** The Zadodezo instrument: additive voices, notes with unison, mono/legato and glides, and the
    output chain of chorus, delay, reverb and compressor.

    Settings travel from configure to the audio thread as one pending record under a one-byte
    lock that the audio thread only tries; the output chain is built off the audio thread with
    them, so the audio thread compiles the patch (which allocates nothing) but never builds a
    chain. Chains it gives up are freed by the next configure or prepare. */
class HarmovaInstrument : public Instrument
{
public:
    HarmovaInstrument();
    ~HarmovaInstrument() override;

    void prepare (double sampleRate) override;
    void configure (const ChannelDef& channel, double tempoBpm) override;
    void afterConfigure() override { takeOverSettings(); }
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

    /** For tests and measurements. */
    const HarmovaPatch& compiledPatch() const noexcept { return patch; }
    const HarmovaVoice& voice (int i) const noexcept { return voices[(size_t) i]; }
    int freeVoiceCount() const noexcept { return freeCount; }
    int activeNoteCount() const noexcept { return (int) activeNotes.size(); }

private:
    struct Pending
    {
        HarmovaSettings settings;
        hlfx::ZadodezoRack* chain = nullptr; // a newly built chain, or null to keep the one playing
    };
    struct ChainKey
    {
        std::array<std::int32_t, 10> params {};
        double tempo = 0, sampleRate = 0;
        const void* preset = nullptr;
        bool operator== (const ChainKey&) const = default;
    };

    static ChainKey chainKeyOf (const HarmovaSettings& s, double sampleRate) noexcept;
    static std::unique_ptr<hlfx::ZadodezoRack> buildChain (const HarmovaSettings& s, double sampleRate);

    // Settings hand-over.
    void takeOverSettings() noexcept;
    void rebuildPatch() noexcept;
    void resetPlayback() noexcept;

    // Notes (audio thread).
    void releaseNote (int index) noexcept;
    void startGlide (int note, double pan, double volume, double pitch, double velocity, bool wrap, bool pitchOnly) noexcept;
    void quickFade (HarmovaVoice& v) noexcept;
    void freeVoice (int index) noexcept;
    void removeActive (int note) noexcept;
    void moveNotePitch (int chunk) noexcept;
    void endChunk() noexcept;
    void handVoices (int from, int to) noexcept;

    // Voices (audio thread).
    void startVoice (HarmovaVoice& v, const HarmovaNote& n, int unisonIndex, int order) noexcept;
    void startRelease (HarmovaVoice& v) noexcept;
    void renderVoiceChunk (HarmovaVoice& v, int length) noexcept;
    void renderPartials (HarmovaVoice& v, double* out, int n) noexcept;
    void runEnvelope (HarmovaVoice& v, int length) noexcept;
    void controlUpdate (HarmovaVoice& v) noexcept;
    void applyHarmonizer (HarmovaVoice& v, int count) noexcept;
    void filterEnvelopeAtRelease (HarmovaVoice& v) noexcept;
    void advanceGlobalPhases (int length) noexcept;
    void buildTremolo (int length) noexcept;

    // Shared with configure: the pending record, its flag and the lock.
    Pending pending;
    bool pendingFlag = false;
    std::atomic<std::uint8_t> handOverLock { 0 };
    std::atomic<hlfx::ZadodezoRack*> retiredChain { nullptr };
    // Configure side only.
    ChainKey builtKey;
    double configureRate = 44100.0;
    std::vector<std::uint8_t> presetBytes;
    std::shared_ptr<hlfx::ZavovarPreset> presetOfBytes;

    // Audio side.
    HarmovaSettings live, staging;
    const void* livePreset = nullptr;
    HarmovaPatch patch;
    std::unique_ptr<hlfx::ZadodezoRack> chain;
    bool patchDirty = false;
    double sampleRate = 44100.0;

    std::vector<HarmovaVoice> voices;
    std::array<int, 96> freeStack {};
    int freeCount = 0;
    std::vector<HarmovaNote> notes;
    std::vector<int> activeNotes;
    std::int64_t sampleCounter = 0, sampleCounter2 = 0;
    int currentNote = -1;
    struct GlideSource
    {
        float pan = 0, volume = 0, pitch = 0, velocity = 0;
        bool valid = false;
    } glideSource;
    float nextPan = 0, nextPitch = 0;
    float coarsePitch = 0, finePitch = 0;
    double channelVolume = 1.0, channelPan = 0.0;
    double transportPosition = -1.0;
    std::int64_t samplesSincePosition = 0;
    std::uint32_t randomState = 0x6a09e667u;
    double lfoPhase = 0, phaserPhase = 0;

    // Work buffers.
    std::array<double, 512> mixL {}, mixR {}, voiceOut {}, envelope {};
    std::array<double, 512> tremoloL {}, tremoloR {};
    bool tremoloOn = false;
    double tremoloDepth = 0;
    std::array<float, 512> fxL {}, fxR {};
    std::array<double, 1025> smoothingPowers {};
    double powersFor = -1.0;
    std::array<double, harmovaPartials> work {};
    std::array<double, harmovaPartials> harmonizerOut {};
};
} // namespace kelv
