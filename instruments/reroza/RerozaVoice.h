#pragma once

#include "instruments/reroza/RerozaState.h"

#include <array>
#include <cstdint>
#include <vector>

namespace kelv::reroza
{
inline constexpr int maxLineLength = 9600;
inline constexpr double internalRate = 48000.0;

/** The active parameter block with the values derived from it (recomputed whenever it changes). */
struct RerozaPatch
{
    std::array<float, rerozaParamCount> p {};

    double saturation = 0, hiCutDrive = 0, noiseGain = 1, noiseOffset = 0, loCutQ = 1, sharp1 = 0, sharp2 = 0;
    double combFeedbackGain = 0, combLevelGain = 0, tuneSemitones = 0;
    double ampAttack = 0, ampDecay = 0, ampSustain = 0, ampRelease = 0.1;
    double egAttack = 0, egDecay = 0, egSustain = 0, egRelease = 0.1, lfoRate = 0.01;
    std::array<int, 8> modSource {}, modTarget {};
    std::array<double, 8> modAmount {};

    void updateDerived() noexcept;
    /** The summed modulation of a target from the sources q[0..8]; "LFO amount" and "Level" are
        1 when no slot aims at them. */
    double modulation (int target, const double* q) const noexcept;
    /** The octave factor of "Transpose". */
    double octaveFactor() const noexcept;
};

/** Lo-cut (resonant high-pass) coefficients at the internal rate, and the run of that filter. */
struct RerozaHighPass
{
    double b0 = 0, a1 = 0, a2 = 0, x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    void setLoCut (double x01, double q) noexcept;
    void set (double w, double q) noexcept;
    double process (double x) noexcept
    {
        const double y = b0 * (x - 2.0 * x1 + x2) - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }
};

/** One excited two-string voice at 48 kHz. Buffers are sized at construction; starting and
    rendering a note allocate nothing. */
struct RerozaVoice
{
    RerozaVoice();

    /** Sets the voice up for a new note (lengths, envelopes, filters); pitch fields are left to the caller. */
    void start (const RerozaPatch& patch, int key, float velocity) noexcept;
    void release (const RerozaPatch& patch) noexcept;
    /** Adds K internal samples into the mix buffers. */
    void render (const RerozaPatch& patch, double lfoValue, double* mixLeft, double* mixRight, int count) noexcept;
    /** The per-sample part of a step: m samples from index `from`; returns the index after them. */
    int renderSamples (const RerozaPatch& patch, double* mixLeft, double* mixRight, int from, int m) noexcept;

    static constexpr int stepLength = 48;

    bool sounding = false;
    int key = 0;
    int stepLeft = 0; // samples of the current step still to render
    int lineLength[4] { 1, 1, 1, 1 }, combLength[2] { 1, 1 };
    std::array<std::vector<float>, 4> lines;
    std::array<std::vector<float>, 2> combs;
    int linePos[4] {}, combPos[2] {};
    double lineCoef[4] {}, targetHz = 0, actualHz = 0, velocity = 0;

    double egAttackStep = 0, egDecayStep = 0, egReleaseStep = 0, egSustain = 0, egStartLevel = 0, egPhase = 0, egValue = 0,
           egReleaseStart = 0;
    int egStage = 0;
    double envSource = 0, lfoSource = 0, releaseSource = 0;

    double ratio = 1, noiseThreshold = 0, hiCut = 0, hiCutRes = 0, damp[4] {}, sharp[4] {}, decay[4] {};
    double gainLeft1 = 0, gainRight1 = 0, gainLeft2 = 0, gainRight2 = 0;
    double hiCutEnvTarget = 0, hiCutEnvRate = 0, ampTarget = 0, ampRate = 0;

    std::uint32_t noiseState = 0;
    double heldNoise = 0;
    double stage[4] {}, hiCutEnv = 0;
    double tracker[4] {}, dampA[4] {}, dampB[4] {};
    double tickFraction = 0, prevLeft = 0, prevRight = 0, curLeft = 0, curRight = 0;
    double amp = 0, sinceOn = 0, sinceRelease = -1;
    RerozaHighPass loCut;

    float notePitch = 0, glideOffset = 0, glideTarget = 0, glideLeft = 0, glideStep = 0, bendRef = 0, bendApplied = 0, bendPending = 0;
};
} // namespace kelv::reroza
