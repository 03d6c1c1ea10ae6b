#pragma once

#include "instruments/Instrument.h"
#include "instruments/Modulation.h"
#include "instruments/RetireQueue.h"
#include "model/ChannelDef.h"

#include <array>
#include <atomic>
#include <complex>
#include <cstdint>
#include <memory>
#include <vector>

namespace kelv
{
/** The built-in subtractive synth of "synth" channels: 16 voices of three oscillators (or two and
    a modulator), amplitude, filter and pitch envelopes, four LFOs, vibrato, pitch sweep, a
    state-variable or ladder filter and a three-band tilt, optionally followed by a chorus.
    Render-thread code: `render`, the note calls and the setters; `configure` runs on the build
    thread and hands its settings over through a staged copy. */
class SynthInstrument : public Instrument
{
public:
    static constexpr int numVoices = 16;
    static constexpr int tableSize = 2048;
    static constexpr int tableLevels = 10;

    SynthInstrument();
    ~SynthInstrument() override;

    void prepare (double sampleRate) override;
    void noteOn (int key, float velocity) override;
    void noteOff (int key) override;
    void allNotesOff() override;
    void setPitchBend (float semitones) override;
    void render (float* left, float* right, int numSamples, float leftGain, float rightGain) override;
    void slideTo (int key, float cents, float lengthSamples) override;
    bool supportsSlide() override { return true; }
    void setNextNote (float pan, float pitchCents, bool porta) override;
    void configure (const ChannelDef& channel, double tempoBpm) override;
    void setTransportPosition (double ticks) override { transportTicks = ticks; }
    bool isSilent() override;
    void setNoteProperty (int key, int property, float value) override;

    /** The oscillator waveform for phase t in [0, 1) and increment dt (cycles per sample). */
    float waveform (int shape, double t, double dt) noexcept;

    /** Builds one set of 10 band-limited levels of 2049 floats from 256 harmonics. */
    static void buildSpectrumTable (const float* amplitudes, const float* phases, float* out,
                                    std::complex<double>* scratch);

    int activeVoiceCount() const noexcept;

private:
public:
    /** Band-limited tables of one spectrum setting: count sets of 10 levels (one set for a
        steady spectrum, eight along the decay of a decaying one). Immutable once built. */
    struct SpectrumTables
    {
        int count = 0;
        double duration = 1.0;
        std::vector<float> data; // count x levels x (tableSize + 1)
    };

    /** The tables of the spectrum the settings play, built once per distinct spectrum (its
        amplitudes, phases, decays and targets) and shared by every synth that plays it while any
        holds them. Build thread only (takes a lock). */
    static std::shared_ptr<const SpectrumTables> sharedSpectrumTables (const SynthSettings& s);

private:
    /** The hand-over wrapper of the tables in use; the audio thread retires it, configure frees it. */
    struct TableSet
    {
        std::shared_ptr<const SpectrumTables> tables;
    };

    struct Voice
    {
        float panGainLeft = 1.0f, panGainRight = 1.0f;
        double glideFactor = 1.0;
        std::int32_t glideSteps = 0;
        bool active = false, released = false;
        std::int32_t key = 0;
        float velocity = 0.0f;
        float ampLevel = 0.0f;
        std::int32_t ampStage = 0;
        double increment = 0.0;
        double phase[3] {};
        float filterLeft[2] {}, filterRight[2] {};
        float ladderLeft[8] {}, ladderRight[8] {};
        ModEnvelopeState filterEnv, pitchEnv;
        LfoState lfo[4];
        float volumeMod = 1.0f, volumeModStep = 0.0f;
        float pan = 0.0f;
        float pitchCents = 0.0f;
        FilterCoefs coefs;
        double pitchFactor = 1.0;
        float fmDepth = 1.0f;
        double sweepState = 1.0;
        float bandLeft[2] {}, bandRight[2] {};
        std::int32_t controlCountdown = 0;
        std::int32_t age = 0;
    };

    void takeOverSettings() noexcept;
    void takePendingTables() noexcept;
    void recomputeDerived() noexcept;
    void setPanGains (Voice& v, float p) const noexcept;
    void controlStep (Voice& v, int sampleIndex) noexcept;
    void renderVoices (float* left, float* right, int n, float leftGain, float rightGain) noexcept;
    float ladderSample (const FilterCoefs& c, float input, float* state) const noexcept;
    float spectrumValue (const float* table, double t, double dt) const noexcept;
    void chorusProcess (float* l, float* r, int n) noexcept;
    void resetChorus() noexcept;

    SynthSettings live, staged;
    std::atomic<bool> stagedFlag { false };
    std::atomic<bool> spinFlag { false };

    double sampleRate = 44100.0;
    std::atomic<double> tempo { 120.0 };
    std::atomic<float> channelPitchCents { 0.0f };
    double bendRatio = 1.0;
    double transportTicks = 0.0;
    double lastIncrement = 0.0;
    float nextPan = 0.0f, nextPitchCents = 0.0f;
    bool nextPorta = false;

    // Derived values.
    float attackStep = 0.0f;
    float decayCoef = 0.0f, releaseCoef = 0.0f;
    double oscRatio[3] {};
    float oscGainLeft[3] {}, oscGainRight[3] {};
    FilterCoefs baseCoefs;
    ModEnvelopeShape filterShape, pitchShape;
    LfoRuntime lfos[4];
    double sweepCoef = 1.0, fmCoef = 1.0;
    float bandCoefLow = 0.0f, bandCoefHigh = 0.0f;
    bool stereo = false, modulatorOsc3 = false, bandsOn = false, filterModulated = false, modulationOn = false;

    std::uint32_t noiseSeed = 0x12345678u;
    double tremoloPhase = 0.0, vibratoPhase = 0.0;
    std::int32_t tailSamples = 0;
    std::array<Voice, numVoices> voices {};

    // Spectrum tables: shared per distinct spectrum, handed over from configure.
    std::shared_ptr<const SpectrumTables> stagedTables; // the tables configure last handed over
    std::atomic<TableSet*> pendingSet { nullptr };
    RetireQueue<TableSet> retiredSets; // sets the audio thread is done with, freed by configure
    TableSet* currentSet = nullptr;
    const SpectrumTables* currentTables = nullptr;
    bool multiTable = false;
    const float* snapA = nullptr;
    const float* snapB = nullptr;
    float snapMix = 0.0f;

    // Chorus.
    std::vector<float> chorusLeft, chorusRight, delayLine;
    std::int32_t writeIndex = 0;
    float chorusPhase = 0.0f;
    double smooth = 0.0;
    double dcGain = 1.0, dcPole = 0.0, dcPrevIn = 0.0, dcPrevOut = 0.0;
    double bq[5] {};
    double bqState[2][2] {};
    double tapB0 = 0.0, tapA1 = 0.0;
    double tapPrevIn[2] {}, tapPrevOut[2] {}, tapDelay[2] { 0.01, 0.01 };
    double chorusMix = 0.0, onGain = 0.0;
};
} // namespace kelv
