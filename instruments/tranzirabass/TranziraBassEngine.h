#pragma once

// The two monophonic Darazadevo Zide voice engines: saw/pulse (or data-file wave) oscillator,
// diode ladder, envelopes with accent and slide, all at four times the output rate.
#include "instruments/tranzirabass/TranziraBassBlocks.h"
#include "instruments/tranzirabass/TranziraBassState.h"

#include <array>
#include <memory>

namespace kelv::tranzirabass
{
class Engine
{
public:
    explicit Engine (std::shared_ptr<const DllData> data, bool secondList);
    virtual ~Engine() = default;

    virtual void setParam (int index, float value) noexcept;
    float param (int index) const noexcept { return index >= 0 && index < 256 ? stored[(size_t) index] : 0.0f; }
    virtual void prepare (double sampleRate) noexcept;
    virtual void noteOn (int key, bool legato, bool accent) noexcept = 0;
    virtual void noteOff() noexcept = 0;
    float renderSample() noexcept;
    virtual bool isFinished() const noexcept = 0;

    float transpose = 0.0f, fineTune = 0.0f, cutoffMod = 0.0f, resonanceMod = 0.0f;

protected:
    /** Per output sample: the envelopes; returns the cutoff value in the engine's scale. */
    virtual double controlSample (double pitch01) noexcept = 0;
    /** Per oversampled step: the amplitude. */
    virtual double amplitudeStep() noexcept = 0;
    virtual double ladderSign() const noexcept = 0;
    virtual float resonanceAmount() const noexcept = 0;
    void selectWave (double frequency) noexcept;
    static double q (double seconds, double rate) noexcept;

    std::shared_ptr<const DllData> data;
    const std::vector<Wave>* waves = nullptr;
    double waveThreshold = 192000.0;
    std::array<float, 256> stored {}, values {};
    double rate = 44100.0, inverseRate = 1.0 / 44100.0, rate4 = 176400.0, inverseRate4 = 1.0 / 176400.0;
    float lfoPhase = 0.0f, lfoIncrement = 0.0f, lfoRate = 0.1f, lfoToWidth = 0.0f;
    double glideTarget = 0.0, currentPitch = 0.0, glideNormal = 0.0, glideLegato = 0.0;
    bool gate = false, accent = false, legato = false, distortionOn = false, pulse303 = false;
    float width = 0.5f, pulseWidth = 0.5f, tuning = 0.0f, waveform = 0.0f, keyFollow = 0.0f, volume = 0.0f;
    double tablePhase = 0.0, tableIncrement = 0.0, tableOffset = 0.0;
    SawTable table {};
    double wavePhase = 0.0, waveIncrement = 0.0, waveFrequency = 0.0;
    const Wave* wave = nullptr;
    double ladderG = 0.0, s1 = 0, s2 = 0, s3 = 0, s4 = 0, feedbackGain = 0.0, outputGain = 0.0;
    OnePole feedbackHighPass, outputHighPass;
    float distortionHigh = 0.0f, distortionDrive = 0.0f;
    Decimator first, second;
    Distortion distortion;
};

class Engine1 final : public Engine
{
public:
    explicit Engine1 (std::shared_ptr<const DllData> data);
    void setParam (int index, float value) noexcept override;
    void prepare (double sampleRate) noexcept override;
    void noteOn (int key, bool legato, bool accent) noexcept override;
    void noteOff() noexcept override { gate = false; }
    bool isFinished() const noexcept override { return ! gate && std::abs (amp) < 1e-9; }

private:
    double controlSample (double pitch01) noexcept override;
    double amplitudeStep() noexcept override;
    double ladderSign() const noexcept override { return 1.0; }
    float resonanceAmount() const noexcept override;
    void updateDecay() noexcept;

    double minDecay = 0.185, decay = 0.185, decayKnob = 0.0;
    double filterEnvelope = 1.0, longEnvelope = 1.0, longFactor = 1.0, decayFactor = 1.0, minDecayFactor = 1.0;
    double accentSmoother = 0.0, accentAttack = 0.0, accentRelease = 0.0, accentAmount = 0.0;
    double envelopeAmount = 0.16, cutoffScale = 1.0, cutoff = 0.1;
    double ampAttackTime = 0.005, ampReleaseTime = 0.005, ampAttack = 0.0, ampRelease = 0.0, amp = 0.0;
};

class Engine2 final : public Engine
{
public:
    Engine2 (std::shared_ptr<const DllData> data, bool model1);
    void setParam (int index, float value) noexcept override;
    void prepare (double sampleRate) noexcept override;
    void noteOn (int key, bool legato, bool accent) noexcept override;
    void noteOff() noexcept override;
    bool isFinished() const noexcept override { return ! gate && std::abs (smoother) < 1e-9 && std::abs (clickSmoother) < 1e-9; }

private:
    struct Staged
    {
        double attack = 0.00077, second = 0.01, decay = 0.2, ratio = 0.1;
        double position = 0.0, level = 0.0, attackStep = 0.0, secondStep = 0.0, decayFactor = 1.0;
        int stage = 2;
        void restart() noexcept { position = level = 0.0, stage = 0; }
        double tick() noexcept;
    };
    double controlSample (double pitch01) noexcept override;
    double amplitudeStep() noexcept override { return clickSmoother; }
    double ladderSign() const noexcept override { return -1.0; }
    float resonanceAmount() const noexcept override { return resonance; }
    void updateDecayFactors() noexcept;

    bool model1 = false;
    double minDecay = 0.185, normalFactor = 1.0, accentFactor = 1.0, filterEnvelope = 0.0;
    float cutoff = 0.333f, resonance = 0.0f, envelopeAmount = 0.091797f;
    std::array<Staged, 3> staged {};
    double smoother = 0.0, clickSmoother = 0.0, smoothAttack = 0.0, smoothRelease = 0.0, clickCoef = 0.0;
    double netCharge = 0, netDischarge = 0, netK1 = 0, netG1 = 0, netG2 = 0, capacitor = 3.25, cachedResonance = -1, cachedAccent = -1;
    bool recompute = true;
};

std::unique_ptr<Engine> makeEngine (int model, std::shared_ptr<const DllData> data);
} // namespace kelv::tranzirabass
